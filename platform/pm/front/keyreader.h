// keyreader.h: turns the bytes of a file descriptor into inputs.  On a
// terminal the terminal is put in raw, unechoed mode while a window waits
// for keys, and escape sequences are read (ESC [ Z is Shift-Tab; the arrows,
// Home, End, Delete, PageUp, PageDown, F2, F4, F6 and F10, with Shift and
// Ctrl); on
// anything else each byte is one key.  UTF-8 characters are read whole.
// On a terminal, keys typed ahead are discarded whenever a window starts or
// stops waiting, so that nothing meant for one window reaches another (or
// the echoing line after the last one); on a pipe every byte is kept.
#pragma once

#include "pm/frontend.h"

#include <string>
#include <termios.h>

namespace pm::detail {

class KeyReader {
public:
    explicit KeyReader(int fd);
    ~KeyReader();
    KeyReader(const KeyReader &) = delete;
    KeyReader &operator=(const KeyReader &) = delete;

    bool terminal() const { return tty_; }
    // Raw mode is counted: nested windows share one raw period.  Both
    // discard what was typed ahead (on a terminal).
    void enterRaw();
    void leaveRaw();
    // Blocks for the next input; EndOfInput once the descriptor is at its end.
    Input read();

private:
    static constexpr int kEnd = -1;
    static constexpr int kTimeout = -2;
    int byte(int timeoutMs);
    void unread(int b) { pushedBack_ = b; }
    Input escape();
    Input utf8(unsigned char lead);
    void discardTypedAhead();

    int fd_;
    bool tty_;
    int rawDepth_ = 0;
    termios saved_{};
    bool ended_ = false;
    int pushedBack_ = kEnd;
};

}  // namespace pm::detail
