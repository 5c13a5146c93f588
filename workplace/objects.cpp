/*
** objects.cpp: the commands that make, change or place an object: create,
** setup, rename, delete, move, copy and shadow.  The shell refuses what an
** object's style forbids; the message names the style that did.
*/
#include <iostream>

#include "commands.h"
#include "text.h"
#include "wpobject.h"

namespace workplace {
namespace {

/* A refusal, naming the style bit that forbids it when it is set. */
int refused(WPObject *obj, const char *what, ULONG forbiddingStyle) {
    std::string message = nameOf(obj) + " cannot be " + what;
    if (forbiddingStyle != 0 && (styleOf(obj) & forbiddingStyle) != 0)
        message += ": its style forbids it";
    Host::complain(message);
    return kRefused;
}

/* For move, copy and shadow: the object and the folder it goes to. */
bool objectAndFolder(const Call &call, const char *name, WPObject *&obj, WPFolder *&folder,
                     int &status) {
    if (call.args.size() != 2) {
        status = usage(name);
        return false;
    }
    obj = call.host.resolve(call.args[0]);
    folder = obj != nullptr ? call.host.resolveFolder(call.args[1]) : nullptr;
    status = kFault;
    return obj != nullptr && folder != nullptr;
}

} // namespace

/* create CLASS TITLE LOCATION [SETUP | --setup-file FILE]: the title is
** set after the setup string, so a TITLE keyword in it gives way. */
int runCreate(const Call &call) {
    if (call.args.size() < 3 || call.args.size() > 5) return usage("create");
    const std::string &cls = call.args[0];
    std::string title = toShell(call.args[1]);
    Secret setup;
    if (call.args.size() > 3) {
        bool usageError = false;
        if (!readSetup(call, 3, setup, usageError)) return usageError ? usage("create") : kFault;
    }
    WPFolder *folder = call.host.resolveFolder(call.args[2]);
    if (folder == nullptr) return kFault;

    wps::Shell &shell = call.host.shell();
    WPObject *obj = shell.create(cls, setup.text(), folder);
    if (obj == nullptr) {
        Host::complain("no " + cls + " object was created: the class is not registered or the "
                       "setup string was refused");
        return kRefused;
    }
    auto setTitle = reinterpret_cast<somTD_WPObject_wpSetTitle *>(
        somResolve(obj, WPObjectClassData.wpSetTitle));
    setTitle(obj, title.c_str());
    std::cout << handleOf(obj) << '\n';
    return kDone;
}

/* setup OBJECT SETUP | OBJECT --setup-file FILE: the string is never
** shown, whatever it holds. */
int runSetup(const Call &call) {
    if (call.args.size() < 2 || call.args.size() > 3) return usage("setup");
    WPObject *obj = call.host.resolve(call.args[0]);
    if (obj == nullptr) return kFault;
    Secret setup;
    bool usageError = false;
    if (!readSetup(call, 1, setup, usageError)) return usageError ? usage("setup") : kFault;
    if (!call.host.shell().setup(obj, setup.text())) {
        Host::complain("the setup string was refused by " + nameOf(obj));
        return kRefused;
    }
    return kDone;
}

int runRename(const Call &call) {
    if (call.args.size() != 2) return usage("rename");
    WPObject *obj = call.host.resolve(call.args[0]);
    if (obj == nullptr) return kFault;
    if (!call.host.shell().rename(obj, toShell(call.args[1])))
        return refused(obj, "renamed", OBJSTYLE_NORENAME);
    return kDone;
}

int runDelete(const Call &call) {
    if (call.args.size() != 1) return usage("delete");
    WPObject *obj = call.host.resolve(call.args[0]);
    if (obj == nullptr) return kFault;
    if (obj == call.host.shell().desktop()) return refused(obj, "deleted", 0);
    std::string name = nameOf(obj);   /* the object is gone after a delete */
    ULONG style = styleOf(obj);
    if (!call.host.shell().remove(obj)) {
        Host::complain(name + " cannot be deleted" +
                       ((style & OBJSTYLE_NODELETE) ? ": its style forbids it" : ""));
        return kRefused;
    }
    return kDone;
}

int runMove(const Call &call) {
    WPObject *obj = nullptr;
    WPFolder *folder = nullptr;
    int status = kDone;
    if (!objectAndFolder(call, "move", obj, folder, status)) return status;
    if (!call.host.shell().move(obj, folder)) return refused(obj, "moved there", OBJSTYLE_NOMOVE);
    return kDone;
}

int runCopy(const Call &call) {
    WPObject *obj = nullptr;
    WPFolder *folder = nullptr;
    int status = kDone;
    if (!objectAndFolder(call, "copy", obj, folder, status)) return status;
    WPObject *copy = call.host.shell().copy(obj, folder);
    if (copy == nullptr) return refused(obj, "copied there", OBJSTYLE_NOCOPY);
    std::cout << handleOf(copy) << '\n';
    return kDone;
}

int runShadow(const Call &call) {
    WPObject *obj = nullptr;
    WPFolder *folder = nullptr;
    int status = kDone;
    if (!objectAndFolder(call, "shadow", obj, folder, status)) return status;
    WPObject *shadow = call.host.shell().shadow(obj, folder);
    if (shadow == nullptr) return refused(obj, "linked there", OBJSTYLE_NOLINK);
    std::cout << handleOf(shadow) << '\n';
    return kDone;
}

} // namespace workplace
