/*
** bench.h: the figures of kivro-bench and the timing they share.
**
** A figure is a named function that measures one thing and returns its
** value; main.cpp lists them all in one table.  A new figure is a function
** here and one line in that table.  Figures that derive from the same
** timings (a ratio of two of them) share them through the measuring code's
** own caches, so running a subset never times anything twice.
*/
#ifndef KIVRO_BENCH_BENCH_H
#define KIVRO_BENCH_BENCH_H

#include <functional>

namespace bench {

/* What a figure function returns when its measurement could not be made
** or its results were wrong (it says why on standard error). */
double failed();

/* The best (lowest) wall time in milliseconds of `repetitions` runs. */
double bestOfMs(int repetitions, const std::function<void()> &run);
/* The median wall time in milliseconds of `repetitions` runs. */
double medianOfMs(int repetitions, const std::function<void()> &run);

/* ---- Verifier (verifier_figures.cpp) ------------------------------- */

double verifierOpensslMs();  /* one verifier through PKCS5_PBKDF2_HMAC */
double verifierMs();         /* one verifier through kivro_Pbkdf2Sha256 */
double sha256LimitMs();      /* the compressions a verifier needs, bare */
double verifierLimitRatio(); /* verifierMs / sha256LimitMs */
double verifierSpeedup();    /* verifierOpensslMs / verifierMs */

/* ---- Object model (resolve_figures.cpp) ---------------------------- */

double resolveRatio();       /* resolved method call over a direct call */

/* ---- Passwords (seal_figures.cpp) ---------------------------------- */

double sealMs();             /* one SealPassword */
double candidateMs();        /* one SealCandidate against a verifier */

/* ---- Kivro folders in the shell (shell_figures.cpp) ----------------- */

double createRatio();        /* making 100,000 Kivro folders over WPFolder ones */
double createSavedRatio();   /* the same up to the first save of each */
double wakeRatio();          /* a start on 100,000 Kivro folders over WPFolder ones */
double wakeUsKivro();        /* that start, microseconds per Kivro folder */
double wakeUsFolder();       /* and per WPFolder folder */
double saveAllS();           /* saving 100,000 changed Kivro folders, seconds */

/* ---- A command beside a running shell (forward_figures.cpp) ------- */

double forwardMs();          /* `workplace info` handed to a session on 10,000 folders */
double oneShotMs();          /* the same command opening that home itself */
double forwardRatio();       /* forwardMs / oneShotMs */
double execMs();             /* a minimal C++ program, start to end */
double forwardExecRatio();   /* forwardMs / execMs */

/* ---- Views of icons (icon_figures.cpp) ---------------------------- */

double iconViewUs100k();     /* what a view of 100,000 flowed icons shows, microseconds */
double iconViewRatio();      /* that over a view of 1,000 */
double iconViewPlacedUs100k(); /* the same with every icon placed */
double iconViewPlacedRatio();  /* that over 1,000 placed */

/* ---- Data files (content_figures.cpp) ----------------------------- */

double importMbS();          /* MB a second of `workplace import` of a 256 MB file */
double importCpRatio();      /* that import's time over cp and sync of the same file */
double wakeContentRatio();   /* a start on 1 GB of data files over the same ones empty */

/* ---- The sealing library (sealing_figures.cpp, with libsodium only) - */

double sealKdfMs();          /* one Argon2id derivation with the sealing parameters */
double sealKdfMib();         /* the memory it takes, MiB */
double sealKdfVerifierRatio(); /* sealKdfMs / verifierMs: a guess now and then */
double aeadMbS();            /* 100 MB sealed and opened in 64 KiB values, MB/s */
double aeadStreamMbS();      /* the same through the stream form */
double unsealEstimateMs();   /* unlocking a sealed folder of 10,000 rows */
double unsealRowsMs();       /* the part of it that opens the 10,000 rows */
double unsealContentMs();    /* opening its 100 MB of content as streams */

} // namespace bench

#endif /* KIVRO_BENCH_BENCH_H */
