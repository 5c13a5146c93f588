// templates.h: the decoded form of the compiled resources that the window
// system builds its windows from.  The resource compiler writes the binary
// forms (see format.h); the readers in this directory turn module bytes into
// these structures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace res {

// One window of a dialog template: the frame is the root, its controls are
// its children in template order (creation, z- and tab order).
struct DialogItem {
    uint32_t windowClass = 0;        // predefined class: low word of WC_* (1 frame, 3 button, 5 static, 6 entry field)
    std::string className;           // registered class name when windowClass is 0
    std::string text;                // code-page text as in the script
    uint32_t style = 0;              // full style word
    int16_t x = 0, y = 0, cx = 0, cy = 0;   // dialog units, lower-left origin
    uint16_t id = 0;
    std::vector<uint8_t> controlData;       // empty when the item has none
    std::vector<DialogItem> children;

    bool operator==(const DialogItem &) const = default;
};

/* An item built in memory rather than compiled from a script. */
inline DialogItem dialogItem(uint32_t cls, std::string text, uint32_t style, int16_t x, int16_t y,
                             int16_t cx, int16_t cy, uint16_t id) {
    DialogItem i;
    i.windowClass = cls;
    i.text = std::move(text);
    i.style = style;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy;
    i.id = id;
    return i;
}

struct DialogTemplate {
    uint16_t codepage = 850;
    uint32_t frameCreateFlags = 0;   // FCF_* of the frame's control data
    DialogItem frame;

    bool operator==(const DialogTemplate &) const = default;
};

struct MenuItem {
    uint16_t style = 0;              // MIS_*
    uint16_t attribute = 0;          // MIA_*
    uint16_t id = 0;
    std::string text;
    std::vector<MenuItem> submenu;   // when style has MIS_SUBMENU

    bool operator==(const MenuItem &) const = default;
};

struct MenuTemplate {
    uint16_t codepage = 850;
    std::vector<MenuItem> items;

    bool operator==(const MenuTemplate &) const = default;
};

// One image of a pointer resource (bitmap-array form).
struct PointerImage {
    uint16_t cxDisplay = 0, cyDisplay = 0;  // display it is meant for; 0 x 0 any
    uint16_t cx = 0, cy = 0;                // image size
    int16_t xHotspot = 0, yHotspot = 0;
    // Masks hold rows of (cx + 7) / 8 bytes, the leftmost pixel in the high bit.
    std::vector<uint8_t> andMask;           // cx x cy bits, rows bottom-up, 1 = keep screen
    std::vector<uint8_t> xorMask;           // cx x cy bits
    std::vector<uint8_t> pixels;            // cx x cy palette indices, rows bottom-up
    std::vector<uint32_t> palette;          // 0x00RRGGBB

    bool operator==(const PointerImage &) const = default;
};

struct Pointer {
    std::vector<PointerImage> images;

    bool operator==(const Pointer &) const = default;
};

// Readers of the compiled forms; nullopt for bytes that are not well formed.
std::optional<DialogTemplate> readDialog(std::span<const uint8_t> bytes);
std::optional<MenuTemplate> readMenu(std::span<const uint8_t> bytes);
std::optional<Pointer> readPointer(std::span<const uint8_t> bytes);

}  // namespace res
