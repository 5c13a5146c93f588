/*
** setupstrings.cpp: setup strings.  A setup string is a list of KEYWORD=value
** pairs, each ended by ';' (the last one may stand without it).  Keywords
** compare without regard to ASCII case and only as whole keywords, so
** PASSWORD is not found in XPASSWORD=...; values are taken as they stand.
** A pair without '=' or with an empty keyword is malformed.  When a keyword
** occurs more than once, the first occurrence counts.
**
** Setup strings may carry passwords: nothing here logs or traces them.
*/
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

struct Pair {
    std::string_view keyword;
    std::string_view value;
    bool             wellFormed;
};

/* Calls visit(pair) for every non-empty pair; stops when it returns true. */
template <class Visit>
void forEachPair(std::string_view setup, Visit visit) {
    while (!setup.empty()) {
        size_t end = setup.find(';');
        std::string_view pair = setup.substr(0, end);
        setup.remove_prefix(end == std::string_view::npos ? setup.size() : end + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        Pair p{};
        if (eq == std::string_view::npos || eq == 0) p = {pair, {}, false};
        else p = {pair.substr(0, eq), pair.substr(eq + 1), true};
        if (visit(p)) return;
    }
}

std::optional<std::string_view> findValue(std::string_view setup, std::string_view keyword) {
    std::optional<std::string_view> found;
    forEachPair(setup, [&](const Pair &p) {
        if (p.wellFormed && equalsIgnoreCase(p.keyword, keyword)) found = p.value;
        return found.has_value();
    });
    return found;
}

bool wellFormed(std::string_view setup) {
    bool ok = true;
    forEachPair(setup, [&](const Pair &p) {
        ok = p.wellFormed;
        return !ok;
    });
    return ok;
}

/* A keyword's value through the object's own wpScanSetupString, whatever
** its length. */
std::optional<std::string> scan(WPObject *obj, PCSZ setup, PCSZ keyword) {
    return wholeText([&](PSZ value, PULONG cb) {
        return WPS_CALL(WPObject, wpScanSetupString, obj, setup, keyword, value, cb);
    });
}

/* YES / NO in any case. */
std::optional<bool> yesNo(std::string_view value) {
    if (equalsIgnoreCase(value, "YES")) return true;
    if (equalsIgnoreCase(value, "NO")) return false;
    return {};
}

struct StyleKeyword {
    const char *keyword;
    ULONG       bit;
};

constexpr StyleKeyword kStyleKeywords[] = {
    {"NOMOVE", OBJSTYLE_NOMOVE},         {"NOLINK", OBJSTYLE_NOLINK},
    {"NOCOPY", OBJSTYLE_NOCOPY},         {"TEMPLATE", OBJSTYLE_TEMPLATE},
    {"NODELETE", OBJSTYLE_NODELETE},     {"NOPRINT", OBJSTYLE_NOPRINT},
    {"NODRAG", OBJSTYLE_NODRAG},         {"NOTVISIBLE", OBJSTYLE_NOTVISIBLE},
    {"NOSETTINGS", OBJSTYLE_NOSETTINGS}, {"NORENAME", OBJSTYLE_NORENAME},
    {"NODROP", OBJSTYLE_NODROP},
};

} // namespace
} // namespace wps

using namespace wps;

/* In *pcbValue the size of the buffer, out the length of the value with
** its terminator.  A value that does not fit is never cut: the result is
** FALSE and nothing is written.  A null buffer asks for the size only. */
BOOL wpobj_wpScanSetupString(WPObject *, PCSZ pszSetupString, PCSZ pszKey, PSZ pszValue,
                             PULONG pcbValue) {
    if (pszSetupString == nullptr || pszKey == nullptr || *pszKey == '\0' || pcbValue == nullptr)
        return FALSE;
    std::optional<std::string_view> value = findValue(pszSetupString, pszKey);
    if (!value) return FALSE;
    ULONG needed = static_cast<ULONG>(value->size() + 1);
    if (pszValue == nullptr) {
        *pcbValue = needed;
        return TRUE;
    }
    if (needed > *pcbValue) return FALSE;
    std::memcpy(pszValue, value->data(), value->size());
    pszValue[value->size()] = '\0';
    *pcbValue = needed;
    return TRUE;
}

/* WPObject's keywords: TITLE, OBJECTID=<NAME> and the style keywords
** (NOMOVE=YES, ...).  Other keywords belong to subclasses and are left
** alone.  TRUE when the string is well formed and every value of these
** keywords is valid; nothing is changed otherwise. */
BOOL wpobj_wpSetup(WPObject *somSelf, PCSZ pszSetupString) {
    if (pszSetupString == nullptr || *pszSetupString == '\0') return TRUE;
    if (!wellFormed(pszSetupString)) return FALSE;

    std::optional<std::string> title = scan(somSelf, pszSetupString, "TITLE");
    std::optional<std::string> objectId = scan(somSelf, pszSetupString, "OBJECTID");
    ULONG style = WPS_CALL(WPObject, wpQueryStyle, somSelf);
    ULONG newStyle = style;
    for (const StyleKeyword &k : kStyleKeywords) {
        std::optional<std::string> value = scan(somSelf, pszSetupString, k.keyword);
        if (!value) continue;
        std::optional<bool> on = yesNo(*value);
        if (!on) return FALSE;
        newStyle = *on ? (newStyle | k.bit) : (newStyle & ~k.bit);
    }
    if (objectId && !WPS_CALL(WPObject, wpSetObjectID, somSelf, objectId->c_str())) return FALSE;
    if (title) WPS_CALL(WPObject, wpSetTitle, somSelf, title->c_str());
    if (newStyle != style) WPS_CALL(WPObject, wpSetStyle, somSelf, newStyle);
    return TRUE;
}
