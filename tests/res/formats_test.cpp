// formats_test.cpp: the compiled forms between their writers and readers:
// what is written reads back the same, and damaged bytes (every truncation,
// offsets pointing outside) are refused instead of read out of bounds.
#include <gtest/gtest.h>

#include "res/bytes.h"
#include "res/directory.h"
#include "res/format.h"
#include "res/templates.h"
#include "writers.h"

namespace {

// Builds a sample dialog, menu and pointer, turns them into bytes with the writers and hands the
// bytes to the readers. The same samples serve the round trip, the cuts at each length, the
// damaged fields and, slightly spoiled, the refusals by the writers. The damage table addresses
// fields by fixed offsets into the written samples, so changing a text, an item or an image size
// here can move its targets.
res::DialogTemplate sampleDialog() {
    res::DialogTemplate t;
    t.codepage = 437;
    t.frameCreateFlags = 0x0203;
    t.frame.windowClass = 1;
    t.frame.text = "Frame";
    t.frame.style = 0x80000000u;
    t.frame.id = 9;
    t.frame.x = -3, t.frame.y = 4, t.frame.cx = 300, t.frame.cy = 200;
    t.frame.controlData = {10, 0, 3, 2, 0, 0, 0, 0, 9, 0};
    res::DialogItem a;
    a.windowClass = 6, a.text = "", a.id = 1, a.style = 0x8002008Cu;
    a.controlData = {4, 0, 0xAB, 0xCD};
    res::DialogItem b;
    b.className = "Custom", b.text = "B", b.id = 2;
    res::DialogItem c;
    c.windowClass = 5, c.text = "C", c.id = 3;
    // The lists take copies, so c must be complete before b receives it, and b before the frame
    // does.
    b.children = {c};
    t.frame.children = {a, b};
    return t;
}

res::MenuTemplate sampleMenu() {
    res::MenuTemplate m;
    // The second item has a submenu, and its style 0x0011 carries the bit 0x0010 that the plain
    // style 1 lacks; the writer refuses subitems without it.
    m.items = {{1, 0, 10, "~A", {}},
               {0x0011, 0x4000, 11, "~B", {{1, 0x2000, 12, "C", {}}, {0x0004, 0, 0, "", {}}}},
               {1, 0, 13, "D", {}}};
    return m;
}

res::Pointer samplePointer() {
    res::Pointer p;
    // Neither width is a multiple of 8, so the mask rows end in padding bits: 5 pixels take 1 byte
    // and 33 take 5. The height is one more than the width, so that swapping them would show.
    for (uint16_t size : {5, 33}) {
        res::PointerImage img;
        img.cxDisplay = size == 33 ? 640 : 0;
        img.cyDisplay = size == 33 ? 480 : 0;
        img.cx = size, img.cy = static_cast<uint16_t>(size + 1);
        img.xHotspot = 2, img.yHotspot = -1;
        size_t row = (size + 7) / 8;
        // In the last byte of a row only the top size % 8 bits belong to the image: 0xF8 for width
        // 5, 0x80 for width 33. Leaving other bits set would make the round trip differ.
        for (size_t i = 0; i < row * img.cy; ++i) {
            // Only bits inside the image: padding bits do not survive.
            uint8_t valid = static_cast<uint8_t>(i % row == row - 1 && size % 8 ? 0xFF << (8 - size % 8) : 0xFF);
            img.andMask.push_back(static_cast<uint8_t>(0x5A + i) & valid);
            img.xorMask.push_back(static_cast<uint8_t>(0xC3 ^ i) & valid);
        }
        // One byte per pixel, holding a palette index from 0 to 15 to match the 16 colours below.
        for (size_t i = 0; i < size_t{img.cx} * img.cy; ++i) img.pixels.push_back(static_cast<uint8_t>(i % 16));
        for (uint32_t c = 0; c < 16; ++c) img.palette.push_back(c * 0x0F0E0D);
        p.images.push_back(img);
    }
    return p;
}

TEST(Formats, WritersAndReadersAgree) {
    auto dialog = tools::writeDialog(sampleDialog());
    ASSERT_TRUE(dialog);
    // The reader returns an optional, so this comparison also fails when nothing could be read.
    EXPECT_EQ(res::readDialog(*dialog), sampleDialog());

    auto menu = tools::writeMenu(sampleMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(res::readMenu(*menu), sampleMenu());

    auto pointer = tools::writePointer(samplePointer());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(res::readPointer(*pointer), samplePointer());
}

// Every template states its own size, so a template cut short is refused,
// whatever the cut.
TEST(Formats, TruncatedBytesAreRefused) {
    struct Form {
        const char *name;
        std::vector<uint8_t> bytes;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        bool (*reads)(std::span<const uint8_t>);
    };
    const Form forms[] = {
        {"dialog", *tools::writeDialog(sampleDialog()), [](auto b) { return res::readDialog(b).has_value(); }},
        {"menu", *tools::writeMenu(sampleMenu()), [](auto b) { return res::readMenu(b).has_value(); }},
        {"pointer", *tools::writePointer(samplePointer()), [](auto b) { return res::readPointer(b).has_value(); }},
        {"directory", tools::writeDirectory({{4, 1, {1, 2, 3}}, {3, 7, {4, 5}}}),
         [](auto b) { return res::readDirectory(b).has_value(); }},
        {"module", tools::writeModuleInfo({"m", "Module", {{1, false, "F"}, {2, true, "D"}}}),
         [](auto b) { return res::readModuleInfo(b).has_value(); }},
    };
    for (const Form &f : forms) {
        // The whole form has to be readable first, or the refusals below would prove nothing.
        ASSERT_TRUE(f.reads(f.bytes)) << f.name;
        for (size_t n = 0; n < f.bytes.size(); ++n)
            EXPECT_FALSE(f.reads(std::span(f.bytes).first(n))) << f.name << " cut to " << n;
    }
}

// Damage a field and the reader must refuse it (or at worst read within
// the bytes, which the sanitizer builds check).
TEST(Formats, OffsetsOutsideTheBytesAreRefused) {
    struct Damage {
        const char *what;
        std::vector<uint8_t> bytes;
        size_t at;
        uint16_t value;
        bool (*reads)(std::span<const uint8_t>);
    };
    auto dialog = *tools::writeDialog(sampleDialog());
    auto menu = *tools::writeMenu(sampleMenu());
    auto pointer = *tools::writePointer(samplePointer());
    auto dir = tools::writeDirectory({{4, 1, {1, 2, 3}}});
    auto readsDialog = [](std::span<const uint8_t> b) { return res::readDialog(b).has_value(); };
    auto readsMenu = [](std::span<const uint8_t> b) { return res::readMenu(b).has_value(); };
    auto readsPointer = [](std::span<const uint8_t> b) { return res::readPointer(b).has_value(); };
    auto readsDir = [](std::span<const uint8_t> b) { return res::readDirectory(b).has_value(); };
    // The items lie in one flat array: the frame first, then its child a at item1. Adding 30 to
    // item1 moves on one item to b, which has the class name, while item1 + 28 stays in a, which
    // has control data.
    const size_t item0 = res::format::kDialogHeaderSize, item1 = item0 + res::format::kDialogItemSize;
    // The submenu offset is a sum over the sample: 8 for the header, then twice 6 for an item and
    // 3 for its text with terminator ("~A", "~B"), giving 26, where the submenu starts.
    const Damage damages[] = {
        {"dialog item array past the end", dialog, 6, 0xFFF0, readsDialog},
        {"dialog type", dialog, 2, 1, readsDialog},
        {"more children than items", dialog, item0 + 2, 9, readsDialog},
        {"text past the end", dialog, item1 + 30 + 10, 0xFFF0, readsDialog},
        {"class name past the end", dialog, item1 + 30 + 6, 0xFFF0, readsDialog},
        {"control data past the end", dialog, item1 + 28, 0xFFF0, readsDialog},
        {"menu version", menu, 2, 1, readsMenu},
        {"more menu items than bytes", menu, 6, 40, readsMenu},
        {"submenu larger than its parent", menu, 8 + 6 + 3 + 6 + 3, 0x7FFF, readsMenu},
        {"pointer chain going back", pointer, 120 + 6, 14, readsPointer},
        {"pointer bits past the end", pointer, 14 + 10, 0xFFF0, readsPointer},
        {"pointer mask depth", pointer, 14 + 24, 4, readsPointer},
        {"resource past the end", dir, 16 + 8, 0xFFF0, readsDir},
    };
    for (const Damage &d : damages) {
        std::vector<uint8_t> bytes = d.bytes;
        // The value goes in low byte first, so 0xFFF0 is stored as F0 FF.
        bytes[d.at] = static_cast<uint8_t>(d.value);
        bytes[d.at + 1] = static_cast<uint8_t>(d.value >> 8);
        EXPECT_FALSE(d.reads(bytes)) << d.what;
    }
}

TEST(Formats, DirectoryIsSortedAndAligned) {
    // Given out of order, the entries must come back by type and then id: 1/300, 4/100, 4/200.
    // Their lengths of 1, 5 and 2 bytes force padding, as none is a multiple of 4.
    auto bytes = tools::writeDirectory({{4, 200, {1}}, {1, 300, {2, 3, 4, 5, 6}}, {4, 100, {7, 8}}});
    auto dir = res::readDirectory(bytes);
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir->size(), 3u);
    EXPECT_EQ((*dir)[0].type, 1u);
    EXPECT_EQ((*dir)[1].id, 100u);
    EXPECT_EQ((*dir)[2].id, 200u);
    // The entries point into the written bytes rather than owning copies, so that vector must
    // outlive the directory.
    for (const auto &e : *dir) EXPECT_EQ((e.bytes.data() - bytes.data()) % 4, 0) << e.id;
    EXPECT_EQ(std::vector<uint8_t>((*dir)[1].bytes.begin(), (*dir)[1].bytes.end()), std::vector<uint8_t>({7, 8}));
}

TEST(Formats, WritersRefuseWhatCannotBeRead) {
    res::DialogTemplate big = sampleDialog();
    // A length of 70000 does not fit a 16-bit field, which ends at 65535.
    big.frame.text.assign(70000, 'x');
    EXPECT_FALSE(tools::writeDialog(big));

    res::MenuTemplate orphan;
    orphan.items = {{1, 0, 1, "x", {{1, 0, 2, "y", {}}}}};  // items under an item without MIS_SUBMENU
    EXPECT_FALSE(tools::writeMenu(orphan));

    res::Pointer ptr = samplePointer();
    // Leaves 29 pixels for an image of 5 by 6, which needs 30.
    ptr.images[0].pixels.pop_back();
    EXPECT_FALSE(tools::writePointer(ptr));
    ptr = samplePointer();
    ptr.images[0].pixels[0] = 16;  // beyond the palette
    EXPECT_FALSE(tools::writePointer(ptr));
    // A pointer without any image is refused too.
    EXPECT_FALSE(tools::writePointer({}));
}

}  // namespace
