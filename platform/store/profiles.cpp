/*
** profiles.cpp: profile entries in the table "entry" of profiles.db.
*/
#include "store/profiles.h"

#include <sqlite3.h>

#include "store/database.h"

namespace store {

namespace {

std::int64_t column(Profile profile)
{
    return profile == Profile::User ? 0 : 1;
}

Status checkNames(std::string_view app, std::string_view key, bool needKey)
{
    if (app.empty())
        return Error{"profile: an application name must not be empty"};
    if (needKey && key.empty())
        return Error{"profile: a key name must not be empty"};
    return {};
}

} // namespace

Result<std::optional<Bytes>> Profiles::query(Profile profile, std::string_view app, std::string_view key)
{
    std::optional<Bytes> value;
    Status s = db_->read("reading a profile entry", [&]() -> Status {
        auto st = db_->statement("SELECT value FROM entry WHERE profile=?1 AND app=?2 AND key=?3");
        if (!st)
            return st.error();
        st->bind(1, column(profile)).bind(2, app).bind(3, key);
        int rc = st->step();
        if (rc == SQLITE_ROW)
            value = st->blob(0);
        else if (rc != SQLITE_DONE)
            return db_->fail(rc, "reading a profile entry");
        return {};
    });
    if (!s)
        return s.error();
    return value;
}

Result<std::optional<std::size_t>> Profiles::size(Profile profile, std::string_view app, std::string_view key)
{
    std::optional<std::size_t> length;
    Status s = db_->read("reading a profile entry", [&]() -> Status {
        auto st = db_->statement("SELECT length(value) FROM entry WHERE profile=?1 AND app=?2 AND key=?3");
        if (!st)
            return st.error();
        st->bind(1, column(profile)).bind(2, app).bind(3, key);
        int rc = st->step();
        if (rc == SQLITE_ROW)
            length = static_cast<std::size_t>(st->integer(0));
        else if (rc != SQLITE_DONE)
            return db_->fail(rc, "reading a profile entry");
        return {};
    });
    if (!s)
        return s.error();
    return length;
}

Status Profiles::write(Profile profile, std::string_view app, std::string_view key,
                       std::span<const std::uint8_t> value)
{
    if (Status names = checkNames(app, key, true); !names)
        return names;
    return db_->write("writing a profile entry", [&]() -> Status {
        auto st = db_->statement("INSERT OR REPLACE INTO entry(profile, app, key, value) VALUES(?1, ?2, ?3, ?4)");
        if (!st)
            return st.error();
        int rc = st->bind(1, column(profile)).bind(2, app).bind(3, key).bindBlob(4, value).run();
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "writing a profile entry");
        return {};
    });
}

Status Profiles::removeKey(Profile profile, std::string_view app, std::string_view key)
{
    return db_->write("deleting a profile entry", [&]() -> Status {
        auto st = db_->statement("DELETE FROM entry WHERE profile=?1 AND app=?2 AND key=?3");
        if (!st)
            return st.error();
        int rc = st->bind(1, column(profile)).bind(2, app).bind(3, key).run();
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "deleting a profile entry");
        return {};
    });
}

Status Profiles::removeApplication(Profile profile, std::string_view app)
{
    return db_->write("deleting a profile application", [&]() -> Status {
        auto st = db_->statement("DELETE FROM entry WHERE profile=?1 AND app=?2");
        if (!st)
            return st.error();
        int rc = st->bind(1, column(profile)).bind(2, app).run();
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "deleting a profile application");
        return {};
    });
}

Result<std::vector<std::string>> Profiles::applications(Profile profile)
{
    std::vector<std::string> names;
    Status s = db_->read("listing profile applications", [&]() -> Status {
        auto st = db_->statement("SELECT DISTINCT app FROM entry WHERE profile=?1 ORDER BY app");
        if (!st)
            return st.error();
        st->bind(1, column(profile));
        int rc;
        while ((rc = st->step()) == SQLITE_ROW)
            names.push_back(st->text(0));
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "listing profile applications");
        return {};
    });
    if (!s)
        return s.error();
    return names;
}

Result<std::vector<std::string>> Profiles::keys(Profile profile, std::string_view app)
{
    std::vector<std::string> names;
    Status s = db_->read("listing profile keys", [&]() -> Status {
        auto st = db_->statement("SELECT key FROM entry WHERE profile=?1 AND app=?2 ORDER BY key");
        if (!st)
            return st.error();
        st->bind(1, column(profile)).bind(2, app);
        int rc;
        while ((rc = st->step()) == SQLITE_ROW)
            names.push_back(st->text(0));
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "listing profile keys");
        return {};
    });
    if (!s)
        return s.error();
    return names;
}

} // namespace store
