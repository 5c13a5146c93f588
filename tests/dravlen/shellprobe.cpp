/*
** shellprobe.cpp: a small shell host for the tests of dravlen.  It starts
** the shell on the home that WORKPLACE_HOME names, as any host does, and
** tells what the start made of the home's objects.
**
**   shellprobe register CLASS MODULE   WinRegisterObjectClass, no shell
**   shellprobe record OLD NEW          writes a replacement into the system
**                                      profile as it is, unchecked (one that
**                                      an older program left)
**   shellprobe create TITLE            start, add a WPFolder, stop
**   shellprobe list                    start, one line per object, stop
**
** A line of list: "TITLE CLASS PARENT kivro=0|1 desktop=0|1", the title
** up to its first line break, the class the object is made of, that
** class's parent, and whether the object is a Kivro and a WPDesktop.
** Exit status 0 on success; messages of the shell go to standard output.
*/
#include <cstdio>
#include <cstring>
#include <string>

#include "wps/home/shellhome.h"
#include "wps/host/shell.h"
#include "prf.h"
#include "wpshell.h"
#include "somcall.hpp"

namespace {

std::string nameOf(SOMClass *cls) {
    return cls != nullptr ? SOM_RESOLVE(SOMClass, somGetName, cls)(cls) : "-";
}

bool isA(SOMObject *obj, SOMClass *cls) {
    return cls != nullptr && SOM_RESOLVE(SOMObject, somIsA, obj)(obj, cls);
}

void describe(wps::Shell &shell, WPObject *obj) {
    SOMClass *cls = SOM_GetClass(obj);
    SOMClass *parent = SOM_RESOLVE(SOMClass, somGetParent, cls)(cls);
    std::string title = SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj);
    title = title.substr(0, title.find('\n'));
    std::printf("%s %s %s kivro=%d desktop=%d\n", title.c_str(), nameOf(cls).c_str(), nameOf(parent).c_str(),
                isA(obj, shell.findClass("Kivro")) ? 1 : 0, isA(obj, WPDesktopClassData.classObject) ? 1 : 0);
    if (isA(obj, WPFolderClassData.classObject)) {
        for (WPObject *child : shell.contents(obj)) describe(shell, child);
    }
}

int run(const char *command, const char *title) {
    auto home = wps::ShellHome::open();
    if (!home) {
        std::printf("%s\n", home.message().c_str());
        return 2;
    }
    wps::ShellConfig config;
    config.home = home->get();
    config.report = [](std::string_view m) { std::printf("%.*s\n", int(m.size()), m.data()); };
    wps::Shell shell;
    if (!shell.start(config)) return 3;
    int status = 0;
    if (std::strcmp(command, "create") == 0) {
        std::string setup = std::string("TITLE=") + title;
        if (shell.create("WPFolder", setup) == nullptr) status = 4;
    } else {
        describe(shell, shell.desktop());
    }
    shell.endOfEvent();
    shell.shutdown();
    home->reset();
    return status;
}

int record(const char *oldClass, const char *newClass) {
    auto home = wps::ShellHome::open();
    if (!home) {
        std::printf("%s\n", home.message().c_str());
        return 2;
    }
    return PrfWriteProfileString(HINI_SYSTEMPROFILE, "Workplace:Replacements", oldClass, newClass) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "register") == 0)
        return WinRegisterObjectClass(argv[2], argv[3]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "record") == 0) return record(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "create") == 0) return run("create", argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) return run("list", nullptr);
    std::printf("usage: shellprobe register CLASS MODULE | record OLD NEW | create TITLE | list\n");
    return 64;
}
