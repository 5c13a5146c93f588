/*
** pagetemplates.cpp: the dialog templates of the shell's own Settings
** pages, built in memory, and the template source that serves them under
** the shell's module handle in front of the window system's own source.
** The pages are laid out like a class library's: no frame controls, shown
** by the notebook, controls in creation and tab order.
*/
#include <cstring>

#include "pmwin.h"
#include "ui.h"

namespace wps {

// Packs an ENTRYFDATA into the raw bytes a template item carries as its control data. The first
// member is the structure's own size, the second the text limit, and the two zeros leave the
// selection empty at the start. The vector owns its copy, so nothing points back at the local
// structure.
std::vector<uint8_t> entryFieldData(USHORT limit) {
    ENTRYFDATA data{sizeof(ENTRYFDATA), limit, 0, 0};
    std::vector<uint8_t> bytes(sizeof data);
    std::memcpy(bytes.data(), &data, sizeof data);
    return bytes;
}

// Keeps a dialog's creation parameter for its whole life: WM_INITDLG brings it in mp2, it goes
// into the QWL_USER window word, and later messages read it back from there. A message that
// arrives before WM_INITDLG finds the word not yet set here. Only the pointer is kept, so what it
// points to must outlive the dialog.
void *dialogRequest(HWND hwnd, ULONG msg, MPARAM mp2) {
    if (msg == WM_INITDLG) WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
    return WinQueryWindowPtr(hwnd, QWL_USER);
}

namespace {

// The window system's predefined classes go into a template by number, not by name.
constexpr uint32_t kFrameClass = 1, kButtonClass = 3, kStaticClass = 5, kEntryClass = 6;
// WS_VISIBLE is left out because the notebook shows the page; lockupDialog, which has no notebook,
// sets it itself.
constexpr uint32_t kPageStyle = WS_CLIPSIBLINGS | WS_SAVEBITS;
constexpr uint32_t kLabelStyle = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_TOP;

res::DialogItem item(uint32_t cls, std::string text, uint32_t style, int16_t x, int16_t y,
                     int16_t cx, int16_t cy, uint16_t id) {
    return res::dialogItem(cls, std::move(text), style, x, y, cx, cy, id);
}

/* The title in an entry field, stored by "Apply". */
res::DialogTemplate generalPage() {
    res::DialogTemplate t;
    // Positions are in dialog units from the bottom left corner, so the label at y 125 stands
    // above the field at 110, and the button at 7 is lowest.
    t.frame = item(kFrameClass, "General", kPageStyle, 0, 0, 170, 157, kGeneralPageDlg);
    res::DialogItem field = item(kEntryClass, "", WS_VISIBLE | WS_TABSTOP | ES_LEFT |
                                 ES_AUTOSCROLL | ES_MARGIN, 10, 110, 150, 8, kTitleFieldId);
    field.controlData = entryFieldData(kTitleFieldLimit);
    // dataFilePage inserts at index 2 of this list, so the label and field must stay first and
    // second.
    t.frame.children = {
        item(kStaticClass, "Title:", kLabelStyle, 10, 125, 150, 8, kTitleLabelId),
        std::move(field),
        item(kButtonClass, "Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 37, 7,
             99, 14, DID_OK),
    };
    return t;
}

/* A data file's: the title as on every General page, and what it holds. */
res::DialogTemplate dataFilePage() {
    res::DialogTemplate t = generalPage();
    t.frame.id = kDataFilePageDlg;
    // The three lines go in between the title field and "Apply", which stays last in the order.
    // They fill y 66 to 98, clear of the field at 110 and of the button, whose top is at 21. Their
    // texts start empty, and the ids are the way to reach them.
    t.frame.children.insert(t.frame.children.begin() + 2,
                            {item(kStaticClass, "", kLabelStyle, 10, 90, 150, 8, kFileSizeId),
                             item(kStaticClass, "", kLabelStyle, 10, 78, 150, 8, kFileTypeId),
                             item(kStaticClass, "", kLabelStyle, 10, 66, 150, 8, kFileChangedId)});
    return t;
}

/* What a folder's views show. */
res::DialogTemplate viewPage() {
    res::DialogTemplate t;
    t.frame = item(kFrameClass, "View", kPageStyle, 0, 0, 170, 157, kViewPageDlg);
    t.frame.children = {
        item(kStaticClass, "Icon view: the contents by title.", kLabelStyle, 10, 125, 150, 8, 20),
        item(kStaticClass, "Tree view: the contents by title.", kLabelStyle, 10, 110, 150, 8, 21),
        item(kStaticClass, "Details view: titles and handles.", kLabelStyle, 10, 95, 150, 8, 22),
    };
    return t;
}

// A password field whose typed text is masked. The lock-up page and the lock-up dialog both use
// it, so a password that fits when it is set also fits when it is asked for.
res::DialogItem maskedField(int16_t x, int16_t y, uint16_t id) {
    res::DialogItem field = item(kEntryClass, "", WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOSCROLL |
                                 ES_MARGIN | ES_UNREADABLE, x, y, 88, 8, id);
    field.controlData = entryFieldData(kLockupFieldLimit);
    return field;
}

/* The desktop's lock-up password, typed twice after the current one, and
** the minutes without input until the desktop locks itself. */
res::DialogTemplate lockupPage() {
    // Like kLabelStyle but right-aligned: the captions, 70 wide from x 2, end at 72, just short of
    // the fields at 76.
    constexpr uint32_t kRight = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_RIGHT | DT_TOP;
    res::DialogTemplate t;
    t.frame = item(kFrameClass, "Lockup", kPageStyle, 0, 0, 170, 157, kLockupPageDlg);
    res::DialogItem minutes = item(kEntryClass, "", WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_MARGIN, 76, 50,
                                   24, 8, kLockupMinutesId);
    // Four characters, so 9999 is the largest number that fits.
    minutes.controlData = entryFieldData(4);
    t.frame.children = {
        item(kStaticClass, "All passwords are hidden", kRight, 10, 135, 150, 8, 40),
        item(kStaticClass, "Current password:", kRight, 2, 115, 70, 8, 41),
        maskedField(76, 115, kLockupCurrentId),
        item(kStaticClass, "New password:", kRight, 2, 100, 70, 8, 42),
        maskedField(76, 100, kLockupNewId),
        item(kStaticClass, "Verification:", kRight, 2, 85, 70, 8, 43),
        maskedField(76, 85, kLockupVerifyId),
        item(kStaticClass, "Lock up after:", kRight, 2, 50, 70, 8, 44),
        std::move(minutes),
        item(kStaticClass, "minutes (0: never)", kLabelStyle, 104, 50, 66, 8, 45),
        item(kButtonClass, "Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 37, 7, 99, 14, DID_OK),
    };
    return t;
}

/* The lock-up: system-modal, a title bar only, until the password is typed. */
res::DialogTemplate lockupDialog() {
    res::DialogTemplate t;
    t.frame = item(kFrameClass, "Desktop locked", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_SYSMODAL |
                   FS_DLGBORDER, 65, 61, 212, 57, kLockupDlg);
    // With a title bar and nothing else, the frame has no system menu to close it from.
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame.children = {
        item(kStaticClass, "Type the lock-up password.", kLabelStyle, 6, 43, 204, 8, 46),
        item(kStaticClass, "Password", kLabelStyle, 7, 28, 60, 8, 47),
        maskedField(78, 28, kLockupPasswordId),
        item(kButtonClass, "OK", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 62, 6, 88, 14, DID_OK),
    };
    // Index 2 is the password field, widened here from maskedField's 88; a change to the order
    // above must change this index too.
    t.frame.children[2].cx = 96;
    return t;
}

/* The data file's icon: a page with its corner turned and lines of text,
** 32 x 32 in four colours, clear around it. */
res::Pointer dataFileIcon() {
    constexpr uint16_t kSize = 32, kRowBytes = kSize / 8;
    // These are indexes into image.palette below, so both must keep the same order.
    enum : uint8_t { kInk = 0, kPaper = 1, kLine = 2, kFold = 3 };
    res::PointerImage image;
    image.cx = image.cy = kSize;
    image.palette = {0x303040, 0xFFFFF4, 0x4070C0, 0xC8C8D8};
    // AND bits of 1 with XOR bits of 0 leave the screen unchanged, so the whole square starts
    // clear and the loop makes single pixels opaque.
    image.andMask.assign(kRowBytes * kSize, 0xFF);
    image.xorMask.assign(kRowBytes * kSize, 0x00);
    image.pixels.assign(kSize * kSize, kPaper);
    for (int y = 0; y < kSize; ++y) {      /* y from the top; rows are stored bottom-up */
        int row = kSize - 1 - y;
        for (int x = 0; x < kSize; ++x) {
            // The page covers x 6 to 25 and y 2 to 29; pixels outside keep their clear mask.
            if (x < 6 || x > 25 || y < 2 || y > 29) continue;
            int corner = (x - 19) + (8 - y);    /* > 0: cut away by the fold */
            if (x >= 19 && y <= 8 && corner > 0) continue;
            // The text lines fall on y 12, 15, 18, 21 and 24, from x 9 to 22; the last one stops
            // at 17, like the end of a paragraph.
            uint8_t colour = kPaper;
            if (x == 6 || x == 25 || y == 2 || y == 29 || (x >= 19 && y <= 8 && corner == 0)) colour = kInk;
            else if (x >= 19 && y <= 8 && (x == 19 || y == 8)) colour = kInk;
            else if (x >= 19 && y <= 8) colour = kFold;
            else if (x >= 9 && x <= 22 && y >= 12 && y <= 26 && y % 3 == 0 && !(y == 24 && x > 17)) colour = kLine;
            image.pixels[row * kSize + x] = colour;
            // One mask bit per pixel, the leftmost in the high bit. For x 10, y 2 the row is 29,
            // the byte 29 * 4 + 1 = 117, and 0x80 >> 2 = 0x20 is the bit cleared.
            image.andMask[row * kRowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        }
    }
    res::Pointer pointer;
    pointer.images.push_back(std::move(image));
    return pointer;
}

// Chooses by module handle alone: a request under kShellModule is answered from own_ even when the
// id is not there, and never falls through to below_. Other modules go to below_ unchanged.
class ShellTemplates final : public pm::TemplateSource {
public:
    // The templates are built once, here; later requests only look them up.
    explicit ShellTemplates(std::shared_ptr<pm::TemplateSource> below) : below_(std::move(below)) {
        own_.add(kShellModule, kGeneralPageDlg, generalPage());
        own_.add(kShellModule, kViewPageDlg, viewPage());
        own_.add(kShellModule, kDataFilePageDlg, dataFilePage());
        own_.add(kShellModule, kDataFileIconId, dataFileIcon());
        own_.add(kShellModule, kLockupPageDlg, lockupPage());
        own_.add(kShellModule, kLockupDlg, lockupDialog());
        addShellDialogs(own_);
    }
    std::optional<res::DialogTemplate> dialog(HMODULE hmod, ULONG id) override {
        if (hmod == kShellModule) return own_.dialog(hmod, id);
        return below_ ? below_->dialog(hmod, id) : std::nullopt;
    }
    std::optional<res::MenuTemplate> menu(HMODULE hmod, ULONG id) override {
        if (hmod == kShellModule) return own_.menu(hmod, id);
        return below_ ? below_->menu(hmod, id) : std::nullopt;
    }
    std::optional<res::Pointer> pointer(HMODULE hmod, ULONG id) override {
        if (hmod == kShellModule) return own_.pointer(hmod, id);
        return below_ ? below_->pointer(hmod, id) : std::nullopt;
    }

private:
    // May be null; requests for other modules then find nothing.
    std::shared_ptr<pm::TemplateSource> below_;
    pm::TemplateTable                   own_;
};

} // namespace

std::shared_ptr<pm::TemplateSource> makeShellTemplates(std::shared_ptr<pm::TemplateSource> below) {
    return std::make_shared<ShellTemplates>(std::move(below));
}

} // namespace wps
