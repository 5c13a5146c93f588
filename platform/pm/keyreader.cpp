// keyreader.cpp: reading keys from a descriptor, and the terminal's raw mode.
// The terminal's settings are put back when the last window stops waiting,
// when the reader goes, and at exit should the process end inside a dialog.
#include "pm/keyreader.h"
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
    if (s.active) tcsetattr(s.fd, TCSANOW, &s.saved);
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
    tcflush(fd_, TCIFLUSH);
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
    tcsetattr(fd_, TCSAFLUSH, &raw);
}

void KeyReader::leaveRaw() {
    if (!tty_ || rawDepth_ == 0) return;
    if (--rawDepth_ > 0) {
        discardTypedAhead();
        return;
    }
    pushedBack_ = kEnd;
    tcsetattr(fd_, TCSAFLUSH, &saved_);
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

Input KeyReader::escape() {
    if (!tty_) return Input::of(Key::Escape);
    int b = byte(kEscapeWaitMs);
    if (b == kTimeout || b == kEnd) return Input::of(Key::Escape);
    if (b == 'O') {  // SS3: one more byte, none of which we use
        byte(kEscapeWaitMs);
        return Input::of(Key::EndOfInput);
    }
    if (b != '[') {
        unread(b);
        return Input::of(Key::Escape);
    }
    for (int i = 0; i < 16; ++i) {
        b = byte(kEscapeWaitMs);
        if (b < 0) break;
        if (b >= 0x40 && b <= 0x7E) {
            if (b == 'Z' || b == 'A') return Input::of(Key::BackTab);
            if (b == 'B') return Input::of(Key::Tab);
            break;
        }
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
            if (b < 0x20 || (b >= 0x80 && b < 0xC2) || b > 0xF4) continue;
            if (b >= 0xC2) in = utf8(static_cast<unsigned char>(b));
            else return Input::character(std::string(1, static_cast<char>(b)));
        }
        if (in.key != Key::EndOfInput) return in;
        if (ended_ && pushedBack_ == kEnd) return in;
    }
}

}  // namespace pm::detail
