/*
** faultvfs.cpp: a shim over SQLite's default file system, for the fault
** sweeps only (built with the tests, never installed).  Preloaded into a
** program (LD_PRELOAD), it makes itself the default before main runs and
** counts every write, truncate and sync of every file SQLite opens:
**
**   FAULTVFS_AT=N       the N-th of them (from 1) is the fault
**   FAULTVFS_MODE=kill  the process ends there with SIGKILL, the step not
**                       done (what it wrote before stays, as after a crash
**                       of the program); otherwise the step fails with an
**                       I/O error and the next ones go through
**   FAULTVFS_COUNT=FILE the count so far is written there after each step,
**                       so that a run without a fault tells how many
**                       steps a command takes
**
** The settings are taken out of the environment as they are read, so
** that a program the preloaded one starts counts nothing.
*/
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct FaultFile {
    sqlite3_file base;
    sqlite3_file *real;   /* the default VFS's file, right behind this one */
};

sqlite3_vfs *gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;
std::atomic<long> gSteps{0};
long gAt = 0;
bool gKill = false;
int gCountFd = -1;

sqlite3_file *realOf(sqlite3_file *f) { return reinterpret_cast<FaultFile *>(f)->real; }

/* True when this step is the fault. */
bool faultHere() {
    long n = ++gSteps;
    if (gCountFd >= 0) {
        char text[24];
        int len = std::snprintf(text, sizeof text, "%ld\n", n);
        if (len > 0 && ::pwrite(gCountFd, text, size_t(len), 0) != len) ::_exit(97);
    }
    if (n != gAt) return false;
    if (gKill) ::kill(::getpid(), SIGKILL);
    return true;
}

int fClose(sqlite3_file *f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int fRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buf, amount, offset);
}
int fWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset) {
    if (faultHere()) return SQLITE_IOERR_WRITE;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, amount, offset);
}
int fTruncate(sqlite3_file *f, sqlite3_int64 size) {
    if (faultHere()) return SQLITE_IOERR_TRUNCATE;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fSync(sqlite3_file *f, int flags) {
    if (faultHere()) return SQLITE_IOERR_FSYNC;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fFileSize(sqlite3_file *f, sqlite3_int64 *size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int fLock(sqlite3_file *f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int fUnlock(sqlite3_file *f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int fCheckReservedLock(sqlite3_file *f, int *out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fFileControl(sqlite3_file *f, int op, void *arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fSectorSize(sqlite3_file *f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fDeviceCharacteristics(sqlite3_file *f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int fShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int fShmLock(sqlite3_file *f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file *f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int fShmUnmap(sqlite3_file *f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int fFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

int vOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
    auto *file = reinterpret_cast<FaultFile *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    /* A file the default VFS did not open is not closed through this one. */
    file->base.pMethods = file->real->pMethods != nullptr ? &gMethods : nullptr;
    return rc;
}
int vDelete(sqlite3_vfs *, const char *name, int syncDir) { return gReal->xDelete(gReal, name, syncDir); }
int vAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return gReal->xAccess(gReal, name, flags, out); }
int vFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    return gReal->xFullPathname(gReal, name, size, out);
}
void *vDlOpen(sqlite3_vfs *, const char *name) { return gReal->xDlOpen(gReal, name); }
void vDlError(sqlite3_vfs *, int size, char *out) { gReal->xDlError(gReal, size, out); }
void (*vDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void) { return gReal->xDlSym(gReal, handle, symbol); }
void vDlClose(sqlite3_vfs *, void *handle) { gReal->xDlClose(gReal, handle); }
int vRandomness(sqlite3_vfs *, int size, char *out) { return gReal->xRandomness(gReal, size, out); }
int vSleep(sqlite3_vfs *, int micros) { return gReal->xSleep(gReal, micros); }
int vCurrentTime(sqlite3_vfs *, double *out) { return gReal->xCurrentTime(gReal, out); }
int vGetLastError(sqlite3_vfs *, int size, char *out) { return gReal->xGetLastError(gReal, size, out); }
int vCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return gReal->xCurrentTimeInt64(gReal, out); }

/* A setting, taken out of the environment. */
std::string take(const char *name) {
    const char *value = std::getenv(name);
    std::string text = value != nullptr ? value : "";
    ::unsetenv(name);
    return text;
}

__attribute__((constructor)) void install() {
    gAt = std::atol(take("FAULTVFS_AT").c_str());
    gKill = take("FAULTVFS_MODE") == "kill";
    if (std::string count = take("FAULTVFS_COUNT"); !count.empty())
        gCountFd = ::open(count.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    gReal = sqlite3_vfs_find(nullptr);
    if (gReal == nullptr || gReal->iVersion < 2) ::_exit(98);
    gMethods = sqlite3_io_methods{3,           fClose,        fRead,        fWrite,      fTruncate,
                                  fSync,       fFileSize,     fLock,        fUnlock,     fCheckReservedLock,
                                  fFileControl, fSectorSize,  fDeviceCharacteristics, fShmMap, fShmLock,
                                  fShmBarrier, fShmUnmap,     fFetch,       fUnfetch};
    gVfs = sqlite3_vfs{};
    gVfs.iVersion = 2;
    gVfs.szOsFile = int(sizeof(FaultFile)) + gReal->szOsFile;
    gVfs.mxPathname = gReal->mxPathname;
    gVfs.zName = "faultvfs";
    gVfs.xOpen = vOpen;
    gVfs.xDelete = vDelete;
    gVfs.xAccess = vAccess;
    gVfs.xFullPathname = vFullPathname;
    gVfs.xDlOpen = vDlOpen;
    gVfs.xDlError = vDlError;
    gVfs.xDlSym = vDlSym;
    gVfs.xDlClose = vDlClose;
    gVfs.xRandomness = vRandomness;
    gVfs.xSleep = vSleep;
    gVfs.xCurrentTime = vCurrentTime;
    gVfs.xGetLastError = vGetLastError;
    gVfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    if (sqlite3_vfs_register(&gVfs, 1) != SQLITE_OK) ::_exit(99);
}

} // namespace
