/*
** list.cpp: list, the objects within a folder for scripts and for the
** shell's completion.  It only reads: nothing is opened, changed or saved,
** a home that does not exist yet is not made, and nothing inside a locked
** folder is listed (the folder itself is).
**
** One line an object, its fields apart by tabs: handle, the handle of
** the folder it is in, class, object id ("-" when it has none) and the
** first line of its title, control characters escaped.  A folder comes
** before what it holds.
*/
#include <iostream>
#include <vector>

#include "commands.h"
#include "lockstate.h"
#include "text.h"

namespace workplace {
namespace {

void printLine(WPObject *obj, WPFolder *folder) {
    std::string id = objectIdOf(obj);
    std::string title = titleOf(obj);
    std::cout << handleOf(obj) << '\t' << handleOf(folder) << '\t' << shown(classOf(obj)) << '\t'
              << (id.empty() ? std::string("-") : shown(id)) << '\t' << shown(firstLine(title)) << '\n';
}

/* Depth first without recursion: folders may nest deeper than a stack. */
void printWithin(Host &host, WPFolder *top) {
    struct Level {
        WPFolder *folder;
        std::vector<WPObject *> contents;
        size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({top, host.shell().contents(top)});
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.contents.size()) {
            levels.pop_back();
            continue;
        }
        WPObject *obj = level.contents[level.next++];
        printLine(obj, level.folder);
        if (isFolder(obj) && !lockedByItsClass(obj)) levels.push_back({obj, host.shell().contents(obj)});
    }
}

} // namespace

int runList(const Invocation &invoked) {
    if (invoked.args.size() > 1) return usage("list");
    WPFolder *folder = invoked.args.empty() ? invoked.host.shell().desktop() : invoked.host.resolveFolder(invoked.args[0]);
    if (folder == nullptr) return kFault;
    if (WPFolder *locked = lockedAround(folder)) {
        Host::complain(locked == folder ? nameOf(folder) + " is locked: what it holds is not listed"
                                        : nameOf(folder) + " is in the locked folder " + nameOf(locked) +
                                              ": what it holds is not listed");
        return kRefused;
    }
    printWithin(invoked.host, folder);
    return kDone;
}

/* No home: nothing to list, and no folder to name. */
int listWithoutHome(std::span<const std::string> args) {
    if (args.size() > 1) return usage("list");
    if (args.empty()) return kDone;
    Host::complain("no object \"" + args[0] + "\"");
    return kFault;
}

} // namespace workplace
