// writers.cpp: the compiled forms of dialogs, menus, pointers, the resource
// directory and the module information, byte for byte as format.h lays
// them out, and the C++ source that carries a section into a module.
#include "writers.h"

#include <algorithm>
#include <cstdio>

#include "res/bytes.h"
#include "res/format.h"

namespace tools {
namespace {

namespace fmt = res::format;
using res::ByteWriter;

constexpr size_t kMax16 = 0xFFFF;

// ---- Dialogs --------------------------------------------------------------

void flatten(const res::DialogItem &item, std::vector<const res::DialogItem *> &out) {
    out.push_back(&item);
    for (const auto &child : item.children) flatten(child, out);
}

std::vector<uint8_t> frameControlData(uint32_t flags, uint16_t id) {
    ByteWriter w;
    w.u16(fmt::kFrameCtlDataSize);
    w.u32(flags);
    w.u16(0);
    w.u16(id);
    return w.take();
}

// ---- Pointers -------------------------------------------------------------

bool imageFits(const res::PointerImage &img) {
    size_t maskBytes = size_t{(img.cx + 7u) / 8u} * img.cy;
    size_t pixels = size_t{img.cx} * img.cy;
    if (img.cx == 0 || img.cy == 0 || img.cy > 0x7FFF) return false;
    if (img.andMask.size() != maskBytes || img.xorMask.size() != maskBytes) return false;
    if (img.pixels.size() != pixels || img.palette.size() > 16) return false;
    return std::all_of(img.pixels.begin(), img.pixels.end(),
                       [&](uint8_t p) { return p < img.palette.size(); });
}

void fileHeader(ByteWriter &w, uint16_t cx, uint16_t cy, uint16_t bits,
                const res::PointerImage &img, uint32_t offBits) {
    w.u16(fmt::kTypeColourIcon);
    w.u32(fmt::kFileHeaderSize);
    w.u16(static_cast<uint16_t>(img.xHotspot));
    w.u16(static_cast<uint16_t>(img.yHotspot));
    w.u32(offBits);
    w.u32(fmt::kInfoHeaderSize);
    w.u16(cx);
    w.u16(cy);
    w.u16(1);
    w.u16(bits);
}

void paletteEntry(ByteWriter &w, uint32_t rgb) {
    w.u8(static_cast<uint8_t>(rgb));
    w.u8(static_cast<uint8_t>(rgb >> 8));
    w.u8(static_cast<uint8_t>(rgb >> 16));
}

void maskRows(ByteWriter &w, const std::vector<uint8_t> &rows, uint32_t cx, uint32_t cy) {
    uint32_t packed = (cx + 7) / 8, stride = fmt::bitmapStride(cx, 1);
    for (uint32_t r = 0; r < cy; ++r) {
        w.append(std::span(rows).subspan(size_t{r} * packed, packed));
        w.zeros(stride - packed);
    }
}

void pixelRows(ByteWriter &w, const res::PointerImage &img) {
    uint32_t stride = fmt::bitmapStride(img.cx, 4);
    for (uint32_t r = 0; r < img.cy; ++r) {
        const uint8_t *row = img.pixels.data() + size_t{r} * img.cx;
        for (uint32_t c = 0; c < stride * 2; c += 2) {
            uint8_t hi = c < img.cx ? row[c] : 0, lo = c + 1 < img.cx ? row[c + 1] : 0;
            w.u8(static_cast<uint8_t>(hi << 4 | lo));
        }
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> writeDialog(const res::DialogTemplate &tmpl) {
    std::vector<const res::DialogItem *> items;
    flatten(tmpl.frame, items);
    ByteWriter w;
    w.u16(0);  // cbTemplate, patched below
    w.u16(0);
    w.u16(tmpl.codepage);
    w.u16(fmt::kDialogHeaderSize);
    w.u16(0);
    w.u16(fmt::kNoFocus);
    w.u16(0);
    w.zeros(items.size() * fmt::kDialogItemSize);

    // Strings and control data follow the item array; offsets are patched
    // into each item as its data is written.
    for (size_t i = 0; i < items.size(); ++i) {
        const res::DialogItem &item = *items[i];
        size_t at = fmt::kDialogHeaderSize + i * fmt::kDialogItemSize;
        uint16_t cchClass = 0, offClass = static_cast<uint16_t>(item.windowClass);
        if (item.windowClass == 0) {
            if (item.className.size() > kMax16 || w.size() > kMax16) return std::nullopt;
            cchClass = static_cast<uint16_t>(item.className.size());
            offClass = static_cast<uint16_t>(w.size());
            w.cstring(item.className);
        }
        if (item.text.size() > kMax16 || w.size() > kMax16) return std::nullopt;
        uint16_t cchText = static_cast<uint16_t>(item.text.size());
        uint16_t offText = static_cast<uint16_t>(w.size());
        w.cstring(item.text);

        std::vector<uint8_t> ctl = item.controlData;
        if (i == 0 && item.windowClass == fmt::kFrameClass)
            ctl = frameControlData(tmpl.frameCreateFlags, item.id);
        uint16_t offCtl = fmt::kNoOffset;
        if (!ctl.empty()) {
            w.align(2);
            if (w.size() >= kMax16) return std::nullopt;
            offCtl = static_cast<uint16_t>(w.size());
            w.append(ctl);
        }
        if (item.children.size() > kMax16) return std::nullopt;

        w.patch16(at + 0, 0);
        w.patch16(at + 2, static_cast<uint16_t>(item.children.size()));
        w.patch16(at + 4, cchClass);
        w.patch16(at + 6, offClass);
        w.patch16(at + 8, cchText);
        w.patch16(at + 10, offText);
        w.patch32(at + 12, item.style);
        w.patch16(at + 16, static_cast<uint16_t>(item.x));
        w.patch16(at + 18, static_cast<uint16_t>(item.y));
        w.patch16(at + 20, static_cast<uint16_t>(item.cx));
        w.patch16(at + 22, static_cast<uint16_t>(item.cy));
        w.patch16(at + 24, item.id);
        w.patch16(at + 26, fmt::kNoOffset);
        w.patch16(at + 28, offCtl);
    }
    if (w.size() > kMax16) return std::nullopt;
    w.patch16(0, static_cast<uint16_t>(w.size()));
    return w.take();
}

namespace {

bool menuBody(ByteWriter &w, uint16_t codepage, const std::vector<res::MenuItem> &items) {
    if (items.size() > kMax16) return false;
    size_t start = w.size();
    w.u16(0);  // cb, patched below
    w.u16(0);
    w.u16(codepage);
    w.u16(static_cast<uint16_t>(items.size()));
    for (const auto &item : items) {
        bool submenu = (item.style & fmt::kMenuSubmenuStyle) != 0;
        // Items under an item without the style would not read back.
        if (!submenu && !item.submenu.empty()) return false;
        w.u16(item.style);
        w.u16(item.attribute);
        w.u16(item.id);
        w.cstring(item.text);
        if (submenu && !menuBody(w, codepage, item.submenu)) return false;
    }
    if (w.size() - start > kMax16) return false;
    w.patch16(start, static_cast<uint16_t>(w.size() - start));
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> writeMenu(const res::MenuTemplate &menu) {
    ByteWriter w;
    if (!menuBody(w, menu.codepage, menu.items)) return std::nullopt;
    return w.take();
}

std::optional<std::vector<uint8_t>> writePointer(const res::Pointer &ptr) {
    if (ptr.images.empty()) return std::nullopt;
    for (const auto &img : ptr.images)
        if (!imageFits(img)) return std::nullopt;

    constexpr uint32_t kHeaders = fmt::kArrayHeaderSize + 2 * fmt::kPaletteEntrySize +
                                  fmt::kFileHeaderSize + 16 * fmt::kPaletteEntrySize;
    uint32_t bitsAt = kHeaders * static_cast<uint32_t>(ptr.images.size());
    ByteWriter w;
    for (size_t i = 0; i < ptr.images.size(); ++i) {
        const auto &img = ptr.images[i];
        uint32_t maskBits = bitsAt;
        uint32_t colourBits = maskBits + fmt::bitmapStride(img.cx, 1) * img.cy * 2;
        bitsAt = colourBits + fmt::bitmapStride(img.cx, 4) * img.cy;
        bool last = i + 1 == ptr.images.size();

        w.u16(fmt::kTypeBitmapArray);
        w.u32(fmt::kArrayHeaderSize);
        w.u32(last ? 0 : static_cast<uint32_t>(w.size() - 6 + kHeaders));
        w.u16(img.cxDisplay);
        w.u16(img.cyDisplay);
        fileHeader(w, img.cx, static_cast<uint16_t>(img.cy * 2), 1, img, maskBits);
        paletteEntry(w, 0x000000);
        paletteEntry(w, 0xFFFFFF);
        fileHeader(w, img.cx, img.cy, 4, img, colourBits);
        for (size_t p = 0; p < 16; ++p) paletteEntry(w, p < img.palette.size() ? img.palette[p] : 0);
    }
    for (const auto &img : ptr.images) {
        maskRows(w, img.xorMask, img.cx, img.cy);
        maskRows(w, img.andMask, img.cx, img.cy);
        pixelRows(w, img);
    }
    return w.take();
}

std::vector<uint8_t> writeDirectory(std::vector<Resource> resources) {
    std::sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    ByteWriter w;
    w.append(std::string_view(fmt::kResourceMagic, 4));
    w.u32(fmt::kResourceVersion);
    w.u32(static_cast<uint32_t>(resources.size()));
    w.u32(0);  // cbTotal, patched below
    size_t entries = w.size();
    w.zeros(resources.size() * fmt::kResourceEntrySize);
    for (size_t i = 0; i < resources.size(); ++i) {
        w.align(4);
        size_t at = entries + i * fmt::kResourceEntrySize;
        w.patch32(at, resources[i].type);
        w.patch32(at + 4, resources[i].id);
        w.patch32(at + 8, static_cast<uint32_t>(w.size()));
        w.patch32(at + 12, static_cast<uint32_t>(resources[i].bytes.size()));
        w.append(resources[i].bytes);
    }
    w.patch32(12, static_cast<uint32_t>(w.size()));
    return w.take();
}

std::vector<uint8_t> writeModuleInfo(const res::ModuleInfo &info) {
    std::vector<res::ModuleExport> exports = info.exports;
    std::sort(exports.begin(), exports.end(),
              [](const auto &a, const auto &b) { return a.ordinal < b.ordinal; });
    ByteWriter w;
    w.append(std::string_view(fmt::kModuleMagic, 4));
    w.u32(fmt::kModuleVersion);
    w.u32(0);  // cbTotal
    w.u32(0);  // offName
    w.u32(0);  // offDescription
    w.u32(static_cast<uint32_t>(exports.size()));
    size_t table = w.size();
    w.zeros(exports.size() * fmt::kModuleExportSize);
    w.patch32(12, static_cast<uint32_t>(w.size()));
    w.cstring(info.name);
    w.patch32(16, static_cast<uint32_t>(w.size()));
    w.cstring(info.description);
    for (size_t i = 0; i < exports.size(); ++i) {
        size_t at = table + i * fmt::kModuleExportSize;
        w.patch32(at, exports[i].ordinal);
        w.patch32(at + 4, exports[i].data ? fmt::kExportData : 0);
        w.patch32(at + 8, static_cast<uint32_t>(w.size()));
        w.cstring(exports[i].name);
    }
    w.patch32(8, static_cast<uint32_t>(w.size()));
    return w.take();
}

std::string sectionSource(std::string_view section, std::string_view what,
                          std::span<const uint8_t> bytes) {
    std::string out;
    out += "// " + std::string(what) + ": generated by the build, do not edit.\n";
    out += "// The bytes live in the module's section " + std::string(section) +
           ", where the platform's module loader finds them; internal linkage keeps them out of "
           "the module's symbols.\n";
    out += "namespace {\n";
    out += "alignas(16) __attribute__((section(\"" + std::string(section) +
           "\"), used)) const unsigned char sectionBytes[" + std::to_string(bytes.size()) +
           "] = {";
    char hex[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        out += hex;
    }
    out += "\n};\n}  // namespace\n";
    return out;
}

}  // namespace tools
