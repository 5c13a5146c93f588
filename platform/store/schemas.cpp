/*
** schemas.cpp: the tables of profiles.db and objects.db.
**
** Each file carries its own application id, so that one cannot be taken for
** the other or for some other program's database, and its schema version in
** PRAGMA user_version.  A change of any table here raises the version.
*/
#include "store/schemas.h"

namespace store {

const char kProfileFile[] = "profiles.db";
const char kObjectFile[] = "objects.db";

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
    };
    return schema;
}

const Schema &objectSchema()
{
    /* kind 0: value is a text; kind 1: value is a ULONG. */
    static const Schema schema{
        "object database",
        0x5750484Fu,
        1,
        "CREATE TABLE meta("
        "  name TEXT PRIMARY KEY NOT NULL,"
        "  value INTEGER NOT NULL) WITHOUT ROWID;"
        "INSERT INTO meta(name, value) VALUES('next_handle', 1);"
        "CREATE TABLE object("
        "  handle INTEGER PRIMARY KEY,"
        "  class TEXT NOT NULL,"
        "  folder INTEGER NOT NULL,"
        "  title TEXT NOT NULL,"
        "  style INTEGER NOT NULL,"
        "  object_id TEXT NOT NULL);"
        "CREATE TABLE state("
        "  handle INTEGER NOT NULL,"
        "  class_key TEXT NOT NULL,"
        "  key INTEGER NOT NULL,"
        "  kind INTEGER NOT NULL,"
        "  value NOT NULL,"  /* no affinity: a text stays a text */
        "  PRIMARY KEY(handle, class_key, key)) WITHOUT ROWID",
        {"meta", "object", "state"},
    };
    return schema;
}

} // namespace store
