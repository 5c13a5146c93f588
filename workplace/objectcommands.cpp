/*
** objectcommands.cpp: the commands that make, change or place an object: create,
** setup, rename, delete, move, copy and shadow.  The shell refuses what an
** object's style forbids, and whatever the target folder would not take
** as a drop; the message names the style or the folder that did.  A title
** or setup string that the code page cannot hold is refused whole.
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

/* What move, copy and shadow stand for. */
struct Placing {
    const char *what;        /* "moved there" */
    ULONG forbiddingStyle;   /* of the object */
    USHORT operation;        /* the drop the folder is asked about */
};

/* The first object inside a folder (at any depth) whose style forbids a
** copy; null when there is none. */
WPObject *refusingCopy(Host &host, WPObject *folder) {
    for (WPObject *inner : host.shell().contents(folder)) {
        if (styleOf(inner) & OBJSTYLE_NOCOPY) return inner;
        if (isFolder(inner))
            if (WPObject *found = refusingCopy(host, inner)) return found;
    }
    return nullptr;
}

/* Why a folder that may be copied and that the target takes was not:
** a folder is copied with its contents, or not at all. */
int refusedFolderCopy(Host &host, WPObject *obj, WPFolder *folder) {
    for (WPObject *up = folder; up != nullptr; up = folderOf(up)) {
        if (up != obj) continue;
        Host::complain(nameOf(obj) + " cannot be copied into itself");
        return kRefused;
    }
    WPObject *inner = refusingCopy(host, obj);
    Host::complain(nameOf(obj) + " cannot be copied there: " +
                   (inner != nullptr ? nameOf(inner) + " inside it cannot be copied (its style forbids it)"
                                     : std::string("an object inside it refused to be copied")) +
                   "; nothing was copied");
    return kRefused;
}

/* A refusal of putting obj into folder: the object's style, else the
** folder's answer to the drop. */
int refusedInto(const Invocation &invoked, WPObject *obj, WPFolder *folder, const Placing &placing) {
    if ((styleOf(obj) & placing.forbiddingStyle) != 0)
        return refused(obj, placing.what, placing.forbiddingStyle);
    WPObject *items[] = {obj};
    if (invoked.host.shell().dragOver(items, folder, placing.operation).answer != DOR_DROP) {
        Host::complain(nameOf(obj) + " cannot be " + placing.what + ": " + nameOf(folder) +
                       " does not take it");
        return kRefused;
    }
    if (placing.operation == DO_COPY && isFolder(obj)) return refusedFolderCopy(invoked.host, obj, folder);
    return refused(obj, placing.what, 0);
}

/* For move, copy and shadow: act(object, folder) once both are found;
** it returns the new object (or the object moved), null when refused.
** A new object's handle is printed. */
template <class Act>
int place(const Invocation &invoked, const char *name, const Placing &placing, Act &&act) {
    if (invoked.args.size() != 2) return usage(name);
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    WPFolder *folder = obj != nullptr ? invoked.host.resolveFolder(invoked.args[1]) : nullptr;
    if (obj == nullptr || folder == nullptr) return kFault;
    WPObject *placed = act(obj, folder);
    if (placed == nullptr) return refusedInto(invoked, obj, folder, placing);
    if (placed != obj) std::cout << handleOf(placed) << '\n';
    return kDone;
}

/* A title from the command line, whole in the code page, or the refusal
** told. */
bool titleFrom(const std::string &word, std::string &title) {
    if (toShellExact(word, title)) return true;
    Host::complain(notInCodePage("the title \"" + word + "\""));
    return false;
}

} // namespace

/* create CLASS TITLE LOCATION [SETUP | --setup-file FILE]: the title is
** set after the setup string, so a TITLE keyword in it gives way. */
int runCreate(const Invocation &invoked) {
    if (invoked.args.size() < 3 || invoked.args.size() > 5) return usage("create");
    const std::string &cls = invoked.args[0];
    Secret setup;
    if (invoked.args.size() > 3) {
        SetupRead read = readSetup(invoked, 3, setup);
        if (read != SetupRead::Read) return setupFailure(read, "create");
    }
    std::string title;
    if (!titleFrom(invoked.args[1], title)) return kRefused;
    WPFolder *folder = invoked.host.resolveFolder(invoked.args[2]);
    if (folder == nullptr) return kFault;

    wps::Shell &shell = invoked.host.shell();
    wps::CreateRefusal why = wps::CreateRefusal::None;
    WPObject *obj = shell.create(cls, setup.text(), folder, &why, title);
    if (obj == nullptr) {
        /* The home could not take it: the cause has been told. */
        if (why == wps::CreateRefusal::Home) return kFault;
        std::string message = "no " + cls + " object was created: ";
        switch (why) {
        case wps::CreateRefusal::UnknownClass: message += "the class is not registered"; break;
        case wps::CreateRefusal::Folder: message += nameOf(folder) + " does not take it"; break;
        default: message += "it refused the object or its setup string"; break;
        }
        Host::complain(message);
        return kRefused;
    }
    std::cout << handleOf(obj) << '\n';
    return kDone;
}

/* setup OBJECT SETUP | OBJECT --setup-file FILE: the string is never
** shown, whatever it holds. */
int runSetup(const Invocation &invoked) {
    if (invoked.args.size() < 2 || invoked.args.size() > 3) return usage("setup");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;
    Secret setup;
    SetupRead read = readSetup(invoked, 1, setup);
    if (read != SetupRead::Read) return setupFailure(read, "setup");
    if (!invoked.host.shell().setup(obj, setup.text())) {
        Host::complain("the setup string was refused by " + nameOf(obj));
        return kRefused;
    }
    return kDone;
}

int runRename(const Invocation &invoked) {
    if (invoked.args.size() != 2) return usage("rename");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;
    std::string title;
    if (!titleFrom(invoked.args[1], title)) return kRefused;
    if (!invoked.host.shell().rename(obj, title)) return refused(obj, "renamed", OBJSTYLE_NORENAME);
    return kDone;
}

int runDelete(const Invocation &invoked) {
    if (invoked.args.size() != 1) return usage("delete");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;
    if (obj == invoked.host.shell().desktop()) return refused(obj, "deleted", 0);
    std::string name = nameOf(obj);   /* the object is gone after a delete */
    wps::Shell::Refusal why;
    if (invoked.host.shell().remove(obj, &why)) return kDone;
    /* Nothing was deleted: the message names what refused. */
    if (why.object == nullptr) {
        Host::complain(name + " cannot be deleted: " + why.why);
        return kFault;
    }
    std::string who = why.object == obj ? "" : " " + nameOf(why.object) + " in it cannot be deleted:";
    Host::complain(name + " cannot be deleted:" + who + " " + why.why);
    return kRefused;
}

constexpr Placing kMove{"moved there", OBJSTYLE_NOMOVE, DO_MOVE};
constexpr Placing kCopy{"copied there", OBJSTYLE_NOCOPY, DO_COPY};
constexpr Placing kShadow{"linked there", OBJSTYLE_NOLINK, DO_LINK};

int runMove(const Invocation &invoked) {
    return place(invoked, "move", kMove, [&](WPObject *obj, WPFolder *folder) {
        return invoked.host.shell().move(obj, folder) ? obj : nullptr;
    });
}

int runCopy(const Invocation &invoked) {
    return place(invoked, "copy", kCopy,
                 [&](WPObject *obj, WPFolder *folder) { return invoked.host.shell().copy(obj, folder); });
}

int runShadow(const Invocation &invoked) {
    return place(invoked, "shadow", kShadow,
                 [&](WPObject *obj, WPFolder *folder) { return invoked.host.shell().shadow(obj, folder); });
}

} // namespace workplace
