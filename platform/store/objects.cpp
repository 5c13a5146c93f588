/*
** objects.cpp: the tables "object", "state" and "meta" of objects.db.
*/
#include "store/objects.h"

#include <sqlite3.h>

#include <algorithm>

#include "store/database.h"

namespace store {

namespace {

constexpr std::int64_t kKindString = 0;
constexpr std::int64_t kKindUlong = 1;
constexpr std::int64_t kLastHandle = 0xFFFFFFFFll;

const char kSelectColumns[] =
    "SELECT o.handle, o.class, o.folder, o.title, o.style, o.object_id, s.class_key, s.key, s.kind, s.value "
    "FROM object o LEFT JOIN state s ON s.handle = o.handle ";

/* The statements one save needs, fetched once per transaction. */
struct SaveStatements {
    Statement upsert;
    Statement clearState;
    Statement insertState;
    Statement raiseCounter;
};

Result<SaveStatements> prepareSave(Database &db)
{
    auto upsert = db.statement(
        "INSERT INTO object(handle, class, folder, title, style, object_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT(handle) DO UPDATE SET class=excluded.class, folder=excluded.folder, "
        "title=excluded.title, style=excluded.style, object_id=excluded.object_id");
    if (!upsert)
        return upsert.error();
    auto clear = db.statement("DELETE FROM state WHERE handle=?1");
    if (!clear)
        return clear.error();
    auto insert = db.statement("INSERT OR REPLACE INTO state(handle, class_key, key, kind, value) "
                               "VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!insert)
        return insert.error();
    auto raise = db.statement("UPDATE meta SET value=max(value, ?1 + 1) WHERE name='next_handle'");
    if (!raise)
        return raise.error();
    return SaveStatements{std::move(*upsert), std::move(*clear), std::move(*insert), std::move(*raise)};
}

Status checkRecord(const ObjectRecord &object)
{
    if (object.handle == 0)
        return Error{"object store: an object cannot be saved with handle 0"};
    return {};
}

int bindRow(Statement &st, const ObjectRecord &object)
{
    return st.bind(1, std::int64_t(object.handle))
        .bind(2, object.className)
        .bind(3, std::int64_t(object.folder))
        .bind(4, object.title)
        .bind(5, std::int64_t(object.style))
        .bind(6, object.objectId)
        .run();
}

/* Row, then the state replaced as a whole. */
Status saveOne(Database &db, SaveStatements &st, const ObjectRecord &object)
{
    const char *what = "saving an object";
    int rc = bindRow(st.upsert, object);
    if (rc != SQLITE_DONE)
        return db.fail(rc, what);
    rc = st.clearState.bind(1, std::int64_t(object.handle)).run();
    if (rc != SQLITE_DONE)
        return db.fail(rc, what);
    for (const StateEntry &entry : object.state) {
        st.insertState.bind(1, std::int64_t(object.handle)).bind(2, entry.classKey).bind(3, std::int64_t(entry.key));
        if (const auto *text = std::get_if<std::string>(&entry.value))
            st.insertState.bind(4, kKindString).bind(5, std::string_view(*text));
        else
            st.insertState.bind(4, kKindUlong).bind(5, std::int64_t(std::get<std::uint32_t>(entry.value)));
        rc = st.insertState.run();
        if (rc != SQLITE_DONE)
            return db.fail(rc, what);
    }
    return {};
}

/* Handles saved from elsewhere still keep the counter ahead of them. */
Status raiseCounter(Database &db, SaveStatements &st, ObjectHandle highest)
{
    int rc = st.raiseCounter.bind(1, std::int64_t(highest)).run();
    if (rc != SQLITE_DONE)
        return db.fail(rc, "saving an object");
    return {};
}

/* Folds the joined rows into records: one object's rows come together. */
Status collect(Database &db, Statement &st, std::vector<ObjectRecord> &out)
{
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        ObjectHandle handle = static_cast<ObjectHandle>(st.integer(0));
        if (out.empty() || out.back().handle != handle) {
            ObjectRecord &object = out.emplace_back();
            object.handle = handle;
            object.className = st.text(1);
            object.folder = static_cast<ObjectHandle>(st.integer(2));
            object.title = st.text(3);
            object.style = static_cast<std::uint32_t>(st.integer(4));
            object.objectId = st.text(5);
        }
        if (st.isNull(6))
            continue; /* an object without state */
        StateEntry &entry = out.back().state.emplace_back();
        entry.classKey = st.text(6);
        entry.key = static_cast<std::uint32_t>(st.integer(7));
        std::int64_t kind = st.integer(8);
        if (kind == kKindString)
            entry.value = st.text(9);
        else if (kind == kKindUlong)
            entry.value = static_cast<std::uint32_t>(st.integer(9));
        else
            return Error{db.label() + ": is damaged (a saved value of unknown kind)"};
    }
    if (rc != SQLITE_DONE)
        return db.fail(rc, "loading objects");
    return {};
}

/* The value of a state row whose handle, class key and key are columns 0
** to 2, its kind and value 3 and 4. */
Status stateEntry(Database &db, Statement &st, StateEntry &entry)
{
    entry.classKey = st.text(1);
    entry.key = static_cast<std::uint32_t>(st.integer(2));
    std::int64_t kind = st.integer(3);
    if (kind == kKindString)
        entry.value = st.text(4);
    else if (kind == kKindUlong)
        entry.value = static_cast<std::uint32_t>(st.integer(4));
    else
        return Error{db.label() + ": is damaged (a saved value of unknown kind)"};
    return {};
}

/* Every object, then every state row, each table read straight through in
** handle order and the two merged: a join would decode an object's row again
** for each of its values, and a home holds several values per object. */
Status collectAll(Database &db, std::vector<ObjectRecord> &out)
{
    auto objects = db.statement("SELECT handle, class, folder, title, style, object_id FROM object ORDER BY handle");
    if (!objects)
        return objects.error();
    int rc;
    while ((rc = objects->step()) == SQLITE_ROW) {
        ObjectRecord &object = out.emplace_back();
        object.handle = static_cast<ObjectHandle>(objects->integer(0));
        object.className = objects->text(1);
        object.folder = static_cast<ObjectHandle>(objects->integer(2));
        object.title = objects->text(3);
        object.style = static_cast<std::uint32_t>(objects->integer(4));
        object.objectId = objects->text(5);
    }
    if (rc != SQLITE_DONE)
        return db.fail(rc, "loading objects");

    auto states = db.statement("SELECT handle, class_key, key, kind, value FROM state ORDER BY handle, class_key, key");
    if (!states)
        return states.error();
    auto object = out.begin();
    while ((rc = states->step()) == SQLITE_ROW) {
        ObjectHandle handle = static_cast<ObjectHandle>(states->integer(0));
        while (object != out.end() && object->handle < handle)
            ++object;
        if (object == out.end() || object->handle != handle)
            continue; /* a value whose object is gone: never handed out */
        if (Status s = stateEntry(db, *states, object->state.emplace_back()); !s)
            return s;
    }
    if (rc != SQLITE_DONE)
        return db.fail(rc, "loading objects");
    return {};
}

} // namespace

Result<ObjectHandle> ObjectStore::allocateHandles(std::uint32_t count)
{
    if (count == 0)
        return Error{"object store: no handles asked for"};
    ObjectHandle first = 0;
    Status s = db_->write("allocating handles", [&]() -> Status {
        auto get = db_->statement("SELECT value FROM meta WHERE name='next_handle'");
        if (!get)
            return get.error();
        int rc = get->step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? Error{db_->label() + ": is damaged (the handle counter is missing)"}
                                     : db_->fail(rc, "allocating handles");
        std::int64_t next = get->integer(0);
        if (next < 1 || next > kLastHandle || kLastHandle - next + 1 < count)
            return Error{db_->label() + ": no more object handles are left"};
        auto set = db_->statement("UPDATE meta SET value=?1 WHERE name='next_handle'");
        if (!set)
            return set.error();
        rc = set->bind(1, next + count).run();
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "allocating handles");
        first = static_cast<ObjectHandle>(next);
        return {};
    });
    if (!s)
        return s.error();
    return first;
}

Result<ObjectHandle> ObjectStore::allocateHandle()
{
    return allocateHandles(1);
}

Status ObjectStore::saveObject(const ObjectRecord &object)
{
    return saveObjects(std::span<const ObjectRecord>(&object, 1));
}

Status ObjectStore::saveObjects(std::span<const ObjectRecord> objects)
{
    ObjectHandle highest = 0;
    for (const ObjectRecord &object : objects) {
        if (Status ok = checkRecord(object); !ok)
            return ok;
        highest = std::max(highest, object.handle);
    }
    if (objects.empty())
        return {};
    return db_->write("saving objects", [&]() -> Status {
        auto st = prepareSave(*db_);
        if (!st)
            return st.error();
        for (const ObjectRecord &object : objects)
            if (Status s = saveOne(*db_, *st, object); !s)
                return s;
        return raiseCounter(*db_, *st, highest);
    });
}

Status ObjectStore::updateObject(const ObjectRecord &object)
{
    if (Status ok = checkRecord(object); !ok)
        return ok;
    return db_->write("updating an object", [&]() -> Status {
        auto st = db_->statement("UPDATE object SET class=?2, folder=?3, title=?4, style=?5, object_id=?6 "
                                 "WHERE handle=?1");
        if (!st)
            return st.error();
        int rc = bindRow(*st, object);
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "updating an object");
        if (db_->changes() == 0)
            return Error{"object store: there is no object with handle " + std::to_string(object.handle)};
        return {};
    });
}

Status ObjectStore::deleteObject(ObjectHandle handle)
{
    return db_->write("deleting an object", [&]() -> Status {
        for (const char *sql : {"DELETE FROM state WHERE handle=?1", "DELETE FROM object WHERE handle=?1"}) {
            auto st = db_->statement(sql);
            if (!st)
                return st.error();
            int rc = st->bind(1, std::int64_t(handle)).run();
            if (rc != SQLITE_DONE)
                return db_->fail(rc, "deleting an object");
        }
        return {};
    });
}

Result<std::optional<ObjectRecord>> ObjectStore::loadObject(ObjectHandle handle)
{
    std::vector<ObjectRecord> found;
    Status s = db_->read("loading an object", [&]() -> Status {
        static const std::string sql =
            std::string(kSelectColumns) + "WHERE o.handle=?1 ORDER BY s.class_key, s.key";
        auto st = db_->statement(sql.c_str());
        if (!st)
            return st.error();
        st->bind(1, std::int64_t(handle));
        return collect(*db_, *st, found);
    });
    if (!s)
        return s.error();
    if (found.empty())
        return std::optional<ObjectRecord>();
    return std::optional<ObjectRecord>(std::move(found.front()));
}

Result<std::vector<ObjectRecord>> ObjectStore::loadObjects()
{
    std::vector<ObjectRecord> objects;
    Status s = db_->read("loading objects", [&]() -> Status {
        return collectAll(*db_, objects);
    });
    if (!s)
        return s.error();
    return objects;
}

} // namespace store
