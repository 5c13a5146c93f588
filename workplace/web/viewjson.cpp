/*
** viewjson.cpp: views to JSON and JSON to inputs.  A masked entry field's
** text never reaches here (the view holds only its length).
*/
#include "viewjson.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace workplace::web {
namespace {

using pm::Key;
using pm::Kind;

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
    case Kind::Other: break;
    }
    return "other";
}

constexpr std::array<std::pair<std::string_view, Key>, 24> kKeys{{
    {"Char", Key::Char}, {"Space", Key::Space}, {"Tab", Key::Tab}, {"BackTab", Key::BackTab},
    {"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Backspace", Key::Backspace},
    {"Close", Key::Close}, {"Activate", Key::Activate}, {"EndOfInput", Key::EndOfInput},
    {"Left", Key::Left}, {"Right", Key::Right}, {"Up", Key::Up}, {"Down", Key::Down},
    {"Home", Key::Home}, {"End", Key::End}, {"F10", Key::F10}, {"MenuKey", Key::MenuKey},
    {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown}, {"F6", Key::F6},
    {"PointerDown", Key::PointerDown}, {"PointerMove", Key::PointerMove}, {"PointerUp", Key::PointerUp},
}};

} // namespace

nlohmann::json toJson(const pm::WindowView &view) {
    nlohmann::json j = {
        {"hwnd", view.hwnd},       {"kind", kindName(view.kind)}, {"id", view.id},
        {"style", view.style},     {"text", view.text},           {"length", view.length},
        {"masked", view.masked},   {"enabled", view.enabled},     {"visible", view.visible},
        {"focused", view.focused}, {"isDefault", view.isDefault}, {"check", view.checkState},
        {"titleBar", view.titleBar}, {"x", view.x}, {"y", view.y}, {"cx", view.cx}, {"cy", view.cy},
    };
    if (view.kind == Kind::Page) {
        j["tab"] = view.tab;
        j["top"] = view.topPage;
    }
    nlohmann::json children = nlohmann::json::array();
    for (const pm::WindowView &child : view.children) children.push_back(toJson(child));
    j["children"] = std::move(children);
    return j;
}

nlohmann::json toJson(const pm::MessageBoxView &box) {
    return {{"title", box.title}, {"text", box.text}, {"style", box.style}};
}

namespace {

/* A field of the message, or `fallback` when it is absent or of another
** type: a message of the wrong shape is no reason to fail. */
std::string textField(const nlohmann::json &m, const char *name) {
    auto it = m.find(name);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

template <typename T>
T numberField(const nlohmann::json &m, const char *name) {
    auto it = m.find(name);
    if (it == m.end() || !it->is_number_integer()) return T{};
    auto value = it->get<long long>();
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        return T{};
    return static_cast<T>(value);
}

} // namespace

std::optional<pm::Input> inputOf(const nlohmann::json &message) {
    if (!message.is_object()) return std::nullopt;
    std::string name = textField(message, "key");
    for (const auto &[word, value] : kKeys) {
        if (word != name) continue;
        pm::Input in = pm::Input::of(value);
        in.text = textField(message, "text");
        in.target = numberField<HWND>(message, "target");
        in.modifiers = numberField<unsigned>(message, "mods");
        in.x = numberField<int>(message, "x");
        in.y = numberField<int>(message, "y");
        /* One character a key, as from a keyboard. */
        if (value == Key::Char && (in.text.empty() || in.text.size() > 4)) return std::nullopt;
        return in;
    }
    return std::nullopt;
}

} // namespace workplace::web
