/*
** viewjson.cpp: views to JSON and JSON to inputs.  A masked entry field's
** text never reaches here (the view holds only its length).
*/
#include "viewjson.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "wpobject.h"

namespace workplace::web {
namespace {

using pm::Key;
using pm::Kind;

// A kind without a case of its own falls out of the switch and is sent as "other". There is no
// default label, so a compiler can warn when a new Kind is left out.
const char *kindName(Kind kind) {
    switch (kind) {
    case Kind::Frame: return "frame";
    case Kind::Static: return "static";
    case Kind::GroupBox: return "groupbox";
    case Kind::EntryField: return "entryfield";
    case Kind::PushButton: return "pushbutton";
    case Kind::CheckBox: return "checkbox";
    case Kind::RadioButton: return "radiobutton";
    case Kind::Menu: return "menu";
    case Kind::MenuItem: return "menuitem";
    case Kind::Notebook: return "notebook";
    case Kind::Page: return "page";
    case Kind::ListBox: return "listbox";
    case Kind::Container: return "container";
    case Kind::Mle: return "mle";
    case Kind::Picture: return "picture";
    case Kind::Other: break;
    }
    return "other";
}

// The words a message's "key" may hold, matched exactly and with case. The count must equal the
// number of entries: more do not compile, and fewer leave pairs with an empty word, which a
// message without a "key" would then match, as textField() gives "" for it.
constexpr std::array<std::pair<std::string_view, Key>, 35> kKeys{{
    {"Char", Key::Char}, {"Space", Key::Space}, {"Tab", Key::Tab}, {"BackTab", Key::BackTab},
    {"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Backspace", Key::Backspace},
    {"Close", Key::Close}, {"Activate", Key::Activate}, {"EndOfInput", Key::EndOfInput},
    {"Left", Key::Left}, {"Right", Key::Right}, {"Up", Key::Up}, {"Down", Key::Down},
    {"Home", Key::Home}, {"End", Key::End}, {"F10", Key::F10}, {"MenuKey", Key::MenuKey},
    {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown}, {"F6", Key::F6},
    {"PointerDown", Key::PointerDown}, {"PointerMove", Key::PointerMove}, {"PointerUp", Key::PointerUp},
    {"Delete", Key::Delete}, {"F2", Key::F2}, {"F4", Key::F4}, {"Paste", Key::Paste},
    {"PointerDouble", Key::PointerDouble}, {"Wheel", Key::Wheel}, {"Scrolled", Key::Scrolled},
    {"Sized", Key::Sized}, {"ContextMenu", Key::ContextMenu}, {"F1", Key::F1}, {"PointerCancel", Key::PointerCancel},
}};

// The words for "hit". As with kKeys the count must be exact, or an empty word would match each
// message that names no hit.
constexpr std::array<std::pair<std::string_view, pm::Hit>, 7> kHits{{
    {"TitleBar", pm::Hit::TitleBar}, {"CloseButton", pm::Hit::CloseButton}, {"MaxButton", pm::Hit::MaxButton},
    {"HideButton", pm::Hit::HideButton},
    {"SizeBorder", pm::Hit::SizeBorder}, {"Item", pm::Hit::Item}, {"ItemText", pm::Hit::ItemText},
}};

// Any operation other than copy or link is named "move".
const char *operationName(USHORT operation) {
    switch (operation) {
    case DO_COPY: return "copy";
    case DO_LINK: return "link";
    default: return "move";
    }
}

// A value not listed here reads as "nodrop", so an unfamiliar answer is never shown as leave to
// drop.
const char *answerName(USHORT answer) {
    switch (answer) {
    case DOR_DROP: return "drop";
    case DOR_NODROPOP: return "nodropop";
    case DOR_NEVERDROP: return "neverdrop";
    default: return "nodrop";
    }
}

/* Sets the field only where it is not its default, to keep the many
** views of a large folder small. */
template <typename T>
void unlessDefault(nlohmann::json &j, const char *name, const T &value) {
    // The default is the type's own empty value (false, 0, an empty string), not an initializer of
    // the view's struct. The reader must take a missing field as that value: an item at x 0, y 40
    // is sent with "y" alone.
    if (value != T{}) j[name] = value;
}

// The id and the text are written for every item, even when empty; the rest mostly only when set.
// An unplaced list carries no "at", so there the order of the array has to be kept.
nlohmann::json itemJson(const pm::ItemView &item, bool placed) {
    nlohmann::json j = {{"id", item.id}, {"text", item.text}};
    /* Among placed icons the slice is not in order: each says its place. */
    if (placed) j["at"] = item.index;
    unlessDefault(j, "level", item.level);
    unlessDefault(j, "x", item.x);
    unlessDefault(j, "y", item.y);
    unlessDefault(j, "selected", item.selected);
    unlessDefault(j, "cursored", item.cursored);
    unlessDefault(j, "inUse", item.inUse);
    unlessDefault(j, "link", item.link);
    unlessDefault(j, "target", item.target);
    unlessDefault(j, "source", item.source);
    return j;
}

} // namespace

// A window's own fields, without its contents or children. The layer sends its frames with this
// alone, and toJson() starts from it, so a field added here shows up in both.
nlohmann::json frameJson(const pm::WindowView &view) {
    nlohmann::json j = {
        {"hwnd", view.hwnd}, {"kind", kindName(view.kind)}, {"id", view.id}, {"text", view.text},
        {"enabled", view.enabled}, {"visible", view.visible},
        {"x", view.x}, {"y", view.y}, {"cx", view.cx}, {"cy", view.cy},
    };
    unlessDefault(j, "style", view.style);
    unlessDefault(j, "focused", view.focused);
    unlessDefault(j, "titleBar", view.titleBar);
    unlessDefault(j, "active", view.active);
    unlessDefault(j, "zOrder", view.zOrder);
    unlessDefault(j, "sizeable", view.sizeable);
    unlessDefault(j, "closeButton", view.closeButton);
    unlessDefault(j, "maxButton", view.maxButton);
    unlessDefault(j, "hideButton", view.hideButton);
    unlessDefault(j, "maximized", view.maximized);
    unlessDefault(j, "modal", view.modal);
    unlessDefault(j, "subject", view.subject);
    return j;
}

// Builds on frameJson(), adds what the window's kind needs, then calls itself for each child, so
// one call gives the whole tree below the window.
nlohmann::json toJson(const pm::WindowView &view) {
    nlohmann::json j = frameJson(view);
    unlessDefault(j, "length", view.length);
    unlessDefault(j, "masked", view.masked);
    unlessDefault(j, "isDefault", view.isDefault);
    unlessDefault(j, "check", view.checkState);
    switch (view.kind) {
    case Kind::Page:
        // Fields that belong to a kind are written even when zero or false, unlike those passed
        // through unlessDefault().
        j["tab"] = view.tab;
        j["top"] = view.topPage;
        break;
    case Kind::EntryField:
        j["caret"] = view.caret;
        j["selStart"] = view.selStart;
        j["selEnd"] = view.selEnd;
        break;
    case Kind::Mle:
        /* The lines in sight alone: a text of megabytes is not sent whole. */
        j["lines"] = view.lines;
        j["lineCount"] = view.lineCount, j["firstLine"] = view.firstLine, j["firstColumn"] = view.firstColumn;
        j["rows"] = view.rows, j["cols"] = view.cols;
        j["caret"] = {{"line", view.caretLine}, {"column", view.caretColumn}};
        j["sel"] = {{"fromLine", view.selFromLine}, {"fromColumn", view.selFromColumn},
                    {"toLine", view.selToLine}, {"toColumn", view.selToColumn}};
        j["changed"] = view.changed;
        break;
    case Kind::ListBox:
    case Kind::Container: {
        nlohmann::json items = nlohmann::json::array();
        for (const pm::ItemView &item : view.items) items.push_back(itemJson(item, view.placed));
        j["items"] = std::move(items);
        j["itemCount"] = view.itemCount;
        j["firstItem"] = view.firstItem;
        // A list box has no cells or scroll position to send. This break leaves the switch, not
        // the function, so its children are still added below.
        if (view.kind == Kind::ListBox) break;
        j["cellCx"] = view.cellCx, j["cellCy"] = view.cellCy, j["perRow"] = view.perRow;
        j["contentCy"] = view.contentCy;
        j["viewCx"] = view.viewCx, j["viewCy"] = view.viewCy, j["scrollY"] = view.scrollY;
        if (view.band)
            j["band"] = {{"x", view.bandX}, {"y", view.bandY}, {"cx", view.bandCx}, {"cy", view.bandCy}};
        break;
    }
    default:
        break;
    }
    // The array is written even when there are no children, so a reader can walk it without a
    // test.
    nlohmann::json children = nlohmann::json::array();
    for (const pm::WindowView &child : view.children) children.push_back(toJson(child));
    j["children"] = std::move(children);
    return j;
}

nlohmann::json toJson(const pm::MessageBoxView &box) {
    return {{"hwnd", box.hwnd}, {"title", box.title}, {"text", box.text}, {"style", box.style},
            {"window", toJson(box.window)}};
}

nlohmann::json toJson(const pm::DragView &drag) {
    // With no drag in progress the result is JSON null, so the layer's "drag" field is present but
    // null.
    if (!drag.active) return nullptr;
    return {{"source", drag.source}, {"count", drag.count}, {"operation", operationName(drag.operation)},
            {"target", drag.target}, {"item", drag.targetItem}, {"answer", answerName(drag.answer)},
            {"why", drag.why}};
}

namespace {

/* A field of the message, or `fallback` when it is absent or of another
** type: a message of the wrong shape is no reason to fail. */
std::string textField(const nlohmann::json &m, const char *name) {
    auto it = m.find(name);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads a whole number that fits T, else gives zero: 2.0 and "2" are refused by their type. The
// limits are compared as long long, so T's own must fit in one.
template <typename T>
T numberField(const nlohmann::json &m, const char *name) {
    auto it = m.find(name);
    if (it == m.end() || !it->is_number_integer()) return T{};
    auto value = it->get<long long>();
    // Out of range gives zero rather than a wrapped value: -1 read as unsigned is 0, not
    // 4294967295, which would set every modifier bit, and 3000000000 read as int is 0, not a
    // negative place.
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        return T{};
    return static_cast<T>(value);
}

} // namespace

// Looks the key's word up in kKeys and fills an input from the other fields. Only a message that
// is no object, an unknown key, or a Char or Paste with unfit text gives nullopt; other missing or
// misshapen fields fall back to zero or empty.
std::optional<pm::Input> inputOf(const nlohmann::json &message) {
    if (!message.is_object()) return std::nullopt;
    std::string name = textField(message, "key");
    for (const auto &[word, value] : kKeys) {
        if (word != name) continue;
        pm::Input in = pm::Input::of(value);
        // Read for every key, but checked only for Char and Paste at the end. The size there
        // counts bytes, not characters, and 4 is the longest one character takes in UTF-8: "é" has
        // 2 and passes, "hello" has 5 and is refused.
        in.text = textField(message, "text");
        in.target = numberField<HWND>(message, "target");
        // Bits outside the three known modifiers are cleared, so a message cannot pass on flags
        // the window system did not name here; `edges` is masked the same way.
        in.modifiers = numberField<unsigned>(message, "mods") & (pm::kShift | pm::kCtrl | pm::kAlt);
        in.x = numberField<int>(message, "x");
        in.y = numberField<int>(message, "y");
        in.edges = numberField<unsigned>(message, "edges") &
                   (pm::kLeftEdge | pm::kRightEdge | pm::kBottomEdge | pm::kTopEdge);
        in.item = numberField<ULONG>(message, "item");
        std::string kind = textField(message, "pointer");
        // Any other word, or none, leaves the device as Input::of() set it.
        if (kind == "touch") in.device = pm::PointerKind::Touch;
        else if (kind == "pen") in.device = pm::PointerKind::Pen;
        in.travel = numberField<int>(message, "travel");
        std::string hit = textField(message, "hit");
        // This `word` hides the key's word of the outer loop. A hit not in the table leaves in.hit
        // untouched, and the input is still accepted.
        for (const auto &[word, h] : kHits)
            if (word == hit) in.hit = h;
        /* One character a key, as from a keyboard; a paste holds text. */
        if (value == Key::Char && (in.text.empty() || in.text.size() > 4)) return std::nullopt;
        if (value == Key::Paste && in.text.empty()) return std::nullopt;
        return in;
    }
    // No key matched, which includes a message whose "key" is absent or not a string.
    return std::nullopt;
}

} // namespace workplace::web
