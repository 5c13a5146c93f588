// keyreader.cpp: reading keys from a descriptor, and the terminal's raw mode.
// The terminal's settings are put back when the last window stops waiting,
// when the reader goes, and at exit should the process end inside a dialog.
#include "pm/front/keyreader.h"
#include "pm/cptext.h"
#include "base/wait.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace pm::detail {
namespace {

// The one terminal left in raw mode, for the exit handler.
struct RawState {
    std::mutex mutex;
    bool active = false;
    int fd = -1;
    termios saved{};
};

RawState &rawState() {
    static RawState s;
    return s;
}

void restoreAtExit() {
    RawState &s = rawState();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.active) (void)tcsetattr(s.fd, TCSANOW, &s.saved);   // at exit: nothing left to tell
    s.active = false;
}

constexpr int kEscapeWaitMs = 50;

}  // namespace

KeyReader::KeyReader(int fd) : fd_(fd), tty_(isatty(fd) == 1) {}

KeyReader::~KeyReader() {
    if (rawDepth_ > 0) {
        rawDepth_ = 1;
        leaveRaw();
    }
}

void KeyReader::discardTypedAhead() {
    (void)tcflush(fd_, TCIFLUSH);   // a terminal that keeps its keys only keeps them for the next read
    pushedBack_ = kEnd;
}

// For the outermost window the discard is part of the mode change itself
// (TCSAFLUSH), so that no key slips in between the two.
void KeyReader::enterRaw() {
    if (!tty_) return;
    if (rawDepth_++ > 0) {
        discardTypedAhead();
        return;
    }
    pushedBack_ = kEnd;
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(restoreAtExit); });
    {
        RawState &s = rawState();
        std::lock_guard<std::mutex> g(s.mutex);
        s.active = true;
        s.fd = fd_;
        s.saved = saved_;
    }
    // A terminal that stays in its own mode still gives keys, line by line.
    (void)tcsetattr(fd_, TCSAFLUSH, &raw);
}

void KeyReader::leaveRaw() {
    if (!tty_ || rawDepth_ == 0) return;
    if (--rawDepth_ > 0) {
        discardTypedAhead();
        return;
    }
    pushedBack_ = kEnd;
    (void)tcsetattr(fd_, TCSAFLUSH, &saved_);   // the settings it gave: nothing better to put back
    RawState &s = rawState();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.fd == fd_) s.active = false;
}

int KeyReader::byte(int timeoutMs) {
    if (pushedBack_ != kEnd) {
        int b = pushedBack_;
        pushedBack_ = kEnd;
        return b;
    }
    if (ended_) return kEnd;
    // The host may name descriptors that end the wait (the client of a
    // forwarded command hung up): the input then ends here.
    switch (base::waitFor(fd_, POLLIN, timeoutMs)) {
    case base::Wait::TimedOut: return kTimeout;
    case base::Wait::GaveUp: ended_ = true; return kEnd;
    case base::Wait::Ready: break;
    }
    unsigned char c;
    ssize_t n = base::readWaiting(fd_, &c, 1);
    if (n == 1) return c;
    ended_ = true;
    return kEnd;
}

namespace {

// The modifiers of a CSI sequence's second parameter ("1;2C": Shift).
unsigned modifiersOf(const std::string &params) {
    size_t semi = params.find(';');
    if (semi == std::string::npos) return 0;
    int code = std::atoi(params.c_str() + semi + 1) - 1;
    if (code <= 0) return 0;
    return ((code & 1) ? kShift : 0) | ((code & 2) ? kAlt : 0) | ((code & 4) ? kCtrl : 0);
}

Input withModifiers(Key key, unsigned modifiers) {
    Input in = Input::of(key);
    in.modifiers = modifiers;
    return in;
}

// "ESC [ n ~": the keys of the editing pad and the function keys.
Input tildeKey(int n, unsigned modifiers) {
    switch (n) {
    case 1: case 7: return withModifiers(Key::Home, modifiers);
    case 4: case 8: return withModifiers(Key::End, modifiers);
    case 3: return withModifiers(Key::Delete, modifiers);
    case 5: return withModifiers(Key::PageUp, modifiers);
    case 6: return withModifiers(Key::PageDown, modifiers);
    case 12: return withModifiers(Key::F2, modifiers);
    case 14: return withModifiers(Key::F4, modifiers);
    case 17: return withModifiers(Key::F6, modifiers);
    case 21: return withModifiers(Key::F10, modifiers);
    default: return Input::of(Key::EndOfInput);
    }
}

}  // namespace

Input KeyReader::escape() {
    if (!tty_) return Input::of(Key::Escape);
    int b = byte(kEscapeWaitMs);
    if (b == kTimeout || b == kEnd) return Input::of(Key::Escape);
    if (b == 'O') {  // SS3: one more byte
        switch (byte(kEscapeWaitMs)) {
        case 'Q': return Input::of(Key::F2);
        case 'S': return Input::of(Key::F4);
        case 'H': return Input::of(Key::Home);
        case 'F': return Input::of(Key::End);
        default: return Input::of(Key::EndOfInput);
        }
    }
    if (b != '[') {
        unread(b);
        return Input::of(Key::Escape);
    }
    std::string params;
    for (int i = 0; i < 16; ++i) {
        b = byte(kEscapeWaitMs);
        if (b < 0) break;
        if (b >= 0x30 && b <= 0x3F) {
            params.push_back(static_cast<char>(b));
            continue;
        }
        if (b < 0x40 || b > 0x7E) break;
        unsigned mods = modifiersOf(params);
        switch (b) {
        case 'Z': return Input::of(Key::BackTab);
        case 'A': return withModifiers(Key::Up, mods);
        case 'B': return withModifiers(Key::Down, mods);
        case 'C': return withModifiers(Key::Right, mods);
        case 'D': return withModifiers(Key::Left, mods);
        case 'H': return withModifiers(Key::Home, mods);
        case 'F': return withModifiers(Key::End, mods);
        case 'Q': return withModifiers(Key::F2, mods);   // "ESC [ 1 ; 2 Q": F2 with a modifier
        case 'S': return withModifiers(Key::F4, mods);
        case '~': return tildeKey(std::atoi(params.c_str()), mods);
        default: break;
        }
        break;
    }
    return Input::of(Key::EndOfInput);  // a sequence we do not use
}

Input KeyReader::utf8(unsigned char lead) {
    size_t n = utf8Length(lead);
    std::string ch(1, static_cast<char>(lead));
    while (ch.size() < n) {
        int b = byte(-1);
        if (b < 0) return Input::of(Key::EndOfInput);
        if ((b & 0xC0) != 0x80) {
            unread(b);
            return Input::of(Key::EndOfInput);
        }
        ch.push_back(static_cast<char>(b));
    }
    return Input::character(std::move(ch));
}

Input KeyReader::read() {
    for (;;) {
        int b = byte(-1);
        if (b < 0) return Input::of(Key::EndOfInput);
        // EndOfInput from the readers below means "nothing usable": read on.
        Input in;
        switch (b) {
        case '\n':
        case '\r': return Input::of(Key::Enter);
        case '\t': return Input::of(Key::Tab);
        case ' ': return Input::of(Key::Space);
        case 0x7F:
        case 0x08: return Input::of(Key::Backspace);
        case 0x1B: in = escape(); break;
        default:
            if (tty_ && (b == 0x03 || b == 0x04)) return Input::of(Key::Close);  // Ctrl-C, Ctrl-D
            if (tty_ && b == 0x01) {   // Ctrl-A: select all
                Input all = Input::character("a");
                all.modifiers = kCtrl;
                return all;
            }
            if (b < 0x20 || (b >= 0x80 && b < 0xC2) || b > 0xF4) continue;
            if (b >= 0xC2) in = utf8(static_cast<unsigned char>(b));
            else return Input::character(std::string(1, static_cast<char>(b)));
        }
        if (in.key != Key::EndOfInput) return in;
        if (ended_ && pushedBack_ == kEnd) return in;
    }
}

}  // namespace pm::detail
