// textfront.h: the text front end: draws each dialog and message box as
// lines of text and reads keys from a descriptor (standard input unless told
// otherwise).  A dialog is drawn again whenever it has changed.  Texts are
// drawn with their control characters escaped.
#pragma once

#include "pm/frontend.h"

#include <iostream>
#include <memory>
#include <mutex>

namespace pm {

namespace detail { class KeyReader; }

class PLATFORM_API TextFrontEnd : public FrontEnd {
public:
    explicit TextFrontEnd(int inFd = 0, std::ostream &out = std::cout);
    ~TextFrontEnd() override;

    void opened(const WindowView &view) override;
    Input next(const WindowView &view) override;
    void closed(HWND hwnd) override;
    void messageBoxOpened(const MessageBoxView &box) override;
    Input nextForMessageBox(const MessageBoxView &box) override;
    void messageBoxClosed(const MessageBoxView &box) override;

private:
    void draw(const std::vector<std::string> &lines);

    std::mutex mutex_;
    std::unique_ptr<detail::KeyReader> reader_;
    std::ostream &out_;
    std::vector<std::string> lastDrawn_;
    std::vector<std::string> lastBox_;
};

// The drawing of a dialog: a title line, then its controls row by row from
// the top, each row left to right.  The focused control is marked with '>'.
PLATFORM_API std::vector<std::string> drawWindow(const WindowView &view);
// A message box: its title, its text, its buttons and the keys that end it.
PLATFORM_API std::vector<std::string> drawMessageBox(const MessageBoxView &box);
// A UTF-8 text with every control character (C0, DEL, C1) written as an
// escape ("\x1b", "\u009b"), fit to be shown on a terminal.
PLATFORM_API std::string escapeControls(std::string_view utf8);

}  // namespace pm
