/*
** programs.h: the built programs run as whole processes on a scratch home
** of their own, started the same way and waited for, so that a figure is
** what a script sees.
*/
#ifndef KIVRO_BENCH_PROGRAMS_H
#define KIVRO_BENCH_PROGRAMS_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/objects.h"

namespace bench {

namespace fs = std::filesystem;

/* The rows of a desktop (handle 1) holding `count` objects of the class,
** titled "PREFIX N". */
std::vector<store::ObjectRecord> desktopHolding(unsigned count, const char *className, const char *titlePrefix);

/* A program built beside kivro-bench. */
fs::path programBeside(const char *name);

/* A temporary directory with a home and a runtime directory in it, gone
** with the object; `dir` is empty when it could not be made. */
struct Scratch {
    fs::path dir, home, runtime;
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

/* The program (built beside kivro-bench, or a path) with the scratch
** home's settings; its output goes nowhere, its input is `in` (-1: none). */
pid_t start(const Scratch &s, const std::vector<std::string> &args, int in, const char *name = "workplace");
/* Its exit status; -1 when it did not end by itself. */
int finish(pid_t pid);

} // namespace bench

#endif /* KIVRO_BENCH_PROGRAMS_H */
