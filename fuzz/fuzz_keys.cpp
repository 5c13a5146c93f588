// fuzz_keys.cpp: the keyboard of the text front end on fuzzed bytes.  The
// bytes reach the key reader through a pipe or through a terminal (where
// escape sequences and UTF-8 characters are read whole), while the Kivro
// class library's own password prompt, Access page or a message box waits
// for keys.  Whatever is typed, the window ends and what an entry field
// hands over fits the buffer the class gives it.
//
// Inputs: one byte choosing the window and the descriptor, then the keys.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "basedos.h"
#include "pm/frontend.h"
#include "pm/front/textfront.h"
#include "pmwin.h"
#include "res/kivrores.h"

namespace {

// What a terminal's input queue holds for certain; the rest is dropped.
constexpr size_t kTerminalKeys = 2048;

HMODULE kivroModule() {
    static HMODULE hmod = [] {
        CHAR fail[100] = "";
        HMODULE h = 0;
        if (DosLoadModule(fail, sizeof fail, "kivro", &h) != NO_ERROR) std::abort();
        return h;
    }();
    return hmod;
}

// As the class's prompt: OK reads the field into its 100-byte buffer.
MRESULT promptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND: {
        char text[100];
        std::memset(text, '#', sizeof text);
        ULONG cch = WinQueryDlgItemText(hwnd, ID_PASSWORD, sizeof text, text);
        if (cch >= sizeof text || std::strlen(text) != cch) std::abort();
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    }
    case WM_CLOSE:
        WinDismissDlg(hwnd, 0);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// As the Access page: Apply reads both fields and dismisses nothing.
MRESULT pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        for (ULONG id : {ID_NEWPWD, ID_VERIFYPWD}) {
            char text[100];
            ULONG cch = WinQueryDlgItemText(hwnd, id, sizeof text, text);
            if (cch >= sizeof text || std::strlen(text) != cch) std::abort();
        }
        return MRFROMLONG(1);
    }
    if (msg == WM_CLOSE) {
        WinDismissDlg(hwnd, 0);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The descriptor the keys come from; the writing end is done with.
struct Keys {
    int in = -1;
    int other = -1;
    ~Keys() {
        if (in >= 0) close(in);
        if (other >= 0) close(other);
    }
};

bool throughPipe(Keys &k, const uint8_t *data, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    k.in = fds[0];
    // A pipe holds 64 KB; libFuzzer's inputs stay far below.
    ssize_t n = size == 0 ? 0 : write(fds[1], data, size);
    close(fds[1]);
    return n == ssize_t(size);
}

// The terminal is raw before the keys go in, so none is echoed or edited;
// Ctrl-C after them closes whatever is still open.  The keys are typed
// once the window is open: a terminal's keys typed ahead of it are
// discarded.
bool throughTerminal(Keys &k, const uint8_t *data, size_t size, std::string &typed) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    k.in = slave;
    k.other = master;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    typed.assign(reinterpret_cast<const char *>(data), std::min(size, kTerminalKeys));
    typed.append(24, '\x03');
    return true;
}

// The text front end, with the keys typed on the terminal as soon as the
// window has opened.
class TypingFrontEnd : public pm::FrontEnd {
public:
    TypingFrontEnd(int in, int master, std::string keys, std::ostream &screen)
        : inner_(in, screen), master_(master), keys_(std::move(keys)) {}
    void opened(const pm::WindowView &view) override {
        inner_.opened(view);
        type();
    }
    pm::Input next(const pm::WindowView &view) override { return inner_.next(view); }
    void closed(HWND hwnd) override { inner_.closed(hwnd); }
    void messageBoxOpened(const pm::MessageBoxView &box) override {
        inner_.messageBoxOpened(box);
        type();
    }
    pm::Input nextForMessageBox(const pm::MessageBoxView &box) override { return inner_.nextForMessageBox(box); }
    void messageBoxClosed(const pm::MessageBoxView &box) override { inner_.messageBoxClosed(box); }

private:
    void type() {
        if (master_ < 0 || keys_.empty()) return;
        if (write(master_, keys_.data(), keys_.size()) != ssize_t(keys_.size())) std::abort();
        keys_.clear();
    }
    pm::TextFrontEnd inner_;
    int master_;
    std::string keys_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    HMODULE hmod = kivroModule();
    unsigned choice = data[0];
    Keys keys;
    std::string typed;
    bool ok = (choice & 1) ? throughTerminal(keys, data + 1, size - 1, typed) : throughPipe(keys, data + 1, size - 1);
    if (!ok) return 0;

    std::ostringstream screen;
    pm::setFrontEnd(std::make_shared<TypingFrontEnd>(keys.in, keys.other, std::move(typed), screen));
    switch ((choice >> 1) % 3) {
    case 0: WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, hmod, IDD_PASSWORD, nullptr); break;
    case 1: WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, pageProc, hmod, IDD_ACCESSPAGE, nullptr); break;
    default:
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Folder locked", "Wrong password !", 0, MB_OK | MB_WARNING);
        break;
    }
    pm::setFrontEnd(nullptr);
    return 0;
}
