/*
** schemas.cpp: the tables of profiles.db and objects.db.
**
** Each file carries its own application id, so that one cannot be taken for
** the other or for some other program's database, and its schema version in
** PRAGMA user_version.  A change of any table here raises the version, and
** the schema then brings files of the versions before it up to date.
*/
#include "store/schemas.h"

#include <sqlite3.h>

#include <string>

#include "store/savedstate.h"

namespace store {

const char kProfileFile[] = "profiles.db";
const char kObjectFile[] = "objects.db";

namespace {

const char kUpgrading[] = "bringing the file to the schema of this program";

/* The record of the objects whose views are open (version 3). */
const char kOpenViewTable[] = "CREATE TABLE open_view(handle INTEGER PRIMARY KEY)";

/* Runs one statement that gives no rows. */
base::Status runOnce(Database &db, const char *sql)
{
    auto st = db.statement(sql);
    if (!st)
        return st.error();
    if (int rc = st->run(); rc != SQLITE_DONE)
        return db.fail(rc, kUpgrading);
    return {};
}

/* Version 1 kept every saved value in a row of its own, in the table
** "state" (kind 0: the value is a text; kind 1: a ULONG).  Each object's
** rows become its state column; the rows come in key order, as the byte
** form wants them. */
base::Status upgradeObjectsFrom1(Database &db)
{
    if (base::Status s = runOnce(db, "ALTER TABLE object ADD COLUMN state BLOB NOT NULL DEFAULT x''"); !s)
        return s;
    auto rows = db.statement("SELECT handle, class_key, key, kind, value FROM state ORDER BY handle, class_key, key");
    auto store = db.statement("UPDATE object SET state=?2 WHERE handle=?1");
    if (!rows)
        return rows.error();
    if (!store)
        return store.error();
    SavedState state;
    std::int64_t handle = -1;
    auto flush = [&]() -> base::Status {
        if (handle < 0)
            return {};
        if (int rc = store->bind(1, handle).bindBlob(2, std::string_view(state.bytes())).run(); rc != SQLITE_DONE)
            return db.fail(rc, kUpgrading);
        state.clear();
        return {};
    };
    int rc;
    while ((rc = rows->step()) == SQLITE_ROW) {
        if (rows->integer(0) != handle) {
            if (base::Status s = flush(); !s)
                return s;
            handle = rows->integer(0);
        }
        std::string classKey = rows->text(1);
        auto key = static_cast<std::uint32_t>(rows->integer(2));
        std::int64_t kind = rows->integer(3);
        if (kind == 0)
            state.setText(classKey, key, rows->text(4));
        else if (kind == 1)
            state.setNumber(classKey, key, static_cast<std::uint32_t>(rows->integer(4)));
        else
            return base::Error{db.label() + ": is damaged (a saved value of unknown kind)"};
    }
    if (rc != SQLITE_DONE)
        return db.fail(rc, kUpgrading);
    if (base::Status s = flush(); !s)
        return s;
    return runOnce(db, "DROP TABLE state");
}

/* Version 2 had no record of open views: none is open in it. */
base::Status upgradeObjectsFrom2(Database &db)
{
    return runOnce(db, kOpenViewTable);
}

/* Version 3 held no data files: no row names a content file. */
base::Status upgradeObjectsFrom3(Database &db)
{
    return runOnce(db, "ALTER TABLE object ADD COLUMN content TEXT NOT NULL DEFAULT ''");
}

base::Status upgradeObjects(Database &db, int fromVersion)
{
    using Step = base::Status (*)(Database &);
    static constexpr Step kSteps[] = {upgradeObjectsFrom1, upgradeObjectsFrom2, upgradeObjectsFrom3};
    if (fromVersion >= 1 && fromVersion <= 3) {
        for (int from = fromVersion; from <= 3; ++from)
            if (base::Status s = kSteps[from - 1](db); !s)
                return s;
        return {};
    }
    return base::Error{db.label() + ": has schema version " + std::to_string(fromVersion) + ", which this program cannot read"};
}

} // namespace

const Schema &profileSchema()
{
    /* profile 0 is the user profile, 1 the system profile. */
    static const Schema schema{
        "profile database",
        0x57504850u,
        1,
        "CREATE TABLE entry("
        "  profile INTEGER NOT NULL,"
        "  app TEXT NOT NULL,"
        "  key TEXT NOT NULL,"
        "  value BLOB NOT NULL,"
        "  PRIMARY KEY(profile, app, key)) WITHOUT ROWID",
        {"entry"},
        1,
        nullptr,
    };
    return schema;
}

const Schema &objectSchema()
{
    /* state: the object's saved state in its byte form (savedstate.h).
    ** open_view: the objects that have a view open, so that the next start
    ** can close them (an "Always locked" folder locks itself again) after
    ** a shell that ended without closing them.
    ** content: the content file of a data file (contentfiles.h), the name
    ** its state holds as well, so that a start finds the files in use
    ** without reading any state (version 4). */
    static const std::string createSql = std::string("CREATE TABLE meta("
                                                     "  name TEXT PRIMARY KEY NOT NULL,"
                                                     "  value INTEGER NOT NULL) WITHOUT ROWID;"
                                                     "INSERT INTO meta(name, value) VALUES('next_handle', 1);"
                                                     "CREATE TABLE object("
                                                     "  handle INTEGER PRIMARY KEY,"
                                                     "  class TEXT NOT NULL,"
                                                     "  folder INTEGER NOT NULL,"
                                                     "  title TEXT NOT NULL,"
                                                     "  style INTEGER NOT NULL,"
                                                     "  object_id TEXT NOT NULL,"
                                                     "  state BLOB NOT NULL,"
                                                     "  content TEXT NOT NULL DEFAULT '');") +
                                         kOpenViewTable;
    static const Schema schema{
        "object database",
        0x5750484Fu,
        4,
        createSql.c_str(),
        {"meta", "object", "open_view"},
        1,
        upgradeObjects,
    };
    return schema;
}

} // namespace store
