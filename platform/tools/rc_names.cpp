// rc_names.cpp: the compiler's own table of the window system's names.  The
// table is written out here, not taken from pmwin.h, so that the checks at
// the end of this file catch a header and a compiler that drift apart.
#include "rc_names.h"

#include <array>
#include <iterator>

#include "pmwin.h"

namespace rc {
namespace {

// Resolves a window system name to its number from a fixed table, and proves at compile time that
// the table agrees with pmwin.h. The lists RC_VALUE_NAMES and RC_CLASS_NAMES spell the table's
// names a second time and are expanded twice: once into an assertion per name, once into the array
// kChecked. everyNameChecked() then compares table and lists, so a new name has to go into both or
// the build stops. At run time only the table is searched, through platformName().
struct Name {
    std::string_view name;
    uint32_t value;
};

// Names must be unique, but values need not be: DT_LEFT and DT_TOP are both 0. Not every group is
// made of single bits either. The button types from BS_PUSHBUTTON to BS_USERBUTTON are plain
// codes, so joining BS_CHECKBOX and BS_AUTOCHECKBOX gives 3, which is BS_RADIOBUTTON.
constexpr Name kNames[] = {
    // Window styles.
    {"WS_VISIBLE", 0x80000000u}, {"WS_DISABLED", 0x40000000u},
    {"WS_CLIPCHILDREN", 0x20000000u}, {"WS_CLIPSIBLINGS", 0x10000000u},
    {"WS_PARENTCLIP", 0x08000000u}, {"WS_SAVEBITS", 0x04000000u},
    {"WS_SYNCPAINT", 0x02000000u}, {"WS_MINIMIZED", 0x01000000u},
    {"WS_MAXIMIZED", 0x00800000u}, {"WS_ANIMATE", 0x00400000u},
    {"WS_GROUP", 0x00010000u}, {"WS_TABSTOP", 0x00020000u}, {"WS_MULTISELECT", 0x00040000u},
    // Frame styles.
    {"FS_ICON", 0x0001u}, {"FS_ACCELTABLE", 0x0002u}, {"FS_SHELLPOSITION", 0x0004u},
    {"FS_TASKLIST", 0x0008u}, {"FS_NOBYTEALIGN", 0x0010u}, {"FS_NOMOVEWITHOWNER", 0x0020u},
    {"FS_SYSMODAL", 0x0040u}, {"FS_DLGBORDER", 0x0080u}, {"FS_BORDER", 0x0100u},
    {"FS_SCREENALIGN", 0x0200u}, {"FS_MOUSEALIGN", 0x0400u}, {"FS_SIZEBORDER", 0x0800u},
    {"FS_AUTOICON", 0x1000u},
    // Frame creation flags.
    {"FCF_TITLEBAR", 0x0001u}, {"FCF_SYSMENU", 0x0002u}, {"FCF_MENU", 0x0004u},
    {"FCF_SIZEBORDER", 0x0008u}, {"FCF_MINBUTTON", 0x0010u}, {"FCF_MAXBUTTON", 0x0020u},
    {"FCF_MINMAX", 0x0030u}, {"FCF_VERTSCROLL", 0x0040u}, {"FCF_HORZSCROLL", 0x0080u},
    {"FCF_DLGBORDER", 0x0100u}, {"FCF_BORDER", 0x0200u},
    // Static styles and text drawing flags.
    {"SS_TEXT", 0x0001u}, {"SS_GROUPBOX", 0x0002u}, {"SS_ICON", 0x0003u},
    {"DT_LEFT", 0x0000u}, {"DT_QUERYEXTENT", 0x0002u}, {"DT_UNDERSCORE", 0x0010u},
    {"DT_STRIKEOUT", 0x0020u}, {"DT_TEXTATTRS", 0x0040u}, {"DT_EXTERNALLEADING", 0x0080u},
    {"DT_CENTER", 0x0100u}, {"DT_RIGHT", 0x0200u}, {"DT_TOP", 0x0000u},
    {"DT_VCENTER", 0x0400u}, {"DT_BOTTOM", 0x0800u}, {"DT_HALFTONE", 0x1000u},
    {"DT_MNEMONIC", 0x2000u}, {"DT_WORDBREAK", 0x4000u},
    // Entry field styles.
    {"ES_LEFT", 0x0000u}, {"ES_CENTER", 0x0001u}, {"ES_RIGHT", 0x0002u},
    {"ES_AUTOSCROLL", 0x0004u}, {"ES_MARGIN", 0x0008u}, {"ES_AUTOTAB", 0x0010u},
    {"ES_READONLY", 0x0020u}, {"ES_COMMAND", 0x0040u}, {"ES_UNREADABLE", 0x0080u},
    {"ES_AUTOSIZE", 0x0200u},
    // Button styles.
    {"BS_PUSHBUTTON", 0u}, {"BS_CHECKBOX", 1u}, {"BS_AUTOCHECKBOX", 2u},
    {"BS_RADIOBUTTON", 3u}, {"BS_AUTORADIOBUTTON", 4u}, {"BS_3STATE", 5u},
    {"BS_AUTO3STATE", 6u}, {"BS_USERBUTTON", 7u}, {"BS_HELP", 0x0100u},
    {"BS_SYSCOMMAND", 0x0200u}, {"BS_DEFAULT", 0x0400u}, {"BS_NOPOINTERFOCUS", 0x0800u},
    {"BS_NOBORDER", 0x1000u}, {"BS_NOCURSORSELECT", 0x2000u}, {"BS_AUTOSIZE", 0x4000u},
    // List box styles.
    {"LS_MULTIPLESEL", 0x0001u}, {"LS_NOADJUSTPOS", 0x0004u}, {"LS_HORZSCROLL", 0x0008u},
    // Menu item styles and attributes.
    {"MIS_TEXT", 0x0001u}, {"MIS_BITMAP", 0x0002u}, {"MIS_SEPARATOR", 0x0004u},
    {"MIS_OWNERDRAW", 0x0008u}, {"MIS_SUBMENU", 0x0010u}, {"MIS_BREAK", 0x0400u},
    {"MIA_CHECKED", 0x2000u}, {"MIA_DISABLED", 0x4000u},
    // Dialog ids.
    {"DID_OK", 1u}, {"DID_CANCEL", 2u}, {"DID_ERROR", 0xFFFFu},
    // Predefined window classes.
    {"WC_FRAME", 0xFFFF0001u}, {"WC_BUTTON", 0xFFFF0003u}, {"WC_MENU", 0xFFFF0004u},
    {"WC_STATIC", 0xFFFF0005u}, {"WC_ENTRYFIELD", 0xFFFF0006u}, {"WC_LISTBOX", 0xFFFF0007u},
    {"WC_CONTAINER", 0xFFFF0025u}, {"WC_NOTEBOOK", 0xFFFF0028u},
};

// Being constexpr, the same search serves the assertions below and the run-time call. The
// comparison is exact, including case, and an empty result keeps an unknown name apart from one
// whose value is 0.
constexpr std::optional<uint32_t> lookup(std::string_view name) {
    for (const auto &n : kNames)
        if (n.name == name) return n.value;
    return std::nullopt;
}

// False for a name the table lacks as well as for a differing value, so a name listed below but
// forgotten in the table also stops the build.
constexpr bool known(std::string_view name, uint32_t value) {
    auto v = lookup(name);
    return v && *v == value;
}

// The class names of pmwin.h are pointer constants, which no constant
// expression may convert; their text is read instead: the first hex
// literal in it.
constexpr uint32_t hexLiteralIn(std::string_view text) {
    // From a text such as ((PSZ)0xFFFF0003L) this yields 0xFFFF0003: the scan starts after the 0x
    // and stops at the L. Without a literal the result is 0, which no class in the table has, so
    // the assertion fails instead of passing unnoticed.
    auto at = text.find("0x");
    if (at == std::string_view::npos) return 0;
    uint32_t value = 0;
    for (size_t i = at + 2; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// Two steps are needed because # does not expand its argument. The outer macro lets the header's
// definition replace the name first; with a single step the text would be just WC_FRAME, with no
// number in it.
#define RC_TEXT(x) RC_TEXT_(x)
#define RC_TEXT_(x) #x
// #n gives the spelled name for the lookup and the message, while the bare n expands to the
// header's value.
#define RC_SAME(n) static_assert(known(#n, n), #n " differs between the compiler and pmwin.h");
// Here the header's value is taken from its source text, since the pointer constant itself cannot
// be used in a static_assert.
#define RC_SAME_CLASS(n) \
    static_assert(known(#n, hexLiteralIn(RC_TEXT(n))), #n " differs between the compiler and pmwin.h");
// The trailing comma lets the two lists follow each other in one initializer without a separator.
#define RC_LISTED(n) #n,

// X is applied to each name, so one list can produce both assertions and array elements. Constants
// usable as integers belong here.
#define RC_VALUE_NAMES(X)                                                                         \
    X(WS_VISIBLE) X(WS_DISABLED) X(WS_CLIPCHILDREN) X(WS_CLIPSIBLINGS) X(WS_PARENTCLIP)          \
    X(WS_SAVEBITS) X(WS_SYNCPAINT) X(WS_MINIMIZED) X(WS_MAXIMIZED) X(WS_ANIMATE) X(WS_GROUP)     \
    X(WS_TABSTOP) X(WS_MULTISELECT)                                                                \
    X(FS_ICON) X(FS_ACCELTABLE) X(FS_SHELLPOSITION) X(FS_TASKLIST) X(FS_NOBYTEALIGN)              \
    X(FS_NOMOVEWITHOWNER) X(FS_SYSMODAL) X(FS_DLGBORDER) X(FS_BORDER) X(FS_SCREENALIGN)           \
    X(FS_MOUSEALIGN) X(FS_SIZEBORDER) X(FS_AUTOICON)                                               \
    X(FCF_TITLEBAR) X(FCF_SYSMENU) X(FCF_MENU) X(FCF_SIZEBORDER) X(FCF_MINBUTTON)                 \
    X(FCF_MAXBUTTON) X(FCF_MINMAX) X(FCF_VERTSCROLL) X(FCF_HORZSCROLL) X(FCF_DLGBORDER)           \
    X(FCF_BORDER)                                                                                  \
    X(SS_TEXT) X(SS_GROUPBOX) X(SS_ICON) X(DT_LEFT) X(DT_QUERYEXTENT) X(DT_UNDERSCORE)            \
    X(DT_STRIKEOUT) X(DT_TEXTATTRS) X(DT_EXTERNALLEADING) X(DT_CENTER) X(DT_RIGHT) X(DT_TOP)      \
    X(DT_VCENTER) X(DT_BOTTOM) X(DT_HALFTONE) X(DT_MNEMONIC) X(DT_WORDBREAK)                      \
    X(ES_LEFT) X(ES_CENTER) X(ES_RIGHT) X(ES_AUTOSCROLL) X(ES_MARGIN) X(ES_AUTOTAB)               \
    X(ES_READONLY) X(ES_COMMAND) X(ES_UNREADABLE) X(ES_AUTOSIZE)                                  \
    X(BS_PUSHBUTTON) X(BS_CHECKBOX) X(BS_AUTOCHECKBOX) X(BS_RADIOBUTTON) X(BS_AUTORADIOBUTTON)    \
    X(BS_3STATE) X(BS_AUTO3STATE) X(BS_USERBUTTON) X(BS_HELP) X(BS_SYSCOMMAND) X(BS_DEFAULT)      \
    X(BS_NOPOINTERFOCUS) X(BS_NOBORDER) X(BS_NOCURSORSELECT) X(BS_AUTOSIZE)                       \
    X(LS_MULTIPLESEL) X(LS_NOADJUSTPOS) X(LS_HORZSCROLL)                                          \
    X(MIS_TEXT) X(MIS_BITMAP) X(MIS_SEPARATOR) X(MIS_OWNERDRAW) X(MIS_SUBMENU) X(MIS_BREAK)       \
    X(MIA_CHECKED) X(MIA_DISABLED) X(DID_OK) X(DID_CANCEL) X(DID_ERROR)

// Kept apart from the values because these names must go through RC_SAME_CLASS.
#define RC_CLASS_NAMES(X) \
    X(WC_FRAME) X(WC_BUTTON) X(WC_MENU) X(WC_STATIC) X(WC_ENTRYFIELD) X(WC_LISTBOX) X(WC_CONTAINER) \
    X(WC_NOTEBOOK)

// Expands to one static_assert per name, so a mismatch is reported with the name concerned.
RC_VALUE_NAMES(RC_SAME)
RC_CLASS_NAMES(RC_SAME_CLASS)

// Every name of the table is one of those checked above.
constexpr std::string_view kChecked[] = {RC_VALUE_NAMES(RC_LISTED) RC_CLASS_NAMES(RC_LISTED)};

// The assertions above show that each listed name is in the table; this covers the other
// direction.
constexpr bool everyNameChecked() {
    for (const auto &n : kNames) {
        bool found = false;
        for (auto c : kChecked) found = found || c == n.name;
        if (!found) return false;
    }
    // Equal counts also rule out repeats: a name entered twice in the table but listed once passes
    // the loop and fails here.
    return std::size(kNames) == std::size(kChecked);
}
static_assert(everyNameChecked(), "a name of the table above is not checked against pmwin.h");

}  // namespace

// The run-time way into the table; the script parser calls it for names it meets in expressions.
std::optional<uint32_t> platformName(std::string_view name) { return lookup(name); }

// Matches the bare header name exactly, so another case or a leading path does not count.
bool isPlatformHeader(std::string_view header) { return header == "pmwin.h"; }

}  // namespace rc
