// make_icon.cpp: draws the Kivro class icon, a yellow folder with a steel
// padlock, and writes it as a pointer resource: 16 colours, 32 x 32 for any
// display and 40 x 40 for 1024 x 768.  The shapes are described once in a
// 32-unit square and measured per pixel, so both sizes come out crisp with
// a one-pixel outline.
//
//   kivro_mkicon output.ptr
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "filewrite.h"
#include "writers.h"

namespace {

// The 16-colour palette, 0x00RRGGBB.
enum Colour : uint8_t {
    kBlack = 0, kDarkBlue, kDarkGreen, kDarkCyan, kDarkRed, kDarkMagenta, kBrown, kLightGray,
    kDarkGray, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite,
};
const std::vector<uint32_t> kPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Signed distance in design units: negative inside the shape.
using Shape = std::function<double(double x, double y)>;

Shape box(double x0, double y0, double x1, double y1, double radius) {
    return [=](double x, double y) {
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
        double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

Shape circle(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape join(Shape a, Shape b) {
    return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// The shackle: a band of the given width around a vertical stroke, cut off
// below `bottom` where the body hides it.
Shape shackle(double cx, double top, double bottom, double radius, double width) {
    return [=](double x, double y) {
        double along = std::clamp(y, top + radius, bottom);
        double d = std::hypot(x - cx, y - along) - radius;
        return std::max(std::abs(d) - width / 2, y - bottom);
    };
}

struct Layer {
    Shape shape;
    Colour fill;
    bool outlined;
};

const std::vector<Layer> &layers() {
    static const std::vector<Layer> all = {
        // The folder's back with its tab, then the front flap.
        {join(box(2, 5, 13, 11, 1.5), box(2, 8, 28, 26, 1)), kBrown, true},
        {box(2, 11, 29.5, 27.5, 1), kYellow, true},
        {box(3.5, 12.4, 28, 13.4, 0), kWhite, false},
        // The padlock: shackle, body, keyhole.
        {shackle(22.5, 13, 21, 3.6, 2), kLightGray, true},
        {box(16.5, 20, 28.5, 30.5, 1.2), kLightGray, true},
        {box(17.8, 26.5, 27.2, 29.2, 0), kDarkGray, false},
        {join(circle(22.5, 24, 1.4), box(21.9, 24, 23.1, 27.6, 0)), kBlack, false},
    };
    return all;
}

res::PointerImage draw(uint16_t size, uint16_t cxDisplay, uint16_t cyDisplay) {
    res::PointerImage img;
    img.cxDisplay = cxDisplay, img.cyDisplay = cyDisplay;
    img.cx = img.cy = size;
    img.xHotspot = img.yHotspot = static_cast<int16_t>(size / 2);
    img.palette = kPalette;
    size_t rowBytes = (size + 7) / 8;
    img.andMask.assign(rowBytes * size, 0);
    img.xorMask.assign(rowBytes * size, 0);
    img.pixels.assign(size_t{size} * size, kBlack);

    double scale = size / 32.0, pixel = 1 / scale;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double x = (px + 0.5) * pixel, y = (py + 0.5) * pixel;
            bool opaque = false;
            Colour colour = kBlack;
            for (const Layer &layer : layers()) {
                double d = layer.shape(x, y);
                if (d > 0) continue;
                opaque = true;
                colour = layer.outlined && d > -pixel ? kBlack : layer.fill;
            }
            // Stored rows run bottom-up; the drawing's rows top-down.
            size_t row = size - 1 - py;
            img.pixels[row * size + px] = colour;
            if (!opaque) img.andMask[row * rowBytes + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
    }
    return img;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivro_mkicon output.ptr\n");
        return 2;
    }
    res::Pointer ptr;
    ptr.images.push_back(draw(32, 0, 0));
    ptr.images.push_back(draw(40, 1024, 768));
    auto bytes = tools::writePointer(ptr);
    if (!bytes || !tools::writeFile(argv[1], *bytes)) {
        std::fprintf(stderr, "kivro_mkicon: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
