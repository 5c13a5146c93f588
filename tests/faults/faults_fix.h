/*
** faults_fix.h: what the fault and load tests share: the Kivro class's
** methods called through the tokens its module exports, a folder's values as
** the home stores them, and the style bits of a locked folder.
*/
#ifndef TESTS_FAULTS_FAULTS_FIX_H
#define TESTS_FAULTS_FAULTS_FIX_H

#include <cstring>
#include <string>

#include "../wps/home_fix.h"
#include "frame/kivro.h"
#include "basedos.h"
#include "somcall.hpp"

namespace faults {

constexpr ULONG kLockStyle = OBJSTYLE_NOMOVE | OBJSTYLE_NOLINK | OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE |
                             OBJSTYLE_NODRAG | OBJSTYLE_NORENAME | OBJSTYLE_NODROP;

/* The saved keys of the class key "Kivro". */
constexpr ULONG kKeyPassword = 1, kKeyLocked = 2, kKeyCloseLock = 4;

/* Kivro's access record, as QueryInfo hands it out. */
struct Info {
    CHAR  szPassword[100];
    ULONG fLocked;
    ULONG ulSavedStyle;
    ULONG fCloseLock;
    ULONG fCommonPwd;
};

/* The module's first export: the class object and the tokens in release order. */
using KivroRecord = KivroClassDataStructure;

inline KivroRecord *kivroRecord() {
    static KivroRecord *record = [] {
        CHAR failName[64] = {};
        HMODULE hmod = NULLHANDLE;
        PFN first = nullptr;
        if (DosLoadModule(failName, sizeof failName, "kivro", &hmod) != NO_ERROR ||
            DosQueryProcAddr(hmod, 1, nullptr, &first) != NO_ERROR)
            return static_cast<KivroRecord *>(nullptr);
        return reinterpret_cast<KivroRecord *>(first);
    }();
    return record;
}

inline BOOL lock(WPObject *folder) {
    return som::resolve<BOOL(SOMObject *)>(folder, kivroRecord()->LockF)(folder);
}
inline BOOL unlock(WPObject *folder) {
    return som::resolve<BOOL(SOMObject *)>(folder, kivroRecord()->UnLockF)(folder);
}
inline Info info(WPObject *folder) {
    Info i{};
    som::resolve<ULONG(SOMObject *, Info *)>(folder, kivroRecord()->QueryInfo)(folder, &i);
    return i;
}

using testhome::storedLong;
using testhome::storedText;

/* Salt, colon and digest in lower-case hexadecimal: 97 characters. */
inline bool isVerifierText(const std::string &text) {
    if (text.size() != 97 || text[32] != ':') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 32 && std::strchr("0123456789abcdef", text[i]) == nullptr) return false;
    }
    return true;
}

} // namespace faults

#endif
