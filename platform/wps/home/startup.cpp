/*
** startup.cpp: the classes of a starting shell.  The shell builds its own
** classes and puts every class replacement of the system profile in force
** that can be: the replacing class is registered, loads, and descends from
** the class it replaces.  WPDesktop is built after the replacements of
** WPFolder, on the class that ends them, so that with WPFolder replaced
** by Kivro the desktop is a Kivro too.  A replacement that cannot be had
** is told (a notice, no fault) and left out; the start goes on without it,
** and keeps why for the objects that must then sleep (wake.cpp).
*/
#include <string>
#include <utility>
#include <vector>

#include "wps/classes/calls.h"
#include "wps/classes/procs.h"
#include "registry.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/* The replacements that begin at "WPFolder", in chain order, first; then
** the others in profile order. */
Pairs folderChainFirst(Pairs all) {
    Pairs ordered;
    std::string link = "WPFolder";
    for (bool found = true; found;) {
        found = false;
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (it->first != link) continue;
            link = it->second;
            ordered.push_back(std::move(*it));
            all.erase(it);
            found = true;
            break;
        }
    }
    for (auto &pair : all) ordered.push_back(std::move(pair));
    return ordered;
}

std::string nameOf(SOMClass *cls) { return WPS_CALL(SOMClass, somGetName, cls); }

} // namespace

bool ShellCore::startClasses() {
    for (SOMClass *cls : {WPObjectNewClass(1, 2), WPFolderNewClass(1, 2), WPShadowNewClass(1, 2),
                           WPDataFileNewClass(1, 2)}) {
        if (registerClass(cls) == nullptr) return false;
    }
    applyReplacements();
    return true;
}

/* Each pair is checked against the classes as they are at its turn: a
** replacement of a replacement follows the one it replaces. */
void ShellCore::applyReplacements() {
    Pairs wanted;
    if (auto profile = registry::SystemProfile::openHomeUnlessShellRuns()) {
        auto entries = profile->entries(registry::kReplacementsApp);
        if (entries) wanted = std::move(*entries);
        else unreadReplacements_ = entries.message();
    } else {
        unreadReplacements_ = profile.message();
    }
    if (unreadReplacements_)
        report("class replacements cannot be read, none is in force: " + *unreadReplacements_);

    SOMClass *folderStandIn = findClass("WPFolder");
    bool desktopBuilt = false;
    auto buildDesktop = [&] {
        desktopBuilt = true;
        setDesktopParent(folderStandIn);
        SOMClass *desktop = WPDesktopNewClass(1, 2);
        if (desktop == nullptr) return;
        SOMClass *parent = WPS_CALL(SOMClass, somGetParent, desktop);
        if (parent != folderStandIn) {
            report("the desktop's class was built earlier in this process on " + nameOf(parent) +
                   "; it is built on " + nameOf(folderStandIn) + " when the shell's process starts again");
        }
        registerClass(desktop);
    };

    std::string folderLink = "WPFolder";
    for (const auto &[oldName, newName] : folderChainFirst(std::move(wanted))) {
        bool inFolderChain = oldName == folderLink;
        if (!inFolderChain && !desktopBuilt) buildDesktop();
        SOMClass *oldCls = classFor(oldName);
        std::string cause;
        SOMClass *newCls = oldCls != nullptr ? classNamed(newName, cause) : nullptr;
        std::string why;
        if (oldCls == nullptr) why = "class " + oldName + " cannot be loaded";
        else if (newCls == nullptr) why = "class " + newName + " cannot be loaded: " + cause;
        else if (newCls == oldCls || !WPS_CALL(SOMClass, somDescendedFrom, newCls, oldCls))
            why = newName + " does not descend from " + oldName;
        if (!why.empty()) {
            /* Told, but no fault of the home: the start goes on without it,
            ** and what was saved by the class that is not there sleeps. */
            why = "the replacement of " + oldName + " by " + newName + " is not in force: " + why;
            notice(why);
            droppedReplacements_.insert_or_assign(newName, why);
            continue;
        }
        {
            std::lock_guard guard(classLock_);
            replacements_.insert_or_assign(oldName, newName);
        }
        if (inFolderChain) {
            folderLink = newName;
            folderStandIn = newCls;
        }
    }
    if (!desktopBuilt) buildDesktop();
}

} // namespace wps
