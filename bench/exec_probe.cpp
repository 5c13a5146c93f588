/*
** exec_probe.cpp: the least a C++ program does: it starts, uses its
** standard library and ends.  kivro-bench times it as the cost of starting
** a process, against which a forwarded command is measured.
*/
#include <string>

int main(int argc, char *argv[]) {
    std::string name(argc > 0 ? argv[0] : "");
    return name.empty() ? 1 : 0;
}
