/*
** objects.cpp: the tables "object" and "meta" of objects.db.
*/
#include "store/objects.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

#include "store/database.h"

namespace store {

namespace {

// Keeps objects as rows of an SQLite table, together with a record of which views are open, a
// lock-up flag and the counter that new handles are drawn from. The public methods, directly or
// through one another, hand a body to Database::write() or read(), so an error returned from a
// write body undoes all that the body did. Records go in through bindRow() and bindWhole() and
// come back through collect(), which rely on fixed parameter and column numbers. Results gather in
// locals outside the body and are handed out only once the transaction has succeeded.
constexpr std::int64_t kLastHandle = 0xFFFFFFFFll;

// collect() reads these columns by position, 0 for handle up to 6 for state and 7 for content, so
// a change of order or number here must be made there too. The text ends in a space because
// callers append their own WHERE or ORDER BY.
const char kSelectObjects[] = "SELECT handle, class, folder, title, style, object_id, state, content FROM object ";

/* The statements one save needs, fetched once per transaction. */
struct SaveStatements {
    // Inserts a new row or, when the handle is there already, updates it in place; INSERT OR
    // REPLACE would delete the old row and insert another.
    Statement upsert;
    Statement raiseCounter;
};

base::Result<SaveStatements> prepareSave(Database &db)
{
    auto upsert = db.statement(
        "INSERT INTO object(handle, class, folder, title, style, object_id, state, content) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
        "ON CONFLICT(handle) DO UPDATE SET class=excluded.class, folder=excluded.folder, "
        "title=excluded.title, style=excluded.style, object_id=excluded.object_id, state=excluded.state, "
        "content=excluded.content");
    if (!upsert)
        return upsert.error();
    // The counter only moves up: with next_handle at 10, saving handle 7 gives max(10, 8) and
    // leaves 10, while saving handle 15 gives max(10, 16) and sets 16.
    auto raise = db.statement("UPDATE meta SET value=max(value, ?1 + 1) WHERE name='next_handle'");
    if (!raise)
        return raise.error();
    return SaveStatements{std::move(*upsert), std::move(*raise)};
}

// Handle 0 means "not numbered yet", as createObjects() treats it, so it may not become a row's
// key here. Callers check before they call write(), so a bad record is refused without a
// transaction being opened.
base::Status checkRecord(const ObjectRecord &object)
{
    if (object.handle == 0)
        return base::Error{"object store: an object cannot be saved with handle 0"};
    return {};
}

// Binds ?1 to ?6, everything but the state and the content file. The INSERT and UPDATE statements
// share these numbers; in the UPDATEs ?1 is the handle in the WHERE clause, so their text must
// keep the numbering even though ?1 comes last.
Statement &bindRow(Statement &st, const ObjectRecord &object)
{
    return st.bind(1, std::int64_t(object.handle))
        .bind(2, object.className)
        .bind(3, std::int64_t(object.folder))
        .bind(4, object.title)
        .bind(5, std::int64_t(object.style))
        .bind(6, object.objectId);
}

/* The row's columns with its state and content file (?7, ?8). */
Statement &bindWhole(Statement &st, const ObjectRecord &object)
{
    return bindRow(st, object).bindBlob(7, std::string_view(object.state.bytes())).bind(8, object.content);
}

// Runs the batch's one upsert statement again with this record's values. An error returned from
// here ends the body of saveObjects(), so the records saved before it in the batch are rolled back
// as well.
base::Status saveOne(Database &db, SaveStatements &st, const ObjectRecord &object)
{
    int rc = bindWhole(st.upsert, object).run();
    if (rc != SQLITE_DONE)
        return db.fail(rc, "saving an object");
    return {};
}

/* Handles saved from elsewhere still keep the counter ahead of them. */
base::Status raiseCounter(Database &db, SaveStatements &st, ObjectHandle highest)
{
    int rc = st.raiseCounter.bind(1, std::int64_t(highest)).run();
    if (rc != SQLITE_DONE)
        return db.fail(rc, "saving an object");
    return {};
}

/* The rows of a SELECT of kSelectObjects, in the order it gives them.  A
** row whose state cannot be read fails, or goes to `unreadable` when given. */
base::Status collect(Database &db, Statement &st, std::vector<ObjectRecord> &out,
               std::vector<UnreadableObject> *unreadable = nullptr)
{
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // The record is built in place at the end of `out` and taken off again if its state turns
        // out unreadable. The reference holds only until `out` next grows or shrinks.
        ObjectRecord &object = out.emplace_back();
        object.handle = static_cast<ObjectHandle>(st.integer(0));
        object.className = st.text(1);
        object.folder = static_cast<ObjectHandle>(st.integer(2));
        object.title = st.text(3);
        object.style = static_cast<std::uint32_t>(st.integer(4));
        object.objectId = st.text(5);
        object.content = st.text(7);
        std::optional<SavedState> state = SavedState::fromBytes(st.blobBytes(6));
        if (state) {
            object.state = std::move(*state);
            continue;
        }
        // Here `out` still ends with the half-filled record, so a caller must not use `out` after
        // an error.
        if (unreadable == nullptr)
            return base::Error{db.label() + ": is damaged (the saved state of object " + std::to_string(object.handle) +
                         " cannot be read)"};
        // The names are moved out before pop_back(), which destroys the record that `object`
        // refers to. The columns other than the state were read without trouble, so the caller can
        // still say which object is affected.
        unreadable->push_back(UnreadableObject{object.handle, std::move(object.className), object.folder,
                                               std::move(object.title), std::move(object.objectId)});
        out.pop_back();
    }
    // The loop ends on SQLITE_DONE when the rows ran out and on another code when reading broke
    // off; without this test a partial list would pass for a whole one.
    if (rc != SQLITE_DONE)
        return db.fail(rc, "loading objects");
    return {};
}

/* Handles as a JSON array, for statements that take a set of them. */
std::string handleList(std::span<const ObjectHandle> handles)
{
    // Handles 3 and 17 give "[3,17]", and no handles give "[]". A set of whatever size thus goes
    // in as one bound parameter for json_each(), so the SQL text stays the same and its cached
    // statement can be used again.
    std::string list = "[";
    for (ObjectHandle handle : handles) {
        if (list.size() > 1)
            list += ',';
        list += std::to_string(handle);
    }
    return list + "]";
}

/* Inside a write: the counter's value, checked. */
base::Result<std::int64_t> nextHandle(Database &db, std::string_view what)
{
    auto get = db.statement("SELECT value FROM meta WHERE name='next_handle'");
    if (!get)
        return get.error();
    int rc = get->step();
    // SQLITE_DONE means that the query worked but found no counter row, which is reported as
    // damage rather than taken as a counter of 1. Only the row's presence is checked here;
    // createObjects() checks the range.
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? base::Error{db.label() + ": is damaged (the handle counter is missing)"}
                                 : db.fail(rc, what);
    return get->integer(0);
}

/* Inside a read: each row of the query handed to `take`. */
template <class Take>
base::Status eachRow(Database &db, const char *sql, std::string_view what, Take take)
{
    // `take` is called while the statement stands on a row, and must copy what it wants to keep,
    // since the next step moves on.
    auto st = db.statement(sql);
    if (!st)
        return st.error();
    int rc;
    while ((rc = st->step()) == SQLITE_ROW)
        take(*st);
    if (rc != SQLITE_DONE)
        return db.fail(rc, what);
    return {};
}

// Sets the counter outright, without the max() of the save path, so the caller must not pass less
// than the stored value. createObjects() meets this by starting its numbering at the stored value
// or above.
base::Status setNextHandle(Database &db, std::int64_t value, std::string_view what)
{
    auto set = db.statement("UPDATE meta SET value=?1 WHERE name='next_handle'");
    if (!set)
        return set.error();
    if (int rc = set->bind(1, value).run(); rc != SQLITE_DONE)
        return db.fail(rc, what);
    return {};
}

} // namespace

// A batch of one over the caller's own record, so the new handle is also written into `object`. On
// success there is exactly one handle, which makes front() valid.
base::Result<ObjectHandle> ObjectStore::createObject(ObjectRecord &object, ObjectHandle lowest)
{
    auto handles = createObjects(std::span<ObjectRecord>(&object, 1), lowest);
    if (!handles)
        return handles.error();
    return handles->front();
}

// Gives the records consecutive handles in the order they come and inserts them all or none. The
// caller's records get their new handles and folders only after the commit.
base::Result<std::vector<ObjectHandle>> ObjectStore::createObjects(std::span<ObjectRecord> objects,
                                                                   ObjectHandle lowest)
{
    constexpr std::string_view what = "creating an object";
    std::vector<ObjectRecord> rows;
    if (objects.empty())
        return std::vector<ObjectHandle>{};
    base::Status s = db_->write(what, [&]() -> base::Status {
        // The numbering is done on a copy, so after a rollback the caller's records still have the
        // handles and folders they came with.
        rows.assign(objects.begin(), objects.end());
        auto next = nextHandle(*db_, what);
        if (!next)
            return next.error();
        // Starts at the largest of the counter, `lowest` and 1. With the counter at 12 and
        // `lowest` 100, three records get 100, 101 and 102 and the counter becomes 103; 12 to 99
        // are passed over.
        std::int64_t handle = std::max<std::int64_t>(*next, std::max<ObjectHandle>(lowest, 1));
        // The last handle of the batch is tested before anything is inserted. From 4294967294 two
        // records still fit, the second getting 4294967295, but three are refused. The sum is made
        // in 64 bits, so it does not wrap at the 32-bit limit.
        if (handle < 1 || handle + std::int64_t(rows.size()) - 1 > kLastHandle)
            return base::Error{db_->label() + ": no more object handles are left"};
        auto insert = db_->statement("INSERT INTO object(handle, class, folder, title, style, object_id, state, "
                                     "content) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (!insert)
            return insert.error();
        std::unordered_map<ObjectHandle, ObjectHandle> renamed; /* the handle each came with: its new one */
        for (ObjectRecord &row : rows) {
            // Lets a folder and its contents be created together. With the counter at 20, records
            // (handle 5, folder 1) and (handle 6, folder 5) become (20, 1) and (21, 20). Only
            // records earlier in the batch are known here, so a folder must come before what it
            // holds; a folder handle not found is kept as given.
            if (auto in = renamed.find(row.folder); in != renamed.end())
                row.folder = in->second;
            // Handle 0 is not remembered, or a later record with folder 0 would be moved into an
            // object that merely had no handle yet.
            if (row.handle != 0)
                renamed.insert_or_assign(row.handle, static_cast<ObjectHandle>(handle));
            // The increment leaves `handle` one past the last one given when the loop ends, which
            // is the value the counter is then set to.
            row.handle = static_cast<ObjectHandle>(handle++);
            int rc = bindWhole(*insert, row).run();
            // The connection uses extended result codes, whose low byte is the primary code:
            // SQLITE_CONSTRAINT_PRIMARYKEY is 1555, and 1555 & 0xFF is 19, SQLITE_CONSTRAINT. The
            // plain INSERT makes a handle already in use fail here instead of overwriting that
            // object.
            if ((rc & 0xFF) == SQLITE_CONSTRAINT)
                return base::Error{db_->label() + ": is damaged (the handle counter points at object " +
                                   std::to_string(row.handle) + ", which is there already)"};
            if (rc != SQLITE_DONE)
                return db_->fail(rc, what);
        }
        return setNextHandle(*db_, handle, what);
    });
    if (!s)
        return s.error();
    std::vector<ObjectHandle> handles;
    for (size_t i = 0; i < rows.size(); ++i) {
        objects[i].handle = rows[i].handle;
        objects[i].folder = rows[i].folder;
        handles.push_back(rows[i].handle);
    }
    return handles;
}

base::Status ObjectStore::saveObject(const ObjectRecord &object)
{
    return saveObjects(std::span<const ObjectRecord>(&object, 1));
}

// Inserts or overwrites each record under the handle it carries. The first loop refuses a zero
// handle before anything is written and finds the highest handle, so one counter update serves the
// whole batch.
base::Status ObjectStore::saveObjects(std::span<const ObjectRecord> objects)
{
    ObjectHandle highest = 0;
    for (const ObjectRecord &object : objects) {
        if (base::Status ok = checkRecord(object); !ok)
            return ok;
        highest = std::max(highest, object.handle);
    }
    // Nothing to save succeeds at once, without taking the write lock and even where write() would
    // refuse because the file is read-only.
    if (objects.empty())
        return {};
    return db_->write("saving objects", [&]() -> base::Status {
        auto st = prepareSave(*db_);
        if (!st)
            return st.error();
        for (const ObjectRecord &object : objects)
            if (base::Status s = saveOne(*db_, *st, object); !s)
                return s;
        // In the same transaction as the rows, so no other process can see a new row while the
        // counter still points at or below its handle.
        return raiseCounter(*db_, *st, highest);
    });
}

// Updates only rows that still exist: an object deleted in the meantime is not brought back, and
// its handle is returned while the others are saved. No row gets a new handle, so the counter is
// left alone. Changes to the open views land in the same transaction.
base::Result<std::vector<ObjectHandle>> ObjectStore::saveExisting(std::span<const ObjectRecord> objects,
                                                                  std::span<const ObjectHandle> viewsClosed,
                                                                  std::span<const ObjectHandle> viewsOpened)
{
    for (const ObjectRecord &object : objects)
        if (base::Status ok = checkRecord(object); !ok)
            return ok.error();
    std::vector<ObjectHandle> gone;
    if (objects.empty() && viewsClosed.empty() && viewsOpened.empty())
        return gone;
    constexpr std::string_view what = "saving objects";
    base::Status s = db_->write(what, [&]() -> base::Status {
        gone.clear();
        auto update = db_->statement("UPDATE object SET class=?2, folder=?3, title=?4, style=?5, object_id=?6, "
                                     "state=?7, content=?8 WHERE handle=?1");
        if (!update)
            return update.error();
        for (const ObjectRecord &object : objects) {
            int rc = bindWhole(*update, object).run();
            if (rc != SQLITE_DONE)
                return db_->fail(rc, what);
            // SQLite counts the rows that the WHERE clause matched, even when the new values equal
            // the old, so 0 means that the row is missing and not that nothing differed.
            if (db_->changes() == 0)
                gone.push_back(object.handle);
        }
        /* A view of an object that is gone from the home is not recorded. */
        for (auto [handles, sql] : {std::pair{viewsClosed, "DELETE FROM open_view WHERE handle IN "
                                                           "(SELECT value FROM json_each(?1))"},
                                    std::pair{viewsOpened, "INSERT OR IGNORE INTO open_view(handle) "
                                                           "SELECT handle FROM object WHERE handle IN "
                                                           "(SELECT value FROM json_each(?1))"}}) {
            // The closed views are handled before the opened ones, so a handle in both lists ends
            // up recorded as open if its object exists.
            if (handles.empty())
                continue;
            auto st = db_->statement(sql);
            if (!st)
                return st.error();
            const std::string list = handleList(handles);
            if (int rc = st->bind(1, std::string_view(list)).run(); rc != SQLITE_DONE)
                return db_->fail(rc, what);
        }
        return {};
    });
    if (!s)
        return s.error();
    return gone;
}

// Tells whether the home already has just these records and view states, all compared in one
// snapshot. A difference ends the body early with success and `same` false, because it is an
// answer and not a failure; a stored state that cannot be read is an error.
base::Result<bool> ObjectStore::holds(std::span<const ObjectRecord> objects,
                                      std::span<const ObjectHandle> viewsClosed,
                                      std::span<const ObjectHandle> viewsOpened)
{
    bool same = true;
    base::Status s = db_->read("comparing objects", [&]() -> base::Status {
        static const std::string sql = std::string(kSelectObjects) + "WHERE handle=?1";
        for (const ObjectRecord &object : objects) {
            // Asked for anew for each object: the cache spares preparing it again, and releasing
            // it at the end of the round resets it for the next handle.
            auto st = db_->statement(sql.c_str());
            if (!st)
                return st.error();
            std::vector<ObjectRecord> found;
            st->bind(1, std::int64_t(object.handle));
            if (base::Status got = collect(*db_, *st, found); !got)
                return got;
            // A missing object leaves `found` empty and counts as a difference; the size test also
            // keeps front() from being called on an empty vector.
            if (found.size() != 1 || found.front() != object) {
                same = false;
                return {};
            }
        }
        for (auto [handles, wanted] : {std::pair{viewsClosed, false}, std::pair{viewsOpened, true}}) {
            for (ObjectHandle handle : handles) {
                auto recorded = db_->statement("SELECT count(*) FROM open_view WHERE handle=?1");
                if (!recorded)
                    return recorded.error();
                int rc = recorded->bind(1, std::int64_t(handle)).step();
                // A count(*) query gives one row even when nothing matches, so anything else,
                // SQLITE_DONE included, is a failure.
                if (rc != SQLITE_ROW)
                    return db_->fail(rc, "comparing objects");
                // For a view that should be closed, a count of 1 gives true != false, a
                // difference; a count of 0 agrees.
                if ((recorded->integer(0) != 0) != wanted) {
                    same = false;
                    return {};
                }
            }
        }
        return {};
    });
    if (!s)
        return s.error();
    return same;
}

// Changes the descriptive columns only and leaves the stored state and content file name as they
// are. Unlike saveExisting(), it makes a missing object an error.
base::Status ObjectStore::updateObject(const ObjectRecord &object)
{
    if (base::Status ok = checkRecord(object); !ok)
        return ok;
    return db_->write("updating an object", [&]() -> base::Status {
        auto st = db_->statement("UPDATE object SET class=?2, folder=?3, title=?4, style=?5, object_id=?6 "
                                 "WHERE handle=?1");
        if (!st)
            return st.error();
        int rc = bindRow(*st, object).run();
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "updating an object");
        if (db_->changes() == 0)
            return base::Error{"object store: there is no object with handle " + std::to_string(object.handle)};
        return {};
    });
}

// Succeeds when there is no such object. It does not look for objects inside this one, as
// deleteObjects() does.
base::Status ObjectStore::deleteObject(ObjectHandle handle)
{
    return db_->write("deleting an object", [&]() -> base::Status {
        auto st = db_->statement("DELETE FROM object WHERE handle=?1");
        if (!st)
            return st.error();
        int rc = st->bind(1, std::int64_t(handle)).run();
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "deleting an object");
        return {};
    });
}

// Deletes the whole set or nothing. Handles without an object are passed over, and an empty set
// succeeds without a transaction.
base::Status ObjectStore::deleteObjects(std::span<const ObjectHandle> handles)
{
    if (handles.empty())
        return {};
    const std::string list = handleList(handles);
    return db_->write("deleting objects", [&]() -> base::Status {
        // Looks for an object that lies directly in a listed one but is not listed itself. If 5
        // holds 6 and 7, deleting {5, 6} is refused because of 7, and {5, 6, 7} goes through
        // unless one of them holds something else. The check shares the write transaction with the
        // deletes, so no other writer can put an object into a folder in between.
        auto left = db_->statement("SELECT handle FROM object WHERE folder IN (SELECT value FROM json_each(?1)) "
                                   "AND handle NOT IN (SELECT value FROM json_each(?1)) LIMIT 1");
        if (!left)
            return left.error();
        int rc = left->bind(1, std::string_view(list)).step();
        if (rc == SQLITE_ROW)
            return base::Error{db_->label() + ": deleting objects: refused, object " + std::to_string(left->integer(0)) +
                         " is inside them and would be left without its folder"};
        if (rc != SQLITE_DONE)
            return db_->fail(rc, "deleting objects");
        // The views go together with their objects, so openViews() does not return handles that
        // were deleted here.
        for (const char *sql : {"DELETE FROM object WHERE handle IN (SELECT value FROM json_each(?1))",
                                "DELETE FROM open_view WHERE handle IN (SELECT value FROM json_each(?1))"}) {
            auto st = db_->statement(sql);
            if (!st)
                return st.error();
            if (rc = st->bind(1, std::string_view(list)).run(); rc != SQLITE_DONE)
                return db_->fail(rc, "deleting objects");
        }
        return {};
    });
}

// An empty content column means that the object has no content file, and such rows are left out. A
// name used by several objects appears once.
base::Result<std::set<std::string>> ObjectStore::contentFiles()
{
    std::set<std::string> names;
    base::Status s = db_->read("reading the content files' names", [&]() -> base::Status {
        names.clear();
        return eachRow(*db_, "SELECT content FROM object WHERE content<>''", "reading the content files' names",
                       [&](Statement &st) { names.insert(st.text(0)); });
    });
    if (!s)
        return s.error();
    return names;
}

base::Result<std::uint64_t> ObjectStore::countOfClass(std::string_view className)
{
    std::uint64_t count = 0;
    base::Status s = db_->read("counting objects", [&]() -> base::Status {
        auto st = db_->statement("SELECT count(*) FROM object WHERE class=?1");
        if (!st)
            return st.error();
        int rc = st->bind(1, className).step();
        // As with every count(*) query, no match is still a row, holding 0, so an unknown class
        // gives 0 and not an error.
        if (rc != SQLITE_ROW)
            return db_->fail(rc, "counting objects");
        count = static_cast<std::uint64_t>(st->integer(0));
        return {};
    });
    if (!s)
        return s.error();
    return count;
}

// Recording a view that is already recorded is no error. The handle is taken as given, without the
// look into the object table that saveExisting() makes.
base::Status ObjectStore::recordOpenView(ObjectHandle handle)
{
    return db_->write("recording an open view", [&]() -> base::Status {
        auto st = db_->statement("INSERT OR IGNORE INTO open_view(handle) VALUES(?1)");
        if (!st)
            return st.error();
        if (int rc = st->bind(1, std::int64_t(handle)).run(); rc != SQLITE_DONE)
            return db_->fail(rc, "recording an open view");
        return {};
    });
}

base::Result<std::vector<ObjectHandle>> ObjectStore::openViews()
{
    std::vector<ObjectHandle> handles;
    base::Status s = db_->read("reading the open views", [&]() -> base::Status {
        handles.clear();
        return eachRow(*db_, "SELECT handle FROM open_view ORDER BY handle", "reading the open views",
                       [&](Statement &st) { handles.push_back(static_cast<ObjectHandle>(st.integer(0))); });
    });
    if (!s)
        return s.error();
    return handles;
}

// INSERT OR REPLACE creates the row the first time, so the flag need not be in the table
// beforehand; lockedUp() reads a missing row as false.
base::Status ObjectStore::setLockedUp(bool lockedUp)
{
    return db_->write("recording the lock-up", [&]() -> base::Status {
        auto st = db_->statement("INSERT OR REPLACE INTO meta(name, value) VALUES('locked_up', ?1)");
        if (!st)
            return st.error();
        if (int rc = st->bind(1, std::int64_t(lockedUp ? 1 : 0)).run(); rc != SQLITE_DONE)
            return db_->fail(rc, "recording the lock-up");
        return {};
    });
}

base::Result<bool> ObjectStore::lockedUp()
{
    bool locked = false;
    base::Status s = db_->read("reading the lock-up", [&]() -> base::Status {
        auto st = db_->statement("SELECT value FROM meta WHERE name='locked_up'");
        if (!st)
            return st.error();
        int rc = st->step();
        // A row gives the flag, SQLITE_DONE means that it was never set and leaves `locked` false,
        // and any other code is an error.
        if (rc == SQLITE_ROW)
            locked = st->integer(0) != 0;
        else if (rc != SQLITE_DONE)
            return db_->fail(rc, "reading the lock-up");
        return {};
    });
    if (!s)
        return s.error();
    return locked;
}

// A handle without an object gives an empty optional, not an error; an object whose saved state
// cannot be read is an error.
base::Result<std::optional<ObjectRecord>> ObjectStore::loadObject(ObjectHandle handle)
{
    std::vector<ObjectRecord> found;
    base::Status s = db_->read("loading an object", [&]() -> base::Status {
        static const std::string sql = std::string(kSelectObjects) + "WHERE handle=?1";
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

// Loads all objects by ascending handle. With `unreadable` given, rows with a bad state are
// appended to it and the rest still load; without it, the first such row fails the whole call.
base::Result<std::vector<ObjectRecord>> ObjectStore::loadObjects(std::vector<UnreadableObject> *unreadable)
{
    std::vector<ObjectRecord> objects;
    base::Status s = db_->read("loading objects", [&]() -> base::Status {
        static const std::string sql = std::string(kSelectObjects) + "ORDER BY handle";
        auto st = db_->statement(sql.c_str());
        if (!st)
            return st.error();
        return collect(*db_, *st, objects, unreadable);
    });
    if (!s)
        return s.error();
    return objects;
}

} // namespace store
