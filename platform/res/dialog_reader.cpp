// dialog_reader.cpp: turns a compiled dialog template into its decoded form.
// Every offset and count is checked against the template's own size, so
// damaged bytes give nullopt rather than a read out of bounds.
#include <algorithm>
#include <cstdint>

#include "res/bytes.h"
#include "res/format.h"
#include "res/templates.h"

namespace res {
namespace {

namespace fmt = format;

// Deeper nesting than this is not a dialog anyone wrote.
constexpr int kMaxDepth = 32;

class DialogParser {
public:
    DialogParser(ByteView view, uint16_t offItems)
        : view_(view), offItems_(offItems),
          itemCount_((view.size() - offItems) / fmt::kDialogItemSize) {}

    // Reads the item at the next preorder index together with its subtree.
    bool item(DialogItem &out, int depth) {
        if (depth > kMaxDepth || next_ >= itemCount_) return false;
        size_t at = offItems_ + next_++ * fmt::kDialogItemSize;
        auto children = view_.u16(at + 2);
        auto cchClass = view_.u16(at + 4), offClass = view_.u16(at + 6);
        auto cchText = view_.u16(at + 8), offText = view_.u16(at + 10);
        auto style = view_.u32(at + 12);
        auto x = view_.i16(at + 16), y = view_.i16(at + 18);
        auto cx = view_.i16(at + 20), cy = view_.i16(at + 22);
        auto id = view_.u16(at + 24), offCtl = view_.u16(at + 28);
        if (!children || !cchClass || !offClass || !cchText || !offText || !style || !x ||
            !y || !cx || !cy || !id || !offCtl)
            return false;
        if (*cchClass == 0) {
            out.windowClass = *offClass;
        } else {
            noteData(*offClass);
            auto name = view_.text(*offClass, *cchClass);
            if (!name) return false;
            out.className = std::move(*name);
        }
        if (*cchText > 0) {
            noteData(*offText);
            auto text = view_.text(*offText, *cchText);
            if (!text) return false;
            out.text = std::move(*text);
        }
        out.style = *style;
        out.x = *x, out.y = *y, out.cx = *cx, out.cy = *cy;
        out.id = *id;
        if (*offCtl != fmt::kNoOffset && !controlData(*offCtl, out.controlData)) return false;
        out.children.resize(*children);
        for (auto &child : out.children)
            if (!item(child, depth + 1)) return false;
        return true;
    }

    // Texts and control data lie after the item array; an offset into the
    // array means the counts or the offsets are damaged.
    bool dataAfterItems() const { return offItems_ + next_ * fmt::kDialogItemSize <= dataStart_; }

private:
    void noteData(size_t offset) { dataStart_ = std::min(dataStart_, offset); }

    bool controlData(uint16_t offset, std::vector<uint8_t> &out) {
        noteData(offset);
        auto size = view_.u16(offset);
        if (!size || *size < 2) return false;
        auto bytes = view_.range(offset, *size);
        if (!bytes) return false;
        out.assign(bytes->begin(), bytes->end());
        return true;
    }

    ByteView view_;
    size_t offItems_;
    size_t itemCount_;
    size_t next_ = 0;
    size_t dataStart_ = SIZE_MAX;
};

}  // namespace

std::optional<DialogTemplate> readDialog(std::span<const uint8_t> bytes) {
    ByteView whole(bytes);
    auto cb = whole.u16(0);
    if (!cb || *cb < fmt::kDialogHeaderSize || *cb > bytes.size()) return std::nullopt;
    ByteView view(bytes.first(*cb));
    auto type = view.u16(2), codepage = view.u16(4), offItems = view.u16(6);
    if (!type || *type != 0 || !codepage || !offItems) return std::nullopt;
    if (*offItems < fmt::kDialogHeaderSize || *offItems > *cb) return std::nullopt;

    DialogTemplate tmpl;
    tmpl.codepage = *codepage;
    DialogParser parser(view, *offItems);
    if (!parser.item(tmpl.frame, 0) || !parser.dataAfterItems()) return std::nullopt;
    const auto &ctl = tmpl.frame.controlData;
    if (tmpl.frame.windowClass == fmt::kFrameClass && ctl.size() >= 6)
        tmpl.frameCreateFlags = *ByteView(ctl).u32(2);
    return tmpl;
}

}  // namespace res
