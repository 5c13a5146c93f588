/*
** registry.h: the object classes and class replacements that the system
** profile keeps.
**
**   application "Workplace:Classes"       key: class name, data: module name
**   application "Workplace:Replacements"  key: replaced class, data: the
**                                         class that takes its place
**
** Data are texts with their terminator, as PrfWriteProfileString writes
** them.  The shell's own classes WPObject, WPFolder and WPDesktop are
** registered without an entry.  A class that objects of the home are of
** stays registered: deregistering it is refused.
*/
#ifndef WPS_REGISTRY_H
#define WPS_REGISTRY_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedos.h"
#include "store/homedb.h"

namespace wps::registry {

inline constexpr char kClassesApp[] = "Workplace:Classes";
inline constexpr char kReplacementsApp[] = "Workplace:Replacements";

bool isShellClass(std::string_view className);

/* The system profile for the length of one call: the current home's while
** a shell runs in this process, else the home (WORKPLACE_HOME, ...), opened
** for the call.  A text that does not read as it was written (no
** terminator, a byte no name holds, a value the row no longer holds as
** bytes) is an error naming the damaged entry, never an absent one. */
class SystemProfile {
public:
    /* The error when no shell runs and the home cannot be opened. */
    static base::Result<SystemProfile> openHomeUnlessShellRuns();

    /* The text, nullopt when the entry is absent. */
    base::Result<std::optional<std::string>> text(std::string_view app, std::string_view key);
    base::Status write(std::string_view app, std::string_view key, std::string_view text);
    base::Status remove(std::string_view app, std::string_view key);
    /* How many objects of the home are of the class. */
    base::Result<std::uint64_t> objectsOfClass(std::string_view className);
    /* The keys of the application, in key order. */
    base::Result<std::vector<std::string>> keys(std::string_view app);
    /* Every (key, text) of the application, in key order; an error when
    ** any of them does not read as it was written. */
    base::Result<std::vector<std::pair<std::string, std::string>>> entries(std::string_view app);

private:
    SystemProfile() = default;
    template <class F>
    auto with(F &&body);

    std::optional<store::HomeDatabase> openedHome_;
};

/* A platform call by its name and its arguments as words (as they come
** from another process), carried out on the shell of this process:
** WinReplaceObjectClass (its flag "1" or "0"), WinRegisterObjectClass and
** WinDeRegisterObjectClass.  FALSE for anything else. */
BOOL carryOut(std::span<const std::string> words);

} // namespace wps::registry

#endif /* WPS_REGISTRY_H */
