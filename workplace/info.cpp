/*
** info.cpp: an object's facts and its saved state as the home holds it,
** by class key and key number: as lines, or as one JSON object with
** strings for text values and numbers for ULONG values.  The pending saves
** are carried out first, so the state shown is the object's own.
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

void printLines(WPObject *obj, const Entries &state) {
    char style[16];
    std::snprintf(style, sizeof style, "0x%08X", styleOf(obj));
    std::cout << "handle:   " << handleOf(obj) << '\n'
              << "class:    " << classOf(obj) << '\n'
              << "objectid: " << toTerminal(objectIdOf(obj)) << '\n';
    /* A title of several lines: each on a line of its own, aligned. */
    std::string title = toTerminal(titleOf(obj));
    std::string indented;
    for (char c : title) indented += c == '\n' ? std::string("\n          ") : std::string(1, c);
    std::cout << "title:    " << indented << '\n'
              << "style:    " << styleOf(obj) << " (" << style << ")\n"
              << "state:\n";
    for (const store::StateView &entry : state) {
        std::cout << "  " << toTerminal(entry.classKey) << ' ' << entry.key << ": ";
        if (entry.isText())
            std::cout << jsonString(toTerminal(entry.text)) << '\n';
        else
            std::cout << entry.number << '\n';
    }
}

} // namespace

int runInfo(const Call &call) {
    bool json = false;
    if (call.args.size() == 2 && call.args[1] == "--json") json = true;
    else if (call.args.size() != 1) return usage("info");
    WPObject *obj = call.host.resolve(call.args[0]);
    if (obj == nullptr) return kFault;

    call.host.endOfEvent();
    auto saved = call.host.home().home().objects().loadObject(handleOf(obj));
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
              << ",\"title\":" << jsonString(toTerminal(titleOf(obj))) << ",\"style\":" << styleOf(obj)
              << ",\"state\":" << jsonState(state) << "}\n";
    return kDone;
}

} // namespace workplace
