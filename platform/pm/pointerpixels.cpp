// pointerpixels.cpp: a loaded pointer decoded for a front end to draw
// (frontend.h): the 32 x 32 image for an ordinary display, its colours
// from the palette, its masks as transparency.
#include "pm/frontend.h"
#include "pm/pointer.h"

#include <cstdint>

namespace pm {
namespace {

constexpr unsigned kIconSize = 32;

bool bitAt(const std::vector<uint8_t> &mask, unsigned width, unsigned x, unsigned row) {
    size_t stride = (width + 7) / 8;
    size_t at = row * stride + x / 8;
    return at < mask.size() && (mask[at] & (0x80u >> (x % 8))) != 0;
}

const res::PointerImage *ordinaryImage(const res::Pointer &pointer) {
    const res::PointerImage *any = nullptr;
    for (const auto &image : pointer.images) {
        if (image.cx != kIconSize || image.cy != kIconSize) continue;
        if (image.cxDisplay == 0 || image.cxDisplay == 1024 || image.cxDisplay == 640) return &image;
        if (any == nullptr) any = &image;
    }
    return any;
}

}  // namespace

std::optional<PointerPixels> pointerPixels(HPOINTER hptr) {
    std::optional<res::Pointer> pointer = pointerImages(hptr);
    if (!pointer) return std::nullopt;
    const res::PointerImage *image = ordinaryImage(*pointer);
    if (image == nullptr) return std::nullopt;
    const unsigned w = image->cx, h = image->cy;
    if (image->pixels.size() < static_cast<size_t>(w) * h) return std::nullopt;
    PointerPixels out{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 4, 0)};
    for (unsigned y = 0; y < h; ++y) {
        unsigned row = h - 1 - y;   /* the resource's rows run bottom-up */
        for (unsigned x = 0; x < w; ++x) {
            bool keep = bitAt(image->andMask, w, x, row);
            bool invert = bitAt(image->xorMask, w, x, row);
            if (keep && !invert) continue;                 /* clear */
            if (keep) {                                    /* inverts the screen: shown dark */
                out.set(x, y, 0x000000, 128);
                continue;
            }
            uint8_t index = image->pixels[static_cast<size_t>(row) * w + x];
            uint32_t rgb = index < image->palette.size() ? image->palette[index] : 0;
            out.set(x, y, rgb);
        }
    }
    return out;
}

}  // namespace pm
