// pointer_reader.cpp: turns a compiled pointer (a version-1 bitmap array of
// colour icons, or a single colour icon) into its decoded images: masks and
// pixels unpacked from padded rows, the palette as 0x00RRGGBB.
#include "res/bytes.h"
#include "res/format.h"
#include "res/templates.h"

namespace res {
namespace {

namespace fmt = format;

// Only the fields needed after validation are kept. offBits counts from the start of the whole
// resource, not from this header.
struct FileHeader {
    int16_t xHotspot = 0, yHotspot = 0;
    uint32_t offBits = 0;
    uint16_t cx = 0, cy = 0, bitCount = 0;
};

bool isIconType(uint16_t type) {
    return type == fmt::kTypeColourIcon || type == fmt::kTypeColourPointer;
}

// Any field past the end fails the whole header. The bit count is passed on unchecked, because the
// mask and the colour image allow different depths; image() tests it.
std::optional<FileHeader> fileHeader(const ByteView &v, size_t at) {
    auto type = v.u16(at);
    auto cb = v.u32(at + 2);
    auto xHot = v.i16(at + 6), yHot = v.i16(at + 8);
    auto offBits = v.u32(at + 10), cbFix = v.u32(at + 14);
    auto cx = v.u16(at + 18), cy = v.u16(at + 20), planes = v.u16(at + 22), bits = v.u16(at + 24);
    if (!type || !cb || !xHot || !yHot || !offBits || !cbFix || !cx || !cy || !planes || !bits)
        return std::nullopt;
    if (!isIconType(*type) || *cb != fmt::kFileHeaderSize || *cbFix != fmt::kInfoHeaderSize ||
        *planes != 1 || *cx == 0 || *cy == 0)
        return std::nullopt;
    return FileHeader{*xHot, *yHot, *offBits, *cx, *cy, *bits};
}

// Repacks `rows` rows of 1-bit pixels from padded storage into rows of
// (cx + 7) / 8 bytes.
std::optional<std::vector<uint8_t>> bitRows(const ByteView &v, size_t at, uint32_t cx, uint32_t rows) {
    // For cx = 20 the stride is (20 + 31) / 32 * 4 = 4 bytes and the packed row is 3, so the last
    // byte of each stored row is dropped as padding.
    uint32_t stride = fmt::bitmapStride(cx, 1), packed = (cx + 7) / 8;
    // One check covers all rows, since a packed row is never longer than the stride. It also comes
    // before the reserve, so sizes that the bytes cannot back allocate nothing.
    auto src = v.range(at, size_t{stride} * rows);
    if (!src) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(size_t{packed} * rows);
    for (uint32_t r = 0; r < rows; ++r) {
        auto row = src->subspan(size_t{r} * stride, packed);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Unpacks to one byte per pixel, each a palette index, and keeps the stored row order. `bits` must
// be 1, 4 or 8, which image() ensures: 0 would divide by zero below, and a depth above 8 would
// make perByte 0.
std::optional<std::vector<uint8_t>> pixelRows(const ByteView &v, size_t at, uint32_t cx, uint32_t cy,
                                              uint32_t bits) {
    uint32_t stride = fmt::bitmapStride(cx, bits);
    auto src = v.range(at, size_t{stride} * cy);
    if (!src) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(size_t{cx} * cy);
    uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
    for (uint32_t r = 0; r < cy; ++r) {
        for (uint32_t c = 0; c < cx; ++c) {
            uint8_t byte = (*src)[size_t{r} * stride + c / perByte];
            // The leftmost pixel sits in the highest bits. At 4 bits the shifts are 4, then 0, so
            // the byte 0xA3 yields 10, then 3.
            uint32_t shift = 8 - bits - (c % perByte) * bits;
            out.push_back(static_cast<uint8_t>(byte >> shift & mask));
        }
    }
    return out;
}

// Entries are stored blue, green, red: the bytes 10 20 30 (hex) become 0x00302010.
std::optional<std::vector<uint32_t>> palette(const ByteView &v, size_t at, uint32_t entries) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < entries; ++i) {
        auto b = v.u8(at + 3 * i), g = v.u8(at + 3 * i + 1), r = v.u8(at + 3 * i + 2);
        if (!b || !g || !r) return std::nullopt;
        out.push_back(uint32_t{*r} << 16 | uint32_t{*g} << 8 | *b);
    }
    return out;
}

// One image whose mask file header starts at `at`.
std::optional<PointerImage> image(const ByteView &v, size_t at) {
    auto mask = fileHeader(v, at);
    // The mask holds two bit planes stacked in one bitmap, so its height must be even and, as
    // tested below, twice that of the colour image: 64 for a 32 x 32 pointer.
    if (!mask || mask->bitCount != 1 || mask->cy % 2 != 0) return std::nullopt;
    // The colour header follows the mask's header and its two palette entries, 26 + 6 = 32 bytes
    // after `at`.
    size_t colourAt = at + fmt::kFileHeaderSize + 2 * fmt::kPaletteEntrySize;
    auto colour = fileHeader(v, colourAt);
    if (!colour || colour->cx != mask->cx || colour->cy != mask->cy / 2) return std::nullopt;
    uint16_t bits = colour->bitCount;
    // Must come before pixelRows() and the shift that gives the palette size, as both depend on a
    // small, nonzero depth.
    if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;

    PointerImage img;
    img.cx = colour->cx, img.cy = colour->cy;
    img.xHotspot = mask->xHotspot, img.yHotspot = mask->yHotspot;
    // Both offBits are absolute, which is why image() takes the whole view and `at` instead of a
    // view cut to the image.
    auto rows = bitRows(v, mask->offBits, mask->cx, mask->cy);
    auto pixels = pixelRows(v, colour->offBits, colour->cx, colour->cy, bits);
    auto pal = palette(v, colourAt + fmt::kFileHeaderSize, 1u << bits);
    if (!rows || !pixels || !pal) return std::nullopt;
    // The height is even, so the split falls between rows. A 32 x 64 mask has 64 rows of 4 bytes:
    // the first 128 bytes are the XOR mask, the other 128 the AND mask.
    size_t half = rows->size() / 2;
    img.xorMask.assign(rows->begin(), rows->begin() + half);
    img.andMask.assign(rows->begin() + half, rows->end());
    img.pixels = std::move(*pixels);
    img.palette = std::move(*pal);
    return img;
}

}  // namespace

std::optional<Pointer> readPointer(std::span<const uint8_t> bytes) {
    ByteView v(bytes);
    auto type = v.u16(0);
    if (!type) return std::nullopt;
    Pointer ptr;
    if (isIconType(*type)) {  // a single icon without an array header
        // The display size keeps its default of 0 x 0, which stands for any display.
        auto img = image(v, 0);
        if (!img) return std::nullopt;
        ptr.images.push_back(std::move(*img));
        return ptr;
    }
    // The chain of array headers must move forward, so it ends.
    size_t at = 0;
    // No count is stored; the chain ends at a header whose next offset is 0. One bad header or
    // image rejects the whole pointer, including the images already read.
    for (;;) {
        auto t = v.u16(at);
        auto cb = v.u32(at + 2), next = v.u32(at + 6);
        auto cxDisplay = v.u16(at + 10), cyDisplay = v.u16(at + 12);
        if (!t || !cb || !next || !cxDisplay || !cyDisplay) return std::nullopt;
        if (*t != fmt::kTypeBitmapArray || *cb != fmt::kArrayHeaderSize) return std::nullopt;
        // The array header's own fields take 2 + 4 + 4 + 2 + 2 = 14 bytes; the mask's file header
        // starts right after them.
        auto img = image(v, at + 14);
        if (!img) return std::nullopt;
        img->cxDisplay = *cxDisplay, img->cyDisplay = *cyDisplay;
        ptr.images.push_back(std::move(*img));
        if (*next == 0) return ptr;
        if (*next <= at) return std::nullopt;
        at = *next;
    }
}

}  // namespace res
