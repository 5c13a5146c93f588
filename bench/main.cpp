/*
** main.cpp: kivro-bench.  Runs every figure, or with one argument only the
** figures whose name starts with it, and prints "name = value" per line.
** Exit status 0, 1 when a figure failed, 2 on a wrong command line.
*/
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench.h"

namespace {

// Walks a constant table and calls, through a function pointer, the measurement of each entry
// whose name passes the prefix test. Failure travels in the value itself: a NaN prints as "failed"
// and changes the exit status, while the remaining figures still run. Table order is run order
// too, so a timing that several figures share is taken when the first selected one asks for it.
struct Figure {
    const char *name;
    // NaN is the one result main counts as a failure; an infinity would be printed as a value.
    double (*measure)();
    // Precision for %.*f: with 3, a value of 0.98765 prints as 0.988.
    int decimals;
};

/* Every figure, in the order printed. */
const Figure figures[] = {
    {"verifier_openssl_ms", bench::verifierOpensslMs, 1},
    {"verifier_ms", bench::verifierMs, 1},
    {"sha256_limit_ms", bench::sha256LimitMs, 1},
    {"verifier_limit_ratio", bench::verifierLimitRatio, 3},
    {"verifier_speedup", bench::verifierSpeedup, 2},
    {"resolve_ratio", bench::resolveRatio, 3},
    {"seal_ms", bench::sealMs, 1},
    {"candidate_ms", bench::candidateMs, 1},
    {"create_ratio", bench::createRatio, 3},
    {"create_saved_ratio", bench::createSavedRatio, 3},
    {"wake_ratio", bench::wakeRatio, 3},
    {"wake_us_kivro", bench::wakeUsKivro, 2},
    {"wake_us_wpfolder", bench::wakeUsFolder, 2},
    {"save_all_s", bench::saveAllS, 2},
    {"forward_ms", bench::forwardMs, 2},
    {"oneshot_ms", bench::oneShotMs, 2},
    {"forward_ratio", bench::forwardRatio, 3},
    {"exec_ms", bench::execMs, 2},
    {"forward_exec_ratio", bench::forwardExecRatio, 2},
    {"icon_view_us_100k", bench::iconViewUs100k, 1},
    {"icon_view_ratio", bench::iconViewRatio, 2},
    {"icon_view_placed_us_100k", bench::iconViewPlacedUs100k, 1},
    {"icon_view_placed_ratio", bench::iconViewPlacedRatio, 2},
    {"import_mb_s", bench::importMbS, 1},
    {"import_cp_ratio", bench::importCpRatio, 3},
    {"wake_content_ratio", bench::wakeContentRatio, 3},
#ifdef KIVRO_BENCH_SODIUM
    {"seal_kdf_ms", bench::sealKdfMs, 1},
    {"seal_kdf_mib", bench::sealKdfMib, 0},
    {"seal_kdf_verifier_ratio", bench::sealKdfVerifierRatio, 2},
    {"aead_mb_s", bench::aeadMbS, 0},
    {"aead_stream_mb_s", bench::aeadStreamMbS, 0},
    {"unseal_estimate_ms", bench::unsealEstimateMs, 1},
    {"unseal_rows_ms", bench::unsealRowsMs, 1},
    {"unseal_content_ms", bench::unsealContentMs, 1},
#endif
};

} // namespace

int main(int argc, char **argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [figure-name-prefix]\n", argv[0]);
        return 2;
    }
    const char *prefix = argc == 2 ? argv[1] : "";
    int ran = 0, failures = 0;
    for (const Figure &f : figures) {
        // "forward" selects forward_ms, forward_ratio and forward_exec_ratio but not oneshot_ms;
        // the empty prefix compares zero characters and selects every figure.
        if (std::strncmp(f.name, prefix, std::strlen(prefix)) != 0) continue;
        ++ran;
        double value = f.measure();
        if (std::isnan(value)) {
            std::printf("%s = failed\n", f.name);
            ++failures;
        } else {
            std::printf("%s = %.*f\n", f.name, f.decimals, value);
        }
        // Output to a pipe or file is buffered, so without this a finished figure would stay
        // unseen while the next one runs.
        std::fflush(stdout);
    }
    // Tested before the failures, or a mistyped prefix would end with status 0.
    if (ran == 0) {
        std::fprintf(stderr, "%s: no figure starts with \"%s\"\n", argv[0], prefix);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
