// fixtures.h: the templates of the folder password prompt and the Access
// page as the class library's resource script has them, a recording dialog
// procedure, and a fixture that installs a template table and a scripted
// front end.
#pragma once

#include "pm/frontend.h"
#include "pm/resources.h"
#include "pm/front/scripted.h"
#include "pmwin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pmtest {

constexpr HMODULE kModule = 7;
constexpr ULONG IDD_PASSWORD = 100, IDD_ACCESSPAGE = 200;
constexpr ULONG ID_PWDHIDDEN = 101, ID_PWDLABEL = 102, ID_PASSWORD = 103;
constexpr ULONG ID_ALLHIDDEN = 201, ID_NEWPWDLABEL = 203, ID_VERIFYLABEL = 204, ID_COMMONPWD = 205,
                ID_NEWPWD = 206, ID_VERIFYPWD = 207, ID_CLOSELOCK = 209;

inline res::DialogItem item(uint32_t cls, std::string text, uint32_t style, int16_t x, int16_t y, int16_t cx,
                            int16_t cy, uint16_t id) {
    return res::dialogItem(cls, std::move(text), style, x, y, cx, cy, id);
}

inline res::DialogTemplate promptTemplate() {
    res::DialogTemplate t;
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame = item(1, "Folder access", 0x940006C0, 65, 61, 212, 57, IDD_PASSWORD);
    t.frame.children = {
        item(5, "Password is hidden.", 0x80010001, 6, 43, 204, 8, ID_PWDHIDDEN),
        item(5, "Password", 0x80010001, 7, 28, 60, 8, ID_PWDLABEL),
        item(6, "", 0x8003008C, 78, 28, 96, 8, ID_PASSWORD),
        item(3, "OK", 0x80020400, 11, 6, 88, 14, DID_OK),
        item(3, "Cancel", 0x80020000, 113, 6, 88, 14, DID_CANCEL),
    };
    return t;
}

inline res::DialogTemplate pageTemplate() {
    res::DialogTemplate t;
    t.frame = item(1, "Change password", 0x14000000, 0, 0, 170, 157, IDD_ACCESSPAGE);
    t.frame.children = {
        item(5, "All passwords are hidden", 0x80010201, 10, 127, 135, 8, ID_ALLHIDDEN),
        item(5, "New password:", 0x80010201, 2, 100, 67, 8, ID_NEWPWDLABEL),
        item(5, "Verification:", 0x80010201, 6, 80, 63, 8, ID_VERIFYLABEL),
        item(6, "", 0x8002008C, 76, 100, 88, 8, ID_NEWPWD),
        item(6, "", 0x8002008C, 76, 80, 88, 8, ID_VERIFYPWD),
        item(3, "Use DESKTOP password", 0x80020002, 14, 58, 130, 10, ID_COMMONPWD),
        item(3, "Always locked", 0x80020002, 14, 49, 130, 10, ID_CLOSELOCK),
        item(3, "Apply", 0x80020400, 37, 7, 99, 14, DID_OK),
    };
    return t;
}

// One message a dialog procedure received.
struct Seen {
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

inline std::vector<Seen> &seen() {
    static std::vector<Seen> s;
    return s;
}

inline std::vector<Seen> seenOf(ULONG msg) {
    std::vector<Seen> out;
    for (const auto &s : seen())
        if (s.msg == msg) out.push_back(s);
    return out;
}

// Text read from the password field at "OK".
inline std::string &typed() {
    static std::string t;
    return t;
}

// Behaves as the folder's prompt does: OK reads the field, Cancel and
// closing dismiss, the rest goes to the default dialog procedure.
inline MRESULT promptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    seen().push_back({msg, mp1, mp2});
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            char buf[100];
            WinQueryDlgItemText(hwnd, ID_PASSWORD, sizeof buf, buf);
            typed() = buf;
            WinDismissDlg(hwnd, DID_OK);
            return nullptr;
        }
        if (SHORT1FROMMP(mp1) == DID_CANCEL) {
            WinDismissDlg(hwnd, DID_CANCEL);
            return nullptr;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CLOSE:
        WinDismissDlg(hwnd, 0);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Behaves as the Access page does: commands never dismiss it.
inline MRESULT pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    seen().push_back({msg, mp1, mp2});
    if (msg == WM_COMMAND) return MRFROMLONG(1);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        typed().clear();
        table = std::make_shared<pm::TemplateTable>();
        table->add(kModule, IDD_PASSWORD, promptTemplate());
        table->add(kModule, IDD_ACCESSPAGE, pageTemplate());
        pm::setTemplateSource(table);
        script = std::make_shared<pm::ScriptedFrontEnd>();
        pm::setFrontEnd(script);
    }
    void TearDown() override {
        pm::setFrontEnd(nullptr);
        pm::setTemplateSource(nullptr);
    }

    ULONG runPrompt() { return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, kModule, IDD_PASSWORD, nullptr); }
    ULONG runPage() { return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, pageProc, kModule, IDD_ACCESSPAGE, nullptr); }

    // The id of the focus window, looked at when the script gets there.
    void expectFocus(ULONG id, std::string what = {}) {
        script->then([id, what](HWND) {
            HWND f = WinQueryFocus(HWND_DESKTOP);
            EXPECT_EQ(WinQueryWindowUShort(f, QWS_ID), id) << what;
        });
    }

    std::shared_ptr<pm::TemplateTable> table;
    std::shared_ptr<pm::ScriptedFrontEnd> script;
};

}  // namespace pmtest
