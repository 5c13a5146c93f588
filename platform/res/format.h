// format.h: the binary forms of compiled resources and of the two module
// sections that carry them.  The resource compiler and the module definition
// compiler write these forms; the readers in this directory and the module
// loader read them.  Every integer is little-endian and may be unaligned;
// every offset counts from the start of the structure it belongs to.
#pragma once

#include <cstdint>
#include <string_view>

namespace res::format {

// ---- Dialog template ------------------------------------------------------
//
// Header, 14 bytes:
//   u16 cbTemplate      size of the whole template
//   u16 type            0
//   u16 codepage        code page of every text of the template
//   u16 offItems        offset of the item array
//   u16 status          0
//   u16 focusItem       index of the item that takes the focus; 0xFFFF none
//   u16 offPresParams   0: the template carries no presentation parameters
//
// Items, 30 bytes each, contiguous from offItems in preorder: the frame
// first, then each child followed by its own children.
//   u16 status          0
//   u16 cChildren       number of direct children
//   u16 cchClassName    0: a predefined class, whose number (the low word of
//   u16 offClassName       its WC_* value) is offClassName; else the length
//                          and offset of a registered class name
//   u16 cchText         length and offset of the window text
//   u16 offText
//   u32 style
//   i16 x, y, cx, cy    dialog units, from the parent's lower-left corner
//   u16 id
//   u16 offPresParams   0xFFFF: none
//   u16 offCtlData      0xFFFF: none; else control data that starts with its
//                          own u16 size (the size word included)
//
// Texts and class names are followed by a NUL that cch does not count.
//
// Frame control data, 10 bytes:
//   u16 cb (10), u32 flCreateFlags (FCF_*), u16 hmodResources (0: the
//   template's own module), u16 idResources (the frame's id)
inline constexpr uint16_t kDialogHeaderSize = 14;
inline constexpr uint16_t kDialogItemSize = 30;
inline constexpr uint16_t kNoOffset = 0xFFFF;
inline constexpr uint16_t kNoFocus = 0xFFFF;
inline constexpr uint16_t kFrameCtlDataSize = 10;
inline constexpr uint32_t kFrameClass = 1;

// ---- Menu template --------------------------------------------------------
//
// Header, 8 bytes:
//   u16 cb              size of this template, its submenus included
//   u16 version         0
//   u16 codepage
//   u16 cItems
// Items follow the header:
//   u16 style (MIS_*), u16 attribute (MIA_*), u16 id, the NUL-terminated
//   text (empty for items without one); when style has MIS_SUBMENU a whole
//   nested template (header and items) follows the text.
inline constexpr uint16_t kMenuHeaderSize = 8;
inline constexpr uint16_t kMenuSubmenuStyle = 0x0010;  // MIS_SUBMENU

// ---- Pointer (version-1 bitmap array) -------------------------------------
//
// One array header per image, chained by offNext; all headers come first,
// the bits after them.
//   Array header, 40 bytes:
//     u16 usType 'BA', u32 cbSize (40), u32 offNext (next array header from
//     the file start; 0 for the last), u16 cxDisplay, u16 cyDisplay
//     (0 x 0: any display), then the mask's file header (26 bytes, below)
//   Mask palette: 2 entries of 3 bytes (blue, green, red)
//   Colour file header, 26 bytes
//   Colour palette: 2^cBitCount entries of 3 bytes
// File header, 26 bytes:
//   u16 usType ('CI' colour icon, 'CP' colour pointer), u32 cbSize (26),
//   i16 xHotspot, i16 yHotspot, u32 offBits (from the file start), then the
//   version-1 information header: u32 cbFix (12), u16 cx, u16 cy,
//   u16 cPlanes (1), u16 cBitCount
// The mask is 1 bit deep and twice the image's height; rows run bottom-up
// and each row is padded to 32 bits.  Its lower half (the rows stored first)
// is the XOR mask, its upper half the AND mask.  The colour image has the
// image's size, rows bottom-up, padded to 32 bits.
inline constexpr uint16_t kTypeBitmapArray = 0x4142;  // "BA"
inline constexpr uint16_t kTypeColourIcon = 0x4943;   // "CI"
inline constexpr uint16_t kTypeColourPointer = 0x5043;  // "CP"
inline constexpr uint32_t kArrayHeaderSize = 40;
inline constexpr uint32_t kFileHeaderSize = 26;
inline constexpr uint32_t kInfoHeaderSize = 12;
inline constexpr uint32_t kPaletteEntrySize = 3;

// Bytes of one stored row of a bitmap.
constexpr uint32_t bitmapStride(uint32_t cx, uint32_t bitCount) {
    return (cx * bitCount + 31) / 32 * 4;
}

// ---- Resource directory: the section ".wpres" of a module -----------------
//
// Header, 16 bytes: char magic[4] "WPRS", u32 version (1), u32 count,
//   u32 cbTotal (the whole directory with its resources)
// Entries, 16 bytes each, sorted by type, then id:
//   u32 type (RT_*), u32 id, u32 offset, u32 size
// The resources follow the entries, each on a 4-byte boundary.
inline constexpr std::string_view kResourceSection = ".wpres";
inline constexpr char kResourceMagic[4] = {'W', 'P', 'R', 'S'};
inline constexpr uint32_t kResourceVersion = 1;
inline constexpr uint32_t kResourceHeaderSize = 16;
inline constexpr uint32_t kResourceEntrySize = 16;

// ---- Module information: the section ".wpmod" of a module -----------------
//
// Header, 24 bytes: char magic[4] "WPMD", u32 version (1), u32 cbTotal,
//   u32 offName, u32 offDescription, u32 cExports
// Exports, 12 bytes each, right after the header, sorted by ordinal:
//   u32 ordinal, u32 flags (kExportData: a data export), u32 offName
// Strings are NUL-terminated.
inline constexpr std::string_view kModuleSection = ".wpmod";
inline constexpr char kModuleMagic[4] = {'W', 'P', 'M', 'D'};
inline constexpr uint32_t kModuleVersion = 1;
inline constexpr uint32_t kModuleHeaderSize = 24;
inline constexpr uint32_t kModuleExportSize = 12;
inline constexpr uint32_t kExportData = 1;

}  // namespace res::format
