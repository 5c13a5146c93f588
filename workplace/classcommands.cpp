/*
** classcommands.cpp: register, deregister and classes.  Registrations and
** replacements live in the system profile of the home; the shell takes
** them up at its next start, which for this program is the next command.
*/
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "text.h"
#include "wps/home/registry.h"
#include "wpshell.h"

namespace workplace {

// WinRegisterObjectClass answers only yes or no, so the single message below lists the causes that
// may lie behind a no.
int runRegister(const Invocation &invoked) {
    if (invoked.args.size() != 2) return usage("register");
    const std::string &cls = invoked.args[0], &module = invoked.args[1];
    if (!WinRegisterObjectClass(cls.c_str(), module.c_str())) {
        Host::complain("class " + cls + " cannot be registered: module " + module +
                       " is not found, does not build it, or the profile cannot be written");
        return kRefused;
    }
    return kDone;
}

int runDeregister(const Invocation &invoked) {
    if (invoked.args.size() != 1) return usage("deregister");
    const std::string &cls = invoked.args[0];
    // This check only gives a fuller message. When the profile cannot be opened it is skipped, and
    // WinDeRegisterObjectClass below decides alone. The profile lives no longer than this if
    // statement, so it is gone before that call is made.
    if (auto profile = wps::registry::SystemProfile::openHomeUnlessShellRuns()) {
        auto inUse = profile->objectsOfClass(cls);
        // A count that failed goes on to the call below just as a count of zero does.
        if (inUse && *inUse > 0) {
            // With 1 the message reads "1 object of the home is of it", with 3 "3 objects of the
            // home are of it".
            Host::complain("class " + toTerminal(cls) + " cannot be deregistered: " + std::to_string(*inUse) +
                           (*inUse == 1 ? " object of the home is" : " objects of the home are") + " of it");
            return kRefused;
        }
    }
    if (!WinDeRegisterObjectClass(cls.c_str())) {
        Host::complain("class " + cls +
                       " cannot be deregistered: it is not registered, is the shell's own, a "
                       "replacement names it, or objects are of it");
        return kRefused;
    }
    return kDone;
}

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

/* "CLASS<TAB>MODULE" lines, then "replacements:" and "OLD<TAB>NEW" lines. */
void printClasses(const Entries &classes, const Entries &replacements) {
    std::cout << "classes:\n";
    // These names come from this list and not from the profile's entries, so they are printed even
    // when both lists are empty, as classesWithoutHome passes them.
    for (const char *own : {"WPObject", "WPFolder", "WPDesktop"})
        std::cout << own << "\t(the shell's own)\n";
    for (const auto &[cls, module] : classes)
        std::cout << shown(cls) << '\t' << shown(module) << '\n';
    std::cout << "replacements:\n";
    for (const auto &[oldClass, newClass] : replacements)
        std::cout << shown(oldClass) << '\t' << shown(newClass) << '\n';
}

} // namespace

int runClasses(const Invocation &invoked) {
    if (!invoked.args.empty()) return usage("classes");
    auto profile = wps::registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) {
        Host::complain(profile.message());
        return kFault;
    }
    // Both lists are read before a line is printed, so a failed read leaves standard output empty
    // instead of half a listing.
    auto classes = profile->entries(wps::registry::kClassesApp);
    auto replacements = profile->entries(wps::registry::kReplacementsApp);
    if (!classes || !replacements) {
        // When both reads failed, the message of the classes is the one told.
        Host::complain(!classes ? classes.message() : replacements.message());
        return kFault;
    }
    printClasses(*classes, *replacements);
    return kDone;
}

/* No home: only the shell's own classes, and no replacement. */
int classesWithoutHome(std::span<const std::string> args) {
    // The same test of the words as in runClasses: a wrong call gets the usage line with or
    // without a home.
    if (!args.empty()) return usage("classes");
    printClasses({}, {});
    return kDone;
}

} // namespace workplace
