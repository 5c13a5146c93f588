/*
** transfer.h: what import, export and cat do with the bytes, the same in
** the small program (which moves them itself when a running shell holds
** the home) and in the shell's process (on a worker thread): a named file
** stored as a content file of the home, a content file written to a path
** (a temporary file beside it, synced and renamed) or to a descriptor.
** Nothing here touches an object: the shell's side commits the rows.
*/
#ifndef WORKPLACE_TRANSFER_H
#define WORKPLACE_TRANSFER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/contentfiles.h"
#include "store/contentmove.h"

namespace workplace {

/* The title a file brings: the last part of its path. */
std::string titleOfPath(std::string_view path);

/* Stores the file at path as a content file; refused past limitBytes
** (before a byte is read, when its size says so), for a directory, and on
** any error, with nothing left.  The message names the path. */
base::Result<store::Stored> storeFile(const store::ContentFiles &files, const std::string &path,
                                      std::uint64_t limitBytes);

/* Writes all of `from` to path by way of a temporary file in the same
** directory, synced and renamed into place; an existing path is refused
** unless `force`. */
base::Status writeToPath(int from, const std::string &path, bool force);

} // namespace workplace

#endif /* WORKPLACE_TRANSFER_H */
