/*
** partfile.h: a file coming into the home from the browser desktop, as
** the host makes it: a part file among the home's content files, written
** piece by piece on the server's thread (never the shell's), synced and
** named whole at the end, and only then made a data file in a folder on
** the shell's thread.  A part file dropped before it was kept is removed;
** one that a kill left is swept at the next start.
*/
#ifndef WORKPLACE_PARTFILE_H
#define WORKPLACE_PARTFILE_H

#include <memory>
#include <string>
#include <string_view>

#include "host.h"

namespace workplace {

class PartFile {
public:
    /* A new, empty part file; null, with why, when none can be made. */
    static std::unique_ptr<PartFile> make(Host &host, std::string &why);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    /* Any one thread at a time. */
    bool write(std::string_view piece);
    /* Synced and named whole; false, with why, when it could not be. */
    bool keep(std::string &why);

    /* Shell's thread, after keep: the data file titled `title` (UTF-8)
    ** in the folder, asked as for create; null, with why, when it was not
    ** made, and the file removed then.  Once only. */
    WPObject *commitInto(Host &host, WPFolder *folder, const std::string &title, std::string &why);
    /* The kept file removed, when it is not made a data file. */
    void discard();

private:
    struct State;
    explicit PartFile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace workplace

#endif /* WORKPLACE_PARTFILE_H */
