/*
** prf.cpp: the profile functions of prf.h over the current home's profiles.
**
** HINI_USERPROFILE and HINI_SYSTEMPROFILE name one profile each.
** HINI_PROFILE reads the user profile and, for an entry the user profile
** lacks, the system profile; every write and delete through it goes to the
** user profile only.  Any other handle is refused.
**
** A null application asks for the list of application names, a null key for
** the list of an application's keys: each name with its terminator, and one
** more zero byte at the end.
**
** A value longer than the caller's buffer is cut: the first *pulBufferMax
** bytes are copied, *pulBufferMax keeps that count, and the result is TRUE,
** as for any entry that is there.  Text queries always leave a terminated
** text in a buffer of at least one byte.
*/
#include "prf.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/current.h"

namespace {

using store::Bytes;
using store::Profile;
using store::Profiles;

enum class Target { User, System, Both, Invalid };

Target target(HINI hini)
{
    switch (hini) {
    case HINI_PROFILE: return Target::Both;
    case HINI_USERPROFILE: return Target::User;
    case HINI_SYSTEMPROFILE: return Target::System;
    default: return Target::Invalid;
    }
}

/* The profiles a read looks at, in order. */
std::vector<Profile> readOrder(Target t)
{
    switch (t) {
    case Target::User: return {Profile::User};
    case Target::System: return {Profile::System};
    case Target::Both: return {Profile::User, Profile::System};
    default: return {};
    }
}

void appendName(Bytes &out, const std::string &name)
{
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

/* Names of all the profiles read, each once, in byte order. */
std::optional<Bytes> nameList(Profiles &profiles, Target t, PCSZ pszApp)
{
    std::set<std::string> names;
    for (Profile p : readOrder(t)) {
        auto found = pszApp == nullptr ? profiles.applications(p) : profiles.keys(p, pszApp);
        if (!found)
            return std::nullopt;
        names.insert(found->begin(), found->end());
    }
    if (pszApp != nullptr && names.empty())
        return std::nullopt; /* no such application */
    Bytes out;
    for (const std::string &name : names)
        appendName(out, name);
    out.push_back(0);
    return out;
}

/* The value or list the arguments name, nullopt when absent. */
std::optional<Bytes> lookup(HINI hini, PCSZ pszApp, PCSZ pszKey)
{
    Target t = target(hini);
    if (t == Target::Invalid)
        return std::nullopt;
    store::CurrentProfiles current;
    Profiles *profiles = current.get();
    if (profiles == nullptr)
        return std::nullopt;
    if (pszApp == nullptr || pszKey == nullptr)
        return nameList(*profiles, t, pszApp);
    for (Profile p : readOrder(t)) {
        auto value = profiles->query(p, pszApp, pszKey);
        if (!value)
            return std::nullopt;
        if (*value)
            return std::move(**value);
    }
    return std::nullopt;
}

/* Copies a text, cut to fit with its terminator; the bytes copied,
** terminator included. */
ULONG copyText(const char *text, std::size_t length, PVOID pBuffer, ULONG cchBufferMax)
{
    std::size_t n = std::min<std::size_t>(length, cchBufferMax - 1);
    std::memcpy(pBuffer, text, n);
    static_cast<char *>(pBuffer)[n] = '\0';
    return static_cast<ULONG>(n + 1);
}

BOOL write(HINI hini, PCSZ pszApp, PCSZ pszKey, const void *pData, std::size_t cb)
{
    Target t = target(hini);
    if (t == Target::Invalid || pszApp == nullptr)
        return FALSE;
    Profile p = t == Target::System ? Profile::System : Profile::User;
    store::CurrentProfiles current;
    Profiles *profiles = current.get();
    if (profiles == nullptr)
        return FALSE;
    base::Status s;
    if (pszKey == nullptr)
        s = profiles->removeApplication(p, pszApp);
    else if (pData == nullptr)
        s = profiles->removeKey(p, pszApp, pszKey);
    else
        s = profiles->write(p, pszApp, pszKey, {static_cast<const std::uint8_t *>(pData), cb});
    return s ? TRUE : FALSE;
}

} // namespace

extern "C" {

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax)
{
    try {
        if (pulBufferMax == nullptr || (pBuffer == nullptr && *pulBufferMax != 0))
            return FALSE;
        std::optional<Bytes> value = lookup(hini, pszApp, pszKey);
        if (!value) {
            *pulBufferMax = 0;
            return FALSE;
        }
        std::size_t n = std::min<std::size_t>(value->size(), *pulBufferMax);
        if (n != 0)
            std::memcpy(pBuffer, value->data(), n);
        *pulBufferMax = static_cast<ULONG>(n);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen)
{
    try {
        if (pulReqLen == nullptr)
            return FALSE;
        std::optional<Bytes> value = lookup(hini, pszApp, pszKey);
        if (!value || value->size() > 0xFFFFFFFFu) {
            *pulReqLen = 0;
            return FALSE;
        }
        *pulReqLen = static_cast<ULONG>(value->size());
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void *pData, ULONG cchDataLen)
{
    try {
        return write(hini, pszApp, pszKey, pData, cchDataLen);
    } catch (...) {
        return FALSE;
    }
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax)
{
    try {
        if (pBuffer == nullptr || cchBufferMax == 0)
            return 0;
        std::optional<Bytes> value = lookup(hini, pszApp, pszKey);
        if (value && (pszApp == nullptr || pszKey == nullptr)) {
            /* A list keeps its inner terminators; a cut list still ends in one. */
            std::size_t n = std::min<std::size_t>(value->size(), cchBufferMax);
            std::memcpy(pBuffer, value->data(), n);
            static_cast<char *>(pBuffer)[n - 1] = '\0';
            return static_cast<ULONG>(n);
        }
        if (value) {
            const char *text = reinterpret_cast<const char *>(value->data());
            return copyText(text, ::strnlen(text, value->size()), pBuffer, cchBufferMax);
        }
        if (pszDefault != nullptr)
            return copyText(pszDefault, std::strlen(pszDefault), pBuffer, cchBufferMax);
        static_cast<char *>(pBuffer)[0] = '\0';
        return 0;
    } catch (...) {
        return 0;
    }
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData)
{
    try {
        /* A text is kept with its terminator. */
        return write(hini, pszApp, pszKey, pszData, pszData == nullptr ? 0 : std::strlen(pszData) + 1);
    } catch (...) {
        return FALSE;
    }
}

} // extern "C"
