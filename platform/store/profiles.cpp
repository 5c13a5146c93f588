/*
** profiles.cpp: profile entries in the table "entry" of profiles.db.
*/
#include "store/profiles.h"

#include <sqlite3.h>

#include "store/database.h"

namespace store {

namespace {

// The number that stands for the profile in the entry table's profile column: 0 for User, 1 for
// anything else. Stored rows carry it, so changing the mapping would make existing entries turn up
// under the other profile.
std::int64_t column(Profile profile)
{
    return profile == Profile::User ? 0 : 1;
}

// Only write() asks this. Reads and removals take an empty name as it is and simply look for rows
// that match it.
base::Status checkNames(std::string_view app, std::string_view key)
{
    if (app.empty())
        return base::Error{"profile: an application name must not be empty"};
    if (key.empty())
        return base::Error{"profile: a key name must not be empty"};
    return {};
}

/* Runs one statement that gives no rows, bound by bind(), in a write
** transaction of its own. */
template <class Bind>
base::Status change(Database &db, const char *what, const char *sql, Bind &&bind)
{
    return db.write(what, [&]() -> base::Status {
        auto st = db.statement(sql);
        if (!st)
            return st.error();
        // bind() has to hand back the statement so that run() can follow. A DELETE that matches no
        // row also ends in SQLITE_DONE, which is why removing an absent entry succeeds.
        int rc = bind(*st).run();
        if (rc != SQLITE_DONE)
            return db.fail(rc, what);
        return {};
    });
}

/* The first column of every row of a statement bound by bind(). */
template <class Bind>
base::Result<std::vector<std::string>> listNames(Database &db, const char *what, const char *sql, Bind &&bind)
{
    // Stands outside the lambda because the lambda can return only a status.
    std::vector<std::string> names;
    base::Status s = db.read(what, [&]() -> base::Status {
        auto st = db.statement(sql);
        if (!st)
            return st.error();
        // What bind() returns is dropped here, so unlike in change() it may return nothing.
        bind(*st);
        int rc;
        while ((rc = st->step()) == SQLITE_ROW)
            names.push_back(st->text(0));
        // The loop ends on any code but SQLITE_ROW, so a failure after, say, two rows is told
        // apart from the end here, and the names gathered so far are not returned.
        if (rc != SQLITE_DONE)
            return db.fail(rc, what);
        return {};
    });
    if (!s)
        return s.error();
    return names;
}

} // namespace

base::Result<std::optional<Bytes>> Profiles::query(Profile profile, std::string_view app, std::string_view key)
{
    std::optional<Bytes> value;
    base::Status s = db_->read("reading a profile entry", [&]() -> base::Status {
        auto st = db_->statement("SELECT value FROM entry WHERE profile=?1 AND app=?2 AND key=?3");
        if (!st)
            return st.error();
        st->bind(1, column(profile)).bind(2, app).bind(3, key);
        int rc = st->step();
        if (rc == SQLITE_ROW) {
            /* Every value is written as bytes: one held otherwise was changed
            ** since, and is not taken for what was written. */
            if (st->type(0) != SQLITE_BLOB)
                return base::Error{"profile: the entry " + std::string(key) + " of " + std::string(app) +
                                   " is damaged (its value is no longer the bytes written)"};
            // Left unset when no row matches, so an absent entry comes back as nullopt and not as
            // an error.
            value = st->blob(0);
        } else if (rc != SQLITE_DONE)
            return db_->fail(rc, "reading a profile entry");
        return {};
    });
    if (!s)
        return s.error();
    return value;
}

base::Result<std::optional<std::size_t>> Profiles::size(Profile profile, std::string_view app, std::string_view key)
{
    std::optional<std::size_t> length;
    base::Status s = db_->read("reading a profile entry", [&]() -> base::Status {
        // length() counts bytes for a blob, so the text "abc" stored with its terminator gives 4,
        // without the value being fetched.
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

base::Status Profiles::write(Profile profile, std::string_view app, std::string_view key,
                       std::span<const std::uint8_t> value)
{
    // Checked before the transaction begins, so a refused name never reaches the database.
    if (base::Status names = checkNames(app, key); !names)
        return names;
    // OR REPLACE relies on a uniqueness constraint over profile, app and key; without one, a
    // second write would add a row beside the first.
    return change(*db_, "writing a profile entry",
                  "INSERT OR REPLACE INTO entry(profile, app, key, value) VALUES(?1, ?2, ?3, ?4)",
                  [&](Statement &st) -> Statement & {
                      // Bound as a blob because query() refuses a value of any other type, text
                      // included.
                      return st.bind(1, column(profile)).bind(2, app).bind(3, key).bindBlob(4, value);
                  });
}

base::Status Profiles::removeKey(Profile profile, std::string_view app, std::string_view key)
{
    return change(*db_, "deleting a profile entry", "DELETE FROM entry WHERE profile=?1 AND app=?2 AND key=?3",
                  [&](Statement &st) -> Statement & { return st.bind(1, column(profile)).bind(2, app).bind(3, key); });
}

// Removes every key of the application in one statement; entries of the same name in the other
// profile stay.
base::Status Profiles::removeApplication(Profile profile, std::string_view app)
{
    return change(*db_, "deleting a profile application", "DELETE FROM entry WHERE profile=?1 AND app=?2",
                  [&](Statement &st) -> Statement & { return st.bind(1, column(profile)).bind(2, app); });
}

base::Result<std::vector<std::string>> Profiles::applications(Profile profile)
{
    // An application has one row for each key, so DISTINCT lists one with three keys once. It
    // exists only through its rows and leaves the list with its last key.
    return listNames(*db_, "listing profile applications",
                     "SELECT DISTINCT app FROM entry WHERE profile=?1 ORDER BY app",
                     [&](Statement &st) { st.bind(1, column(profile)); });
}

// An application without entries gives an empty list, not an error.
base::Result<std::vector<std::string>> Profiles::keys(Profile profile, std::string_view app)
{
    return listNames(*db_, "listing profile keys", "SELECT key FROM entry WHERE profile=?1 AND app=?2 ORDER BY key",
                     [&](Statement &st) { st.bind(1, column(profile)).bind(2, app); });
}

} // namespace store
