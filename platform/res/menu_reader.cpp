// menu_reader.cpp: turns a compiled menu template into its decoded form.
// A submenu is a whole nested template, read by the same routine within
// the bounds its own header gives.
#include "res/bytes.h"
#include "res/format.h"
#include "res/templates.h"

namespace res {
namespace {

namespace fmt = format;

constexpr int kMaxDepth = 16;

// Reads the template at `offset`; its header must fit inside `view`.
bool readTemplate(ByteView view, size_t offset, int depth, uint16_t &codepage,
                  std::vector<MenuItem> &items) {
    if (depth > kMaxDepth) return false;
    auto cb = view.u16(offset), version = view.u16(offset + 2);
    auto cp = view.u16(offset + 4), count = view.u16(offset + 6);
    if (!cb || !version || !cp || !count) return false;
    if (*version != 0 || *cb < fmt::kMenuHeaderSize || !view.has(offset, *cb)) return false;
    auto own = view.range(offset, *cb);
    ByteView menu(*own);
    codepage = *cp;

    size_t at = fmt::kMenuHeaderSize;
    items.resize(*count);
    for (auto &item : items) {
        auto style = menu.u16(at), attribute = menu.u16(at + 2), id = menu.u16(at + 4);
        if (!style || !attribute || !id) return false;
        auto text = menu.cstring(at + 6);
        if (!text) return false;
        item.style = *style, item.attribute = *attribute, item.id = *id;
        at += 6 + text->size() + 1;
        item.text = std::move(*text);
        if (item.style & fmt::kMenuSubmenuStyle) {
            uint16_t subCodepage = 0;
            if (!readTemplate(menu, at, depth + 1, subCodepage, item.submenu)) return false;
            at += *menu.u16(at);
        }
    }
    return true;
}

}  // namespace

std::optional<MenuTemplate> readMenu(std::span<const uint8_t> bytes) {
    MenuTemplate menu;
    if (!readTemplate(ByteView(bytes), 0, 0, menu.codepage, menu.items)) return std::nullopt;
    return menu;
}

}  // namespace res
