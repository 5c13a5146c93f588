/*
** profiles.h: the user and the system profile of the home.  A profile holds
** entries named by application and key, each with a value of bytes; the
** value of a text entry is the text with its terminator.
*/
#ifndef STORE_PROFILES_H
#define STORE_PROFILES_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace store {

class Database;

enum class Profile { User, System };

using Bytes = std::vector<std::uint8_t>;

/* All calls are safe from any thread; each is one transaction. */
class Profiles {
public:
    explicit Profiles(Database &db) noexcept : db_(&db) {}

    /* The value, or nullopt when the entry is absent; an error when the row
    ** holds it as anything but the bytes written. */
    base::Result<std::optional<Bytes>> query(Profile profile, std::string_view app, std::string_view key);
    /* The value's length, or nullopt when the entry is absent. */
    base::Result<std::optional<std::size_t>> size(Profile profile, std::string_view app, std::string_view key);
    /* Creates or replaces the entry.  Names must not be empty. */
    base::Status write(Profile profile, std::string_view app, std::string_view key, std::span<const std::uint8_t> value);
    /* Removing what is not there succeeds and changes nothing. */
    base::Status removeKey(Profile profile, std::string_view app, std::string_view key);
    base::Status removeApplication(Profile profile, std::string_view app);
    /* Names in byte order. */
    base::Result<std::vector<std::string>> applications(Profile profile);
    base::Result<std::vector<std::string>> keys(Profile profile, std::string_view app);

private:
    Database *db_;
};

} // namespace store

#endif /* STORE_PROFILES_H */
