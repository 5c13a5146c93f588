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

/* A refusal of the object named name with style style, naming the style
** bit that forbids it when it is set. */
int refused(const std::string &name, ULONG style, const char *what, ULONG forbiddingStyle) {
    std::string message = name + " cannot be " + what;
    if (forbiddingStyle != 0 && (style & forbiddingStyle) != 0)
        message += ": its style forbids it";
    Host::complain(message);
    return kRefused;
}

int refused(WPObject *obj, const char *what, ULONG forbiddingStyle) {
    return refused(nameOf(obj), styleOf(obj), what, forbiddingStyle);
}

/* For move, copy and shadow: act(object, folder) once both are found. */
template <class Act>
int withObjectAndFolder(const Call &call, const char *name, Act &&act) {
    if (call.args.size() != 2) return usage(name);
    WPObject *obj = call.host.resolve(call.args[0]);
    WPFolder *folder = obj != nullptr ? call.host.resolveFolder(call.args[1]) : nullptr;
    if (obj == nullptr || folder == nullptr) return kFault;
    return act(obj, folder);
}

/* For copy and shadow: the new object's handle, or the refusal. */
int printNew(WPObject *created, WPObject *obj, const char *what, ULONG forbiddingStyle) {
    if (created == nullptr) return refused(obj, what, forbiddingStyle);
    std::cout << handleOf(created) << '\n';
    return kDone;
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
        Host::complain("no " + cls + " object was created: the class is not registered, or it "
                       "refused the object or its setup string");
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
    if (!call.host.shell().remove(obj)) return refused(name, style, "deleted", OBJSTYLE_NODELETE);
    return kDone;
}

int runMove(const Call &call) {
    return withObjectAndFolder(call, "move", [&](WPObject *obj, WPFolder *folder) {
        if (!call.host.shell().move(obj, folder)) return refused(obj, "moved there", OBJSTYLE_NOMOVE);
        return kDone;
    });
}

int runCopy(const Call &call) {
    return withObjectAndFolder(call, "copy", [&](WPObject *obj, WPFolder *folder) {
        return printNew(call.host.shell().copy(obj, folder), obj, "copied there", OBJSTYLE_NOCOPY);
    });
}

int runShadow(const Call &call) {
    return withObjectAndFolder(call, "shadow", [&](WPObject *obj, WPFolder *folder) {
        return printNew(call.host.shell().shadow(obj, folder), obj, "linked there", OBJSTYLE_NOLINK);
    });
}

} // namespace workplace
