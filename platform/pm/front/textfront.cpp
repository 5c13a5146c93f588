// textfront.cpp: the text front end: drawing to a stream, keys from a
// descriptor through the key reader.
#include "pm/front/textfront.h"
#include "pm/front/keyreader.h"

namespace pm {

TextFrontEnd::TextFrontEnd(int inFd, std::ostream &out)
    : reader_(std::make_unique<detail::KeyReader>(inFd)), out_(out) {}

TextFrontEnd::~TextFrontEnd() = default;

// A text's line break inside a drawn line (a title of two lines) is drawn
// as a space; every other control character as its escape.
void TextFrontEnd::draw(const std::vector<std::string> &lines) {
    for (const auto &l : lines) {
        std::string line;
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i] == '\r' && i + 1 < l.size() && l[i + 1] == '\n') continue;
            line.push_back(l[i] == '\n' || l[i] == '\r' ? ' ' : l[i]);
        }
        out_ << escapeControls(line) << '\n';
    }
    out_.flush();
}

void TextFrontEnd::opened(const WindowView &view) {
    std::lock_guard<std::mutex> g(mutex_);
    reader_->enterRaw();
    lastDrawn_.clear();
    (void)view;   // drawn by the first next()
}

Input TextFrontEnd::next(const WindowView &view) {
    std::lock_guard<std::mutex> g(mutex_);
    auto lines = drawWindow(view);
    if (lines != lastDrawn_) {
        draw(lines);
        lastDrawn_ = std::move(lines);
    }
    return reader_->read();
}

void TextFrontEnd::closed(HWND) {
    std::lock_guard<std::mutex> g(mutex_);
    reader_->leaveRaw();
    lastDrawn_.clear();
}

void TextFrontEnd::messageBoxOpened(const MessageBoxView &box) {
    std::lock_guard<std::mutex> g(mutex_);
    reader_->enterRaw();
    lastBox_ = drawMessageBox(box);
    draw(lastBox_);
    lastDrawn_.clear();   // the dialog under the box is drawn again after it
}

// The box is drawn again when a key moved its focus.
Input TextFrontEnd::nextForMessageBox(const MessageBoxView &box) {
    std::lock_guard<std::mutex> g(mutex_);
    auto lines = drawMessageBox(box);
    if (lines != lastBox_) {
        draw(lines);
        lastBox_ = std::move(lines);
    }
    return reader_->read();
}

void TextFrontEnd::messageBoxClosed(const MessageBoxView &) {
    std::lock_guard<std::mutex> g(mutex_);
    lastBox_.clear();
    reader_->leaveRaw();
}

}  // namespace pm
