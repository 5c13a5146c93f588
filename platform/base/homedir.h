/*
** homedir.h: where the shell's home is.  WORKPLACE_HOME names it, else
** $XDG_DATA_HOME/workplace (an absolute XDG_DATA_HOME only), else
** ~/.local/share/workplace.  Nothing is made or opened: the small command
** that forwards to a running shell needs the name alone.
*/
#ifndef BASE_HOMEDIR_H
#define BASE_HOMEDIR_H

#include <filesystem>

#include "base/result.h"

namespace base {

/* The error when none of WORKPLACE_HOME, XDG_DATA_HOME and HOME is set. */
Result<std::filesystem::path> homeDirectory();

} // namespace base

#endif /* BASE_HOMEDIR_H */
