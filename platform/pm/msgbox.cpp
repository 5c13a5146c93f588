// msgbox.cpp: message boxes.  A box is a modal frame of its own, laid out
// from its text and buttons (msglayout.h), centred on the desktop and
// raised above every window open as it opens.  Its keys: Enter and Space
// press the focused button (the default one to begin with); Tab, Shift+Tab
// and the arrows move between the buttons; a button's mnemonic letter
// presses it; Escape, closing the box and the end of input give the
// cancel answer (OK for a box of OK alone, Cancel, No).  Any other key
// sounds the alarm and is otherwise ignored, as do the moving keys in a
// box of one button.
#include "pm/cptext.h"
#include "pm/modal.h"
#include "pm/msglayout.h"
#include "pm/window.h"
#include "pmwin.h"

#include <cctype>

namespace pm::detail {
namespace {

std::vector<HWND> buttonsOf(HWND box) {
    std::vector<HWND> out;
    Window *b = find(box);
    if (!b) return out;
    for (HWND c : b->children)
        if (Window *w = find(c); w && w->cls == WinClass::Button) out.push_back(c);
    return out;
}

HWND defaultOf(HWND box) {
    for (HWND h : buttonsOf(box))
        if (Window *w = find(h); w && (w->style & BS_DEFAULT)) return h;
    return NULLHANDLE;
}

enum class BoxKey { Alarm, Taken, Cancel, Press };

// What a key the buttons did not take does to the box.
BoxKey boxKey(HWND box, USHORT fs, USHORT ch, USHORT vk, HWND &press) {
    Guard g(tableMutex());
    std::vector<HWND> buttons = buttonsOf(box);
    Window *b = find(box);
    if (!b || buttons.empty()) return BoxKey::Alarm;
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_ESC: return BoxKey::Cancel;
        case VK_NEWLINE:
        case VK_ENTER:
            press = b->lastFocus != NULLHANDLE && find(b->lastFocus) ? b->lastFocus : defaultOf(box);
            return press ? BoxKey::Press : BoxKey::Alarm;
        case VK_TAB:
        case VK_BACKTAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (buttons.size() < 2) return BoxKey::Alarm;
            bool back = vk == VK_BACKTAB || vk == VK_LEFT || vk == VK_UP || (fs & KC_SHIFT);
            auto at = std::find(buttons.begin(), buttons.end(), b->lastFocus);
            size_t i = at == buttons.end() ? 0 : static_cast<size_t>(at - buttons.begin()), n = buttons.size();
            WinSetFocus(HWND_DESKTOP, buttons[back ? (i + n - 1) % n : (i + 1) % n]);
            return BoxKey::Taken;
        }
        default: return BoxKey::Alarm;
        }
    }
    if ((fs & KC_CHAR) && ch != 0) {
        char wanted = static_cast<char>(std::tolower(ch & 0xFF));
        for (HWND h : buttons)
            if (Window *w = find(h); w && mnemonicOf(w->text) == wanted && wanted != '\0') {
                press = h;
                return BoxKey::Press;
            }
    }
    return BoxKey::Alarm;
}

MRESULT boxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND:
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        WinDismissDlg(hwnd, WinQueryWindowULong(hwnd, QWL_USER));
        return nullptr;
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        if (fs & KC_KEYUP) return MRFROMLONG(TRUE);
        HWND press = NULLHANDLE;
        switch (boxKey(hwnd, fs, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), press)) {
        case BoxKey::Alarm: WinAlarm(HWND_DESKTOP, WA_WARNING); break;
        case BoxKey::Taken: break;
        case BoxKey::Cancel: WinDismissDlg(hwnd, WinQueryWindowULong(hwnd, QWL_USER)); break;
        case BoxKey::Press: WinSendMsg(press, BM_CLICK, MPFROMSHORT(FALSE), MPVOID); break;
        }
        return MRFROMLONG(TRUE);
    }
    default:
        return nullptr;
    }
}

HWND buildBox(HWND owner, std::string_view title, std::string_view text, ULONG style) {
    BoxPlan plan = layoutMessageBox(title, text, style);
    int dcx = 0, dcy = 0;
    desktopSize(dcx, dcy);
    HWND box = createWindow(HWND_DESKTOP, owner, WinClass::Frame, {}, boxProc, title, WS_CLIPSIBLINGS | WS_SAVEBITS,
                            (dcx - plan.cx) / 2, (dcy - plan.cy) / 2, plan.cx, plan.cy, 0);
    if (!box) return NULLHANDLE;
    {
        Guard g(tableMutex());
        Window *w = find(box);
        w->isDialog = true;
        w->frameFlags = FCF_TITLEBAR;
        w->subject = currentSubject();
        w->userWord = plan.cancelAnswer;
    }
    ULONG lineId = 0x100;
    for (const BoxLine &l : plan.lines)
        createWindow(box, box, WinClass::Static, {}, nullptr, l.text, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP, l.x,
                     l.y, l.cx, l.cy, lineId++);
    HWND focus = NULLHANDLE;
    for (const BoxButton &b : plan.buttons) {
        ULONG bstyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (b.isDefault ? BS_DEFAULT : 0);
        HWND h = createWindow(box, box, WinClass::Button, {}, nullptr, b.text, bstyle, b.x, b.y, b.cx, b.cy, b.id);
        if (b.isDefault) focus = h;
    }
    Guard g(tableMutex());
    if (Window *w = find(box)) w->lastFocus = focus;
    return box;
}

}  // namespace
}  // namespace pm::detail

using namespace pm::detail;

extern "C" ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
    std::string_view caption = pszCaption ? pszCaption : "Error";
    std::string_view text = pszText ? pszText : "";
    HWND before = WinQueryFocus(HWND_DESKTOP);
    HWND box = buildBox(hwndOwner, caption, text, flStyle);
    if (!box) return MBID_ERROR;
    ULONG cancel = WinQueryWindowULong(box, QWL_USER);

    pm::MessageBoxView view;
    view.owner = hwndOwner;
    view.title = toUtf8(caption);
    view.text = toUtf8(text);
    view.style = flStyle;
    view.hwnd = box;
    auto fe = pm::frontEnd();
    ModalCalls calls;
    calls.opened = [&] {
        view.window = pm::viewOf(box);
        fe->messageBoxOpened(view);
    };
    calls.next = [&] {
        view.window = pm::viewOf(box);
        pm::Input in = fe->nextForMessageBox(view);
        // A pointer that chose no button in particular chose the default.
        if (in.key == pm::Key::Activate && in.target == NULLHANDLE) {
            Guard g(tableMutex());
            in.target = defaultOf(box);
        }
        return in;
    };
    calls.closed = [&] { fe->messageBoxClosed(view); };
    ULONG result = processModal(box, calls);
    WinDestroyWindow(box);
    if (before != NULLHANDLE && WinIsWindow(0, before)) WinSetFocus(HWND_DESKTOP, before);
    return result == DID_ERROR ? cancel : result;
}
