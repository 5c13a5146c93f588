/*
** main.cpp: the workplace program, the shell for people and scripts.
** Each run wakes the objects of the home, carries out one command (or a
** session of them), closes the views it opened, saves, and ends.
*/
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "pm/terminal.h"
#include "session.h"

int main(int argc, char *argv[]) {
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
    const workplace::Command *command = workplace::findCommand(words[0]);
    if (command != nullptr && command->alone != nullptr)
        return command->alone(std::span<const std::string>(words).subspan(1));
    return workplace::runOne(words);
}
