/*
** systemprofile.cpp: the system profile's entries for the class registry
** (registry.h): the running shell's home, or, when no shell runs in this
** process, the home opened for the one call.
*/
#include "wps/home/registry.h"

#include "store/current.h"
#include "wps/home/shellhome.h"
#include "wps/host/shellcore.h"

namespace wps::registry {
namespace {

using store::Profile;

constexpr const char *kShellClasses[] = {"WPObject", "WPFolder", "WPDesktop"};

/* The text of a registry entry as it was written: one line of printable
** bytes and its terminator.  Anything else is damage, never a name. */
base::Result<std::string> fromBytes(const store::Bytes &bytes, std::string_view app, std::string_view key) {
    // A text of n characters is stored as n + 1 bytes, so sizes 2 to 256 admit 1 to 255
    // characters, and a lone terminator counts as damage. The size test stands first because
    // back() must not be called on an empty buffer.
    bool whole = bytes.size() >= 2 && bytes.size() <= 256 && bytes.back() == '\0';
    // The loop stops short of the last byte, which is the terminator. A zero anywhere earlier is
    // below 0x20 and fails the entry.
    for (size_t i = 0; whole && i + 1 < bytes.size(); ++i) whole = bytes[i] >= 0x20 && bytes[i] != 0x7F;
    if (!whole)
        return base::Error{"the system profile is damaged: its entry " + std::string(key) + " of " +
                           std::string(app) + " does not read as it was written"};
    return std::string(bytes.begin(), bytes.end() - 1);
}

} // namespace

bool isShellClass(std::string_view className) {
    for (const char *name : kShellClasses) {
        if (className == name) return true;
    }
    return false;
}

// The home is opened only while no shell is active. Whether openedHome_ is set then decides, in
// with() and objectsOfClass(), where each later call goes.
base::Result<SystemProfile> SystemProfile::openHomeUnlessShellRuns() {
    SystemProfile profile;
    if (ShellCore::active() == nullptr) {
        auto home = store::HomeDatabase::open();
        if (!home) return home.error();
        profile.openedHome_.emplace(std::move(*home));
    }
    return profile;
}

// Runs body on the opened home's profiles, or else on the current ones. R is body's own result
// type, so the error for missing profiles reaches the caller in the form body would have used. The
// local current stays alive until body has returned.
template <class F>
auto SystemProfile::with(F &&body) {
    if (openedHome_) return body(openedHome_->profiles());
    store::CurrentProfiles current;
    using R = decltype(body(*current.get()));
    if (current.get() == nullptr) return R(base::Error{"profiles: none can be had"});
    return body(*current.get());
}

// There are three outcomes: an error when the query fails or the bytes are damaged, an empty
// optional when the entry does not exist, and otherwise the text without its terminator.
base::Result<std::optional<std::string>> SystemProfile::text(std::string_view app, std::string_view key) {
    return with([&](store::Profiles &p) -> base::Result<std::optional<std::string>> {
        auto value = p.query(Profile::System, app, key);
        if (!value) return value.error();
        if (!*value) return std::optional<std::string>();
        auto text = fromBytes(**value, app, key);
        if (!text) return text.error();
        return std::optional<std::string>(std::move(*text));
    });
}

base::Status SystemProfile::write(std::string_view app, std::string_view key, std::string_view text) {
    // A string_view need not end in a zero, so the text is copied into a string that does. "abc"
    // is written as 4 bytes, the form that fromBytes expects.
    std::string data(text);
    return with([&](store::Profiles &p) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.c_str());
        return p.write(Profile::System, app, key, std::span<const std::uint8_t>(bytes, data.size() + 1));
    });
}

base::Status SystemProfile::remove(std::string_view app, std::string_view key) {
    return with([&](store::Profiles &p) { return p.removeKey(Profile::System, app, key); });
}

base::Result<std::uint64_t> SystemProfile::objectsOfClass(std::string_view className) {
    if (openedHome_) return openedHome_->objects().countOfClass(className);
    ShellCore *shell = ShellCore::active();
    // A shell can run without a home. No stored objects can be counted then, and the answer is 0
    // rather than an error.
    if (shell != nullptr && shell->home() != nullptr) return shell->home()->home().objects().countOfClass(className);
    return std::uint64_t(0);
}

base::Result<std::vector<std::string>> SystemProfile::keys(std::string_view app) {
    return with([&](store::Profiles &p) { return p.keys(Profile::System, app); });
}

// One damaged or unreadable entry fails the whole call, so a caller never takes a partial list for
// the complete one.
base::Result<std::vector<std::pair<std::string, std::string>>> SystemProfile::entries(std::string_view app) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    return with([&](store::Profiles &p) -> base::Result<Entries> {
        auto keys = p.keys(Profile::System, app);
        if (!keys) return keys.error();
        Entries found;
        for (const std::string &key : *keys) {
            auto value = p.query(Profile::System, app, key);
            if (!value) return value.error();
            // A key that was listed but has no value when queried is passed over, not treated as
            // damage.
            if (!*value) continue;
            auto text = fromBytes(**value, app, key);
            if (!text) return text.error();
            found.emplace_back(key, std::move(*text));
        }
        return found;
    });
}

} // namespace wps::registry
