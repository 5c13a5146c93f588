/*
** infocommand.cpp: an object's facts and its saved state as the home holds it,
** by class key and key number: as lines, or as one JSON object with
** strings for text values and numbers for ULONG values.  The pending saves
** are carried out first, so the state shown is the object's own.  The
** folder the object is in is named by its handle and title.
*/
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "text.h"

namespace workplace {
namespace {

using Entries = store::SavedState;

std::string jsonState(const Entries &state) {
    std::string out = "{";
    std::string key;
    bool firstKey = true, firstValue = true;
    for (const store::StateView &entry : state) {
        if (firstKey || entry.classKey != key) {
            out += firstKey ? "" : "},";
            out += jsonString(toTerminal(entry.classKey)) + ":{";
            key = std::string(entry.classKey);
            firstKey = false;
            firstValue = true;
        }
        out += firstValue ? "" : ",";
        firstValue = false;
        out += jsonString(std::to_string(entry.key)) + ":";
        if (entry.isText()) out += jsonString(toTerminal(entry.text));
        else out += std::to_string(entry.number);
    }
    out += firstKey ? "}" : "}}";
    return out;
}

/* A title of several lines: each on a line of its own, aligned. */
std::string titleLines(std::string_view title) {
    std::string lines;
    for (;;) {
        size_t end = title.find('\n');
        lines += shown(title.substr(0, end));
        if (end == std::string_view::npos) return lines;
        lines += "\n          ";
        title.remove_prefix(end + 1);
    }
}

std::string jsonFolder(WPFolder *folder) {
    if (folder == nullptr) return "null";
    return "{\"handle\":" + std::to_string(handleOf(folder)) +
           ",\"title\":" + jsonString(toTerminal(titleOf(folder))) + "}";
}

void printLines(WPObject *obj, const Entries &state) {
    char style[16];
    std::snprintf(style, sizeof style, "0x%08X", styleOf(obj));
    std::cout << "handle:   " << handleOf(obj) << '\n'
              << "class:    " << shown(classOf(obj)) << '\n'
              << "objectid: " << shown(objectIdOf(obj)) << '\n';
    std::string title = titleOf(obj);
    std::cout << "title:    " << titleLines(title) << '\n';
    if (WPFolder *folder = folderOf(obj))
        std::cout << "folder:   " << handleOf(folder) << ' ' << shown(oneLine(titleOf(folder))) << '\n';
    else
        std::cout << "folder:   (none)\n";
    std::cout << "style:    " << styleOf(obj) << " (" << style << ")\n"
              << "state:\n";
    for (const store::StateView &entry : state) {
        std::cout << "  " << shown(entry.classKey) << ' ' << entry.key << ": ";
        if (entry.isText())
            std::cout << jsonString(toTerminal(entry.text)) << '\n';
        else
            std::cout << entry.number << '\n';
    }
}

} // namespace

int runInfo(const Invocation &invoked) {
    bool json = false;
    if (invoked.args.size() == 2 && invoked.args[1] == "--json") json = true;
    else if (invoked.args.size() != 1) return usage("info");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;

    invoked.host.endOfEvent();
    auto saved = invoked.host.home().home().objects().loadObject(handleOf(obj));
    if (!saved) {
        Host::complain(saved.message());
        return kFault;
    }
    Entries state = *saved ? (**saved).state : Entries{};
    if (!json) {
        printLines(obj, state);
        return kDone;
    }
    std::cout << "{\"handle\":" << handleOf(obj) << ",\"class\":" << jsonString(classOf(obj))
              << ",\"objectid\":" << jsonString(toTerminal(objectIdOf(obj)))
              << ",\"title\":" << jsonString(toTerminal(titleOf(obj)))
              << ",\"folder\":" << jsonFolder(folderOf(obj)) << ",\"style\":" << styleOf(obj)
              << ",\"state\":" << jsonState(state) << "}\n";
    return kDone;
}

} // namespace workplace
