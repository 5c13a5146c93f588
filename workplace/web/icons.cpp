/*
** icons.cpp: the shell's drawn icons, and PNG encoded with libpng.
*/
#include "icons.h"

#include <csetjmp>
#include <png.h>

namespace workplace::web {
namespace {

// Draws the two fallback icons and turns RGBA pixels into PNG bytes in memory. drawnIcon starts
// from a fully zeroed image and paints over it with fill and frame, later calls covering earlier
// ones. encodePng depends on nothing there and takes any image whose buffer is large enough.
constexpr unsigned kIconSize = 32;

// x1 and y1 are exclusive: fill(img, 3, 7, 14, 11, ...) paints columns 3 to 13 and rows 7 to 10.
void fill(Rgba &img, unsigned x0, unsigned y0, unsigned x1, unsigned y1, uint32_t rgb) {
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) img.set(x, y, rgb);
}

// Takes the same exclusive bounds as fill, so the right and bottom edges lie at x1 - 1 and y1 - 1,
// just inside the filled area.
void frame(Rgba &img, unsigned x0, unsigned y0, unsigned x1, unsigned y1, uint32_t rgb) {
    for (unsigned x = x0; x < x1; ++x) img.set(x, y0, rgb), img.set(x, y1 - 1, rgb);
    for (unsigned y = y0; y < y1; ++y) img.set(x0, y, rgb), img.set(x1 - 1, y, rgb);
}

} // namespace

Rgba drawnIcon(bool folder) {
    Rgba img{kIconSize, kIconSize, std::vector<uint8_t>(kIconSize * kIconSize * 4, 0)};
    if (folder) {
        fill(img, 3, 7, 14, 11, 0xE0B040);    /* the tab */
        fill(img, 3, 10, 29, 27, 0xF0C850);
        frame(img, 3, 10, 29, 27, 0x806020);
        fill(img, 4, 13, 28, 14, 0xFFE8A0);
    } else {
        fill(img, 7, 3, 25, 29, 0xFFFFFF);
        frame(img, 7, 3, 25, 29, 0x404040);
        // Draws five lines, at rows 8, 12, 16, 20 and 24.
        for (unsigned y = 8; y < 26; y += 4) fill(img, 10, y, 22, y + 1, 0x8080A0);
    }
    return img;
}

std::optional<std::string> encodePng(const Rgba &image) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height * 4)
        return std::nullopt;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::string out;
    // libpng reports an error by jumping back to this setjmp, so a failure in any call below ends
    // in this branch, which frees both structs. The null test comes first because info may not
    // exist yet.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return std::nullopt;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * image.width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace workplace::web
