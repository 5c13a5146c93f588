/*
** shellmain.cpp: the shell of the workplace program, loaded by the small
** program (client.cpp) when no running shell took its command.  Each run
** wakes the objects of the home, carries out one command (or a session
** of them, or the browser desktop), closes the views it opened, saves,
** and ends.
*/
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "pm/front/terminal.h"
#include "session.h"

/* The hidden form of a platform call that a program without a shell has
** carried out here (wps/home/forward.cpp). */
constexpr const char kCallWord[] = "--platform-call";

extern "C" __attribute__((visibility("default"))) int workplace_host_main(int argc, char *argv[]) {
    /* Dialogs put the terminal in raw mode: it is given back however the
    ** program ends. */
    pm::keepTerminal(0);
    std::vector<std::string> words(argv + 1, argv + argc);
    bool help = !words.empty() && (words[0] == "help" || words[0] == "--help" || words[0] == "-h");
    if (help && words.size() == 1) {
        workplace::printHelp(false);
        return 0;
    }
    if (help && words.size() == 2) return workplace::printCommandHelp(words[1]);
    if (!workplace::environmentUsable()) return 2;
    if (words.empty()) return workplace::runSession();
    if (words[0] == kCallWord) return workplace::runCall(std::span<const std::string>(words).subspan(1));
    const workplace::Command *command = workplace::findCommand(words[0]);
    if (command != nullptr && command->alone != nullptr)
        return command->alone(std::span<const std::string>(words).subspan(1));
    return workplace::runOne(words);
}
