// view.cpp: the views that front ends draw: a snapshot of a window and its
// children with UTF-8 texts.  The text of an unreadable entry field never
// leaves the window system; only its length does.
#include "pm/cptext.h"
#include "pm/frontend.h"
#include "pm/window.h"

namespace pm {
namespace {

using detail::Window;
using detail::WinClass;

Kind kindOf(const Window &w) {
    switch (w.cls) {
    case WinClass::Frame: return Kind::Frame;
    case WinClass::EntryField: return Kind::EntryField;
    case WinClass::Menu: return Kind::Menu;
    case WinClass::Notebook: return Kind::Notebook;
    case WinClass::Static: return (w.style & 0xFFu) == SS_GROUPBOX ? Kind::GroupBox : Kind::Static;
    case WinClass::Button: {
        ULONG t = detail::buttonType(w.style);
        if (t == BS_PUSHBUTTON) return Kind::PushButton;
        if (detail::isCheckType(t)) return Kind::CheckBox;
        if (detail::isRadioType(t)) return Kind::RadioButton;
        return Kind::Other;
    }
    default: return Kind::Other;
    }
}

void menuItems(const Window &w, WindowView &v, int depth) {
    for (const auto &item : w.items) {
        WindowView iv;
        iv.kind = Kind::MenuItem;
        iv.id = item.id;
        iv.style = item.style;
        iv.text = detail::toUtf8(item.text);
        iv.length = item.text.size();
        iv.enabled = v.enabled && !(item.attribute & MIA_DISABLED);
        iv.checkState = (item.attribute & MIA_CHECKED) ? 1 : 0;
        iv.focused = (item.attribute & MIA_HILITED) != 0;
        iv.visible = !(item.style & MIS_SEPARATOR);
        if (const Window *sub = detail::find(item.submenu); sub && depth < 16) menuItems(*sub, iv, depth + 1);
        v.children.push_back(std::move(iv));
    }
}

WindowView build(const Window &w, HWND focus, bool enabled, int depth) {
    WindowView v;
    v.hwnd = w.hwnd;
    v.kind = kindOf(w);
    v.id = w.id;
    v.style = w.style;
    v.masked = w.cls == WinClass::EntryField && (w.style & ES_UNREADABLE);
    v.length = w.text.size();
    if (!v.masked) v.text = detail::toUtf8(w.text);
    v.enabled = enabled && !(w.style & WS_DISABLED);
    v.visible = (w.style & WS_VISIBLE) != 0;
    v.focused = w.hwnd == focus;
    v.isDefault = v.kind == Kind::PushButton && (w.style & BS_DEFAULT);
    v.checkState = w.checkState;
    v.titleBar = w.cls == WinClass::Frame && (w.frameFlags & FCF_TITLEBAR);
    v.x = w.x, v.y = w.y, v.cx = w.cx, v.cy = w.cy;
    if (depth > 32) return v;
    if (w.cls == WinClass::Menu) {
        menuItems(w, v, 0);
        return v;
    }
    if (w.cls == WinClass::Notebook) {
        ULONG top = w.pages.empty() ? 0 : w.pages.front().id;
        for (const auto &p : w.pages)
            if (p.id == w.topPage) top = p.id;
        for (const auto &p : w.pages) {
            WindowView pv;
            if (const Window *pw = detail::find(p.window)) pv = build(*pw, focus, v.enabled, depth + 1);
            pv.kind = Kind::Page;
            pv.tab = detail::toUtf8(p.tab);
            pv.topPage = p.id == top;
            pv.visible = pv.topPage;
            v.children.push_back(std::move(pv));
        }
        return v;
    }
    for (HWND c : w.children)
        if (const Window *cw = detail::find(c)) v.children.push_back(build(*cw, focus, v.enabled, depth + 1));
    return v;
}

}  // namespace

WindowView viewOf(HWND hwnd) {
    detail::Guard g(detail::tableMutex());
    const Window *w = detail::find(hwnd);
    if (!w) return {};
    const Window *root = detail::find(detail::rootOf(hwnd));
    HWND focus = root ? root->lastFocus : NULLHANDLE;
    WindowView v = build(*w, focus, detail::enabledChain(w->parent) || w->parent == HWND_DESKTOP, 0);
    v.visible = true;
    return v;
}

const WindowView *findById(const WindowView &view, ULONG id) {
    for (const auto &c : view.children) {
        if (c.id == id && c.kind != Kind::MenuItem) return &c;
        if (const WindowView *inner = findById(c, id)) return inner;
    }
    return nullptr;
}

std::string stripMnemonic(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '~') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '~') {
            out.push_back('~');
            ++i;
        }
    }
    return out;
}

}  // namespace pm
