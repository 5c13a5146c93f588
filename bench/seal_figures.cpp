/*
** seal_figures.cpp: what setting a password and judging a typed one cost
** through the class library's own functions: one SealPassword (normalise,
** new salt, digest, verifier text) and one SealCandidate against a stored
** verifier (normalise, the stored salt, digest).  Both are the slow digest
** by design; what lies around it must stay small.
*/
#include "bench.h"

#include <cstdio>
#include <cstring>

#include "access/access.h"

namespace bench {
namespace {

constexpr int kRepetitions = 5;

} // namespace

double sealMs() {
    KivroInfo info{};
    bool ok = true;
    double ms = bestOfMs(kRepetitions, [&] { ok = SealPassword(&info, "tulipbed") && ok; });
    if (!ok) {
        std::fprintf(stderr, "kivro-bench: SealPassword failed\n");
        return failed();
    }
    return ms;
}

double candidateMs() {
    KivroInfo stored{};
    if (!SealPassword(&stored, "tulipbed")) return failed();
    KivroInfo copy{};
    double ms = bestOfMs(kRepetitions, [&] {
        copy = stored;
        SealCandidate(&copy, "TulipBed");
    });
    if (!MatchPassword(copy.szPassword, stored.szPassword)) {
        std::fprintf(stderr, "kivro-bench: the candidate of the password does not match it\n");
        return failed();
    }
    return ms;
}

} // namespace bench
