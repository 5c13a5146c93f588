// button.cpp: push buttons, check boxes and radio buttons.  A click (Space,
// Enter on a push button, BM_CLICK, a pointer) sends WM_COMMAND to the
// owner for a push button, and WM_CONTROL BN_CLICKED for the others after an
// automatic one has changed its own state.
#include "pm/window.h"

namespace pm::detail {
namespace {

struct Click {
    bool ok = false;
    bool push = false;
    HWND target = NULLHANDLE;
    ULONG id = 0;
};

// Changes the state of an automatic button and says whom to tell.
Click prepareClick(HWND hwnd) {
    Guard g(tableMutex());
    Click c;
    Window *w = find(hwnd);
    if (!w || !enabledChain(hwnd)) return c;
    ULONG type = buttonType(w->style);
    c.ok = true;
    c.push = type == BS_PUSHBUTTON || type == BS_USERBUTTON;
    c.target = notifyTarget(*w);
    c.id = w->id;
    if (type == BS_AUTOCHECKBOX) w->checkState = w->checkState ? 0 : 1;
    if (type == BS_AUTO3STATE) w->checkState = (w->checkState + 1) % 3;
    if (type == BS_AUTORADIOBUTTON) {
        // Checking one radio button clears the others of its parent.
        if (Window *p = find(w->parent))
            for (HWND s : p->children)
                if (Window *o = find(s); o && o->cls == WinClass::Button && isRadioType(buttonType(o->style)))
                    o->checkState = 0;
        w->checkState = 1;
    }
    return c;
}

MRESULT click(HWND hwnd) {
    Click c = prepareClick(hwnd);
    if (!c.ok) return MRFROMLONG(FALSE);
    if (c.push)
        WinSendMsg(c.target, WM_COMMAND, MPFROMSHORT(c.id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    else
        WinSendMsg(c.target, WM_CONTROL, MPFROM2SHORT(c.id, BN_CLICKED), MPFROMHWND(hwnd));
    return MRFROMLONG(TRUE);
}

bool isPush(HWND hwnd) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    return w && buttonType(w->style) == BS_PUSHBUTTON;
}

}  // namespace

MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) break;
        {
            Guard g(tableMutex());
            if (!enabledChain(hwnd)) break;
        }
        // Enter on a focused push button presses that one rather than the default.
        if (vk == VK_SPACE || ((vk == VK_NEWLINE || vk == VK_ENTER) && isPush(hwnd))) {
            click(hwnd);
            return MRFROMLONG(TRUE);
        }
        break;
    }
    case BM_CLICK:
        return click(hwnd);
    case BM_SETCHECK: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(0);
        ULONG old = w->checkState;
        w->checkState = SHORT1FROMMP(mp1);
        return MRFROMLONG(old);
    }
    case BM_QUERYCHECK: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        return MRFROMLONG(w ? w->checkState : 0);
    }
    case BM_QUERYCHECKINDEX: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        Window *p = w ? find(w->parent) : nullptr;
        if (!p) return MRFROMLONG(static_cast<ULONG>(-1));
        LONG index = 0;
        for (HWND s : p->children) {
            Window *o = find(s);
            if (!o || o->cls != WinClass::Button || !isRadioType(buttonType(o->style))) continue;
            if (o->checkState) return MRFROMLONG(static_cast<ULONG>(index));
            ++index;
        }
        return MRFROMLONG(static_cast<ULONG>(-1));
    }
    case BM_SETHILITE:
    case BM_QUERYHILITE: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(FALSE);
        bool old = w->hilite;
        if (msg == BM_SETHILITE) w->hilite = SHORT1FROMMP(mp1) != 0;
        return MRFROMLONG(old ? TRUE : FALSE);
    }
    case BM_SETDEFAULT: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(FALSE);
        if (SHORT1FROMMP(mp1)) w->style |= BS_DEFAULT;
        else w->style &= ~BS_DEFAULT;
        return MRFROMLONG(TRUE);
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
