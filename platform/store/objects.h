/*
** objects.h: the shell's objects in the home and each object's saved state.
**
** An object is a row (handle, class, containing folder, title, style, object
** id) that carries its whole saved state in the state's own byte form.
** Saving an object replaces its row, state and all, in one statement, so
** after any crash an object is found at its previous or its new state, never
** a mixture.  Handles come from a counter in the same file and are never
** handed out twice, not even after their object was deleted: a new object
** takes its handle in the transaction that writes its first row, which is
** an insert that never replaces another object's row.
*/
#ifndef STORE_OBJECTS_H
#define STORE_OBJECTS_H

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "store/savedstate.h"

namespace store {

class Database;

using ObjectHandle = std::uint32_t;

struct ObjectRecord {
    ObjectHandle handle = 0;
    std::string className;
    ObjectHandle folder = 0; /* 0: in no folder */
    std::string title;
    std::uint32_t style = 0;
    std::string objectId;
    SavedState state;
    /* A data file's content file (contentfiles.h), which the row names;
    ** empty for every other object. */
    std::string content;

    bool operator==(const ObjectRecord &) const = default;
};

/* A row whose saved state cannot be read: what the row itself tells. */
struct UnreadableObject {
    ObjectHandle handle = 0;
    std::string className;
    ObjectHandle folder = 0;
    std::string title;
    std::string objectId;
};

/* All calls are safe from any thread; each is one transaction. */
class ObjectStore {
public:
    explicit ObjectStore(Database &db) noexcept : db_(&db) {}

    /* A new object: the next handle (at least `lowest`) becomes the
    ** record's, and its row is inserted, in one transaction.  Refused,
    ** with nothing written, when a row holds that handle already. */
    base::Result<ObjectHandle> createObject(ObjectRecord &object, ObjectHandle lowest = 1);
    /* New objects made together (a copy of a folder and all it holds), in
    ** one transaction: each takes the next handle, in order, and a record
    ** whose folder is the handle that an earlier one of them came with is
    ** put in that one's new handle.  All land or none; the records take
    ** their handles and folders only when they land. */
    base::Result<std::vector<ObjectHandle>> createObjects(std::span<ObjectRecord> objects, ObjectHandle lowest = 1);

    /* Creates or replaces the object's row with its state (a home built
    ** from records). */
    base::Status saveObject(const ObjectRecord &object);
    /* saveObject for each, all in one transaction: all land or none. */
    base::Status saveObjects(std::span<const ObjectRecord> objects);
    /* The shell's saves: each row that is in the home replaced, state and
    ** all, the open-view records of viewsClosed removed and those of
    ** viewsOpened added, in one transaction.  A row that is gone from the
    ** home is never made again: the handles of those come back, and nothing
    ** of them was written. */
    base::Result<std::vector<ObjectHandle>> saveExisting(std::span<const ObjectRecord> objects,
                                                         std::span<const ObjectHandle> viewsClosed = {},
                                                         std::span<const ObjectHandle> viewsOpened = {});
    /* Whether the home holds already what saveExisting would write: each
    ** row as it is, no record of viewsClosed, a record of each of
    ** viewsOpened.  Then nothing needs writing, not even where nothing
    ** can be written. */
    base::Result<bool> holds(std::span<const ObjectRecord> objects, std::span<const ObjectHandle> viewsClosed = {},
                             std::span<const ObjectHandle> viewsOpened = {});
    /* Replaces the row of an existing object and keeps its state. */
    base::Status updateObject(const ObjectRecord &object);
    /* Removes the object with its state; an absent object is no error. */
    base::Status deleteObject(ObjectHandle handle);
    /* Removes all the objects in one transaction, or none: refused when
    ** a row that is not among them lies in one of them. */
    base::Status deleteObjects(std::span<const ObjectHandle> handles);
    /* The content files that rows name, from one snapshot. */
    base::Result<std::set<std::string>> contentFiles();
    /* How many rows are of the class. */
    base::Result<std::uint64_t> countOfClass(std::string_view className);

    /* The record that an object has a view open, for a start after a shell
    ** that could not close it; deleting the object removes it too. */
    base::Status recordOpenView(ObjectHandle handle);
    base::Result<std::vector<ObjectHandle>> openViews();
    /* Whether the desktop was locked up when its shell ended. */
    base::Status setLockedUp(bool lockedUp);
    base::Result<bool> lockedUp();

    base::Result<std::optional<ObjectRecord>> loadObject(ObjectHandle handle);
    /* Every object with its state, in handle order, from one snapshot.
    ** A row whose state cannot be read fails the load, unless `unreadable`
    ** is given: the row is then told there and left out. */
    base::Result<std::vector<ObjectRecord>> loadObjects(std::vector<UnreadableObject> *unreadable = nullptr);

private:
    Database *db_;
};

} // namespace store

#endif /* STORE_OBJECTS_H */
