/*
** host.h: one run of the shell on its home, as the workplace program holds
** it.  The host opens the home, puts the text front end in front of the
** window system (dialogs and message boxes on standard output, keys from
** standard input), starts the shell, and at the end closes every view,
** carries out the pending saves and shuts the shell down.
**
** It also finds the objects that commands name: a handle number, an
** object id "<NAME>", or the first line of a title that exactly one
** object on the desktop has.
*/
#ifndef WORKPLACE_HOST_H
#define WORKPLACE_HOST_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opened.h"
#include "pm/frontend.h"
#include "wps/home/shellhome.h"
#include "wps/host/shell.h"

namespace workplace {

/* Exit statuses of a command. */
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kFault = 2;   /* usage, unknown object, the home */

/* The desktop a browser is served from this shell, as the commands that
** run on it reach it (`workplace address`). */
class ServedDesktop {
public:
    virtual ~ServedDesktop() = default;
    /* A new address that admits one page once; nullopt when none can be
    ** made. */
    virtual std::optional<std::string> newAddress() = 0;
    /* Opens an address in the owner's browser without putting it on a
    ** command line; false when no browser is at hand. */
    virtual bool open(const std::string &address) = 0;
};

/* The person's own computer as a front end reaches it (a browser's page):
** files picked there come into a folder, a data file's bytes are saved
** there.  Called on the shell's thread, between events. */
class ComputerFiles {
public:
    virtual ~ComputerFiles() = default;
    virtual void pickFiles(WPFolder *folder) = 0;
    virtual void saveToComputer(WPObject *dataFile) = 0;
};

/* What a front end other than the terminal's puts in front of the shell. */
struct HostFront {
    std::shared_ptr<pm::FrontEnd> frontEnd;   /* default: the text front end */
    ServedDesktop *desktop = nullptr;         /* none: a one-shot run or a text session */
    /* What is no failure (objects a start leaves out, replacements not in
    ** force) is told too; a shell that carries out one platform call for
    ** another program keeps it to itself. */
    bool notices = true;
    ComputerFiles *files = nullptr;           /* none: the terminal's, which has no such way */
};

class Host {
public:
    Host();
    explicit Host(HostFront front);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    /* False, with the reason on standard error, when the home cannot be
    ** opened or the shell cannot start on it. */
    bool start();
    /* Closes every view, carries out the pending saves, shuts down, and
    ** names on standard error each object that could not be saved. */
    void stop();

    wps::Shell &shell() { return shell_; }
    wps::ShellHome &home() { return *home_; }
    /* The desktop this shell serves to a browser; null for none. */
    ServedDesktop *servedDesktop() const { return front_.desktop; }
    /* True once the home has reported a fault.  A save that failed and was
    ** written by a later try is none; one still unsaved when the host stops
    ** is named then, and that is one. */
    bool faulted() const { return faults_ > 0; }
    /* Faults are counted: a command's status tells of those of its own
    ** run (faultedSince the mark taken at its start), every time, and of
    ** saves that failed in its run and are still unsaved at its end. */
    struct FaultMark {
        int faults, kept;
    };
    FaultMark faultMark() const { return {faults_, kept_}; }
    bool faultedSince(FaultMark mark) const;
    /* Tells the user of a fault, which counts as one. */
    void fault(std::string_view message);
    /* A desktop that was locked up when its shell last ended (or whose
    ** lock-up a command began and left) is locked up again here, on this
    ** host's own front end; nothing when the home records none. */
    void resumeLockUp();

    /* The end of one event: the views of objects inside a locked folder
    ** closed, the deferred saves. */
    void endOfEvent();
    /* Closes the views of every object. */
    void closeAllViews();
    /* Views opened after the mark are the ones closeViewsSince closes. */
    std::uint64_t viewMark() const { return views_.mark(); }
    void closeViewsSince(std::uint64_t mark);
    /* The views open now, in the order they opened. */
    std::vector<OpenedViews::View> openViews() const;

    /* The object a word names; null, told on standard error, when none
    ** or more than one does, or when it names one this run left asleep
    ** (then with why: the class that could not be had and its cause). */
    WPObject *resolve(std::string_view word);
    /* The same, for a word that must name a folder. */
    WPFolder *resolveFolder(std::string_view word);
    /* Every object of the shell, folders before their contents. */
    std::vector<WPObject *> allObjects();

    /* Tells the user on standard error (control characters escaped). */
    static void complain(std::string_view message);

private:
    bool complainAsleep(std::string_view word, std::string_view text);
    void closeViewsInsideLocked();
    /* The folders above the open views, by handle: locked at the last
    ** event's end. */
    std::map<ULONG, bool> lockSeen_;

    HostFront front_;
    std::unique_ptr<wps::ShellHome> home_;
    OpenedViews views_;
    wps::Shell shell_;
    bool started_ = false;
    int faults_ = 0;
    int kept_ = 0;   /* saves told as failed, kept to be written again */
};

/* Plain facts of an object, in the shell's code page. */
std::string titleOf(WPObject *obj);
std::string objectIdOf(WPObject *obj);
std::string classOf(WPObject *obj);
ULONG handleOf(WPObject *obj);
ULONG styleOf(WPObject *obj);
bool isFolder(WPObject *obj);
/* The icon the object's class names (wpclsQueryIconData), as a front end
** draws it; nullopt when it names none that loads. */
std::optional<pm::PointerPixels> classIconOf(WPObject *obj);
/* The folder the object is in; null for the desktop. */
WPFolder *folderOf(WPObject *obj);
/* How messages name an object: its title's first line, in UTF-8, its
** control characters escaped. */
std::string nameOf(WPObject *obj);

} // namespace workplace

#endif /* WORKPLACE_HOST_H */
