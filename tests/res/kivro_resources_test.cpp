// kivro_resources_test.cpp: the Kivro class library's resource script as the
// build compiles it: every template, id, text, position, size, style and
// flag, the order of the controls, both menus and the icon's headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "basedos.h"
#include "kivrores.h"
#include "pmwin.h"
#include "wpobject.h"
#include "res/bytes.h"
#include "res/directory.h"
#include "res/format.h"
#include "res/templates.h"

namespace {

// Loads the compiled resource section and checks what came out of the compiler against literal
// values. The fixture splits the section into entries before each test, and a test then asks for
// one entry by type and id. The bytes take two paths: through the readers in res, whose decoded
// dialogs, menus and pointers are compared field by field, and through ByteView at fixed offsets,
// for what decoding drops. The expected values are mostly plain numbers, so a changed constant
// shows up as a difference. A file that cannot be opened reads as an empty vector, which the later
// checks have to catch.
std::vector<uint8_t> readFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KivroResources : public ::testing::Test {
protected:
    void SetUp() override {
        section_ = readFile(KIVRO_SECTION);
        auto dir = res::readDirectory(section_);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may take entries_
        // as filled.
        ASSERT_TRUE(dir) << "the compiled section is not well formed";
        entries_ = *dir;
    }
    // Returns the first entry that matches both keys. The span is a view of bytes the fixture
    // holds, so it must not outlive the running test.
    std::span<const uint8_t> resource(uint32_t type, uint32_t id) const {
        for (const auto &e : entries_)
            if (e.type == type && e.id == id) return e.bytes;
        // ASSERT macros need a void function, so a missing entry is recorded as a non-fatal
        // failure and the caller goes on with an empty span.
        ADD_FAILURE() << "no resource " << type << ":" << id;
        return {};
    }

    std::vector<uint8_t> section_;
    std::vector<res::ResourceEntry> entries_;
};

// One expected control, filled by position: {kStatic, "Password", 7, 28, 60, 8, style, 102} is a
// text at x 7, y 28, 60 wide and 8 high, with id 102.
struct Control {
    uint32_t windowClass;
    const char *text;
    int16_t x, y, cx, cy;
    uint32_t style;
    uint16_t id;
};

void expectControls(const res::DialogItem &frame, const std::vector<Control> &want) {
    // Must come first, because the loop indexes children by the length of want. A failure here
    // leaves this function but not the test that called it.
    ASSERT_EQ(frame.children.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const res::DialogItem &got = frame.children[i];
        const Control &w = want[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + w.text + "\"");
        EXPECT_EQ(got.windowClass, w.windowClass);
        // These controls name their class by number, so the class name has to stay empty.
        EXPECT_EQ(got.className, "");
        EXPECT_EQ(got.text, w.text);
        EXPECT_EQ(got.x, w.x);
        EXPECT_EQ(got.y, w.y);
        EXPECT_EQ(got.cx, w.cx);
        EXPECT_EQ(got.cy, w.cy);
        EXPECT_EQ(got.style, w.style);
        EXPECT_EQ(got.id, w.id);
        EXPECT_TRUE(got.controlData.empty());
        EXPECT_TRUE(got.children.empty());
    }
}

// What the decoded form does not show: no focus item, no presentation
// parameters, no control data but the frame's.
void expectBareTemplate(std::span<const uint8_t> bytes, size_t items) {
    // Works on the raw template; the offsets below count from its first byte, where the template's
    // own length is stored.
    res::ByteView v(bytes);
    EXPECT_EQ(*v.u16(0), bytes.size());
    EXPECT_EQ(*v.u16(2), 0);
    EXPECT_EQ(*v.u16(4), 850);
    EXPECT_EQ(*v.u16(10), res::format::kNoFocus);
    EXPECT_EQ(*v.u16(12), 0);
    // The word at 6 gives the offset of the first item. The items follow one another at a fixed
    // size, so item i is found by multiplication.
    size_t first = *v.u16(6);
    // Here items counts the frame as item 0 besides its controls.
    for (size_t i = 0; i < items; ++i) {
        size_t at = first + i * res::format::kDialogItemSize;
        EXPECT_EQ(*v.u16(at + 26), res::format::kNoOffset) << "item " << i;
        // The frame is left out because it does carry control data, which
        // FrameControlDataNamesTheFrame looks at.
        if (i > 0) {
            EXPECT_EQ(*v.u16(at + 28), res::format::kNoOffset) << "item " << i;
        }
    }
}

// The numbers by which a template names the window system's own classes; the frames below are
// class 1.
constexpr uint32_t kStatic = 5, kButton = 3, kEntry = 6;

TEST_F(KivroResources, HoldsExactlyTheLibrarysResources) {
    // Sets make the order of entries in the section irrelevant, while a missing entry and an extra
    // one both fail.
    std::set<std::pair<uint32_t, uint32_t>> got;
    for (const auto &e : entries_) got.insert({e.type, e.id});
    // Ids are given as numbers rather than header names, so renumbering the header cannot move
    // both sides of the comparison together.
    std::set<std::pair<uint32_t, uint32_t>> want = {
        {RT_POINTER, 300}, {RT_MENU, 25857}, {RT_MENU, 25858}, {RT_DIALOG, 100}, {RT_DIALOG, 200}};
    EXPECT_EQ(got, want);
    // The header's ids as the code sees them.
    EXPECT_EQ(IDM_LOCKMENU, WPMENUID_USER + 1);
    EXPECT_EQ(IDM_UNLOCKMENU, WPMENUID_USER + 2);
    EXPECT_EQ(IDM_LOCK, WPMENUID_USER + 3);
    EXPECT_EQ(IDM_UNLOCK, WPMENUID_USER + 4);
}

TEST_F(KivroResources, PasswordPrompt) {
    auto bytes = resource(RT_DIALOG, IDD_PASSWORD);
    auto dlg = res::readDialog(bytes);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->codepage, 850);
    EXPECT_EQ(dlg->frameCreateFlags, FCF_TITLEBAR);
    const res::DialogItem &f = dlg->frame;
    EXPECT_EQ(f.windowClass, 1u);
    EXPECT_EQ(f.text, "Folder access");
    EXPECT_EQ(f.id, 100);
    EXPECT_EQ(std::vector<int16_t>({f.x, f.y, f.cx, f.cy}), std::vector<int16_t>({65, 61, 212, 57}));
    EXPECT_EQ(f.style, 0x940006C0u);
    expectControls(f, {
        {kStatic, "Password is hidden.", 6, 43, 204, 8, 0x80010001u, 101},
        {kStatic, "Password", 7, 28, 60, 8, 0x80010001u, 102},
        {kEntry, "", 78, 28, 96, 8, 0x8003008Cu, 103},
        {kButton, "OK", 11, 6, 88, 14, 0x80020400u, 1},
        {kButton, "Cancel", 113, 6, 88, 14, 0x80020000u, 2},
    });
    // Six items: the frame and its five controls.
    expectBareTemplate(bytes, 6);
}

TEST_F(KivroResources, AccessPage) {
    auto bytes = resource(RT_DIALOG, IDD_ACCESSPAGE);
    auto dlg = res::readDialog(bytes);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->codepage, 850);
    EXPECT_EQ(dlg->frameCreateFlags, 0u);
    const res::DialogItem &f = dlg->frame;
    EXPECT_EQ(f.windowClass, 1u);
    EXPECT_EQ(f.text, "Change password");
    EXPECT_EQ(f.id, 200);
    EXPECT_EQ(std::vector<int16_t>({f.x, f.y, f.cx, f.cy}), std::vector<int16_t>({0, 0, 170, 157}));
    EXPECT_EQ(f.style, 0x14000000u);
    // Rows stand in template order, not id order: 206 and 207 come before 205. Coordinates start
    // at the bottom left, so Apply at y 7 is at the foot of the page and the text at y 127 near
    // its top.
    expectControls(f, {
        {kStatic, "All passwords are hidden", 10, 127, 135, 8, 0x80010201u, 201},
        {kStatic, "New password:", 2, 100, 67, 8, 0x80010201u, 203},
        {kStatic, "Verification:", 6, 80, 63, 8, 0x80010201u, 204},
        {kEntry, "", 76, 100, 88, 8, 0x8002008Cu, 206},
        {kEntry, "", 76, 80, 88, 8, 0x8002008Cu, 207},
        {kButton, "Use DESKTOP password", 14, 58, 130, 10, 0x80020002u, 205},
        {kButton, "Always locked", 14, 49, 130, 10, 0x80020002u, 209},
        {kButton, "Apply", 37, 7, 99, 14, 0x80020400u, 1},
    });
    // Nine items: the frame and its eight controls.
    expectBareTemplate(bytes, 9);
}

TEST_F(KivroResources, FrameControlDataNamesTheFrame) {
    for (uint16_t id : {IDD_PASSWORD, IDD_ACCESSPAGE}) {
        auto dlg = res::readDialog(resource(RT_DIALOG, id));
        ASSERT_TRUE(dlg);
        res::ByteView ctl(dlg->frame.controlData);
        // The ten bytes are a length word, the create flags as a double word at 2, a zero word at
        // 6 and the resource id at 8. The size is asserted before those offsets are read.
        ASSERT_EQ(ctl.size(), 10u);
        EXPECT_EQ(*ctl.u16(0), 10);
        EXPECT_EQ(*ctl.u32(2), dlg->frameCreateFlags);
        EXPECT_EQ(*ctl.u16(6), 0);
        EXPECT_EQ(*ctl.u16(8), id);
    }
}

TEST_F(KivroResources, Menus) {
    struct Want {
        uint16_t menu, item;
        const char *text;
    };
    for (const Want &w : {Want{IDM_LOCKMENU, IDM_LOCK, "~Lock access"},
                          Want{IDM_UNLOCKMENU, IDM_UNLOCK, "~Unlock access"}}) {
        auto menu = res::readMenu(resource(RT_MENU, w.menu));
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->codepage, 850);
        res::MenuTemplate want;
        // The fields are style, attribute, id, text and subitems. As the whole template is
        // compared, a second item in the menu would fail too.
        want.items.push_back({MIS_TEXT, 0, w.item, w.text, {}});
        EXPECT_EQ(*menu, want) << w.text;
    }
}

TEST_F(KivroResources, IconIsTheTwoImageBitmapArray) {
    auto bytes = resource(RT_POINTER, ID_KIVROICON);
    // The last bitmap ends the file: the 40 pixel image has rows of 20 bytes at 4 bits a pixel, so
    // 1648 + 40 * 20 = 2448.
    EXPECT_EQ(bytes.size(), 2448u);
    std::vector<uint8_t> file = readFile(KIVRO_ICON);
    // With both end iterators given, std::equal also compares the lengths.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin(), file.end()))
        << "the compiler changed the pointer file";

    // Array header, mask header and colour header of each image.
    struct Image {
        // Offsets count from the start of the resource; next leads to the following array header,
        // and 0 ends the chain.
        uint32_t at, next;
        uint16_t cxDisplay, cyDisplay, size, hotspot;
        uint32_t maskBits, colourBits;
    };
    res::ByteView v(bytes);
    // The offsets fit together: two header groups of 120 bytes put the first mask at 240, its 64
    // rows of 4 bytes end at 496, and 32 rows of 16 colour bytes end at 1008, where the second
    // mask starts.
    for (const Image &img : {Image{0, 120, 0, 0, 32, 16, 240, 496},
                             Image{120, 0, 1024, 768, 40, 20, 1008, 1648}}) {
        SCOPED_TRACE("image of " + std::to_string(img.size));
        EXPECT_EQ(*v.u16(img.at), 0x4142);  // "BA"
        EXPECT_EQ(*v.u32(img.at + 2), 40u);
        EXPECT_EQ(*v.u32(img.at + 6), img.next);
        EXPECT_EQ(*v.u16(img.at + 10), img.cxDisplay);
        EXPECT_EQ(*v.u16(img.at + 12), img.cyDisplay);
        struct Header {
            uint32_t at;
            uint16_t cy, bits;
            uint32_t offBits;
        };
        // The mask is twice the image height because it stacks two masks. Its header follows the
        // 14 byte array header; the colour header comes 32 bytes later, after 26 header bytes and
        // two palette entries of 3 bytes.
        for (const Header &h : {Header{img.at + 14, uint16_t(img.size * 2), 1, img.maskBits},
                                Header{img.at + 46, img.size, 4, img.colourBits}}) {
            EXPECT_EQ(*v.u16(h.at), 0x4943);  // "CI"
            EXPECT_EQ(*v.u32(h.at + 2), 26u);
            EXPECT_EQ(*v.u16(h.at + 6), img.hotspot);
            EXPECT_EQ(*v.u16(h.at + 8), img.hotspot);
            EXPECT_EQ(*v.u32(h.at + 10), h.offBits);
            EXPECT_EQ(*v.u32(h.at + 14), 12u);
            EXPECT_EQ(*v.u16(h.at + 18), img.size);
            EXPECT_EQ(*v.u16(h.at + 20), h.cy);
            EXPECT_EQ(*v.u16(h.at + 22), 1);
            EXPECT_EQ(*v.u16(h.at + 24), h.bits);
        }
    }

    // The mask's lower half, stored first, is the XOR mask: nothing of this
    // icon inverts the screen.  Its upper half, the AND mask, marks the
    // transparent pixels around the folder.
    for (auto [offBits, size] : {std::pair{240u, 32u}, std::pair{1008u, 40u}}) {
        // Bitmap rows are padded to 4 bytes: a width of 32 gives 4 * 32 = 128 bytes a half, a
        // width of 40 gives 8 * 40 = 320.
        size_t half = (size + 31) / 32 * 4 * size;
        auto xorHalf = bytes.subspan(offBits, half), andHalf = bytes.subspan(offBits + half, half);
        EXPECT_TRUE(std::all_of(xorHalf.begin(), xorHalf.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(andHalf[0] & 0x80, 0x80) << "bottom-left pixel of the " << size << " image";
    }

    auto ptr = res::readPointer(bytes);
    ASSERT_TRUE(ptr);
    ASSERT_EQ(ptr->images.size(), 2u);
    for (const auto &img : ptr->images) {
        EXPECT_EQ(img.palette.size(), 16u);
        // Transparent corners, an opaque middle, and more than a few colours.
        auto transparent = [&](int x, int y) {
            // The decoded mask has rows padded to whole bytes only, 5 for a width of 40, unlike
            // the file's 8. The leftmost pixel is the top bit: x 39 is bit 0 of byte 4.
            return (img.andMask[y * ((img.cx + 7) / 8) + x / 8] >> (7 - x % 8) & 1) != 0;
        };
        EXPECT_TRUE(transparent(0, 0));
        EXPECT_TRUE(transparent(img.cx - 1, 0));
        EXPECT_TRUE(transparent(img.cx - 1, img.cy - 1));
        EXPECT_FALSE(transparent(img.cx / 2, img.cy / 2));
        std::set<uint8_t> colours(img.pixels.begin(), img.pixels.end());
        EXPECT_GE(colours.size(), 5u);
    }
}

}  // namespace
