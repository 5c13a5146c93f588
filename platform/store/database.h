/*
** database.h: one SQLite file of the home (or an in-memory stand-in), opened
** only after its header, kind and schema version have been checked, with one
** connection that a mutex guards.  Every use is a transaction: write() runs a
** body in BEGIN IMMEDIATE ... COMMIT, so a body either lands whole or not at
** all, and two processes on one home queue behind each other's writers.
**
** A file that this process cannot write (a read-only file system or file,
** a full disk) is opened for reading only: every read works, and every
** write is refused at once with the reason, the file left as it is.
*/
#ifndef STORE_DATABASE_H
#define STORE_DATABASE_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "store/statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace store {

/* An SQLite connection owned by its handle: closed when the handle goes. */
struct ConnectionCloser {
    void operator()(sqlite3 *db) const noexcept;
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

/* The one way a connection is made (sqlite3_open_v2 flags, never shared
** between threads): with the home's settings (extended result codes, a
** busy timeout), or an error that starts with `failure`; what kept the file
** from being written, when that was it, goes to *unwritable. */
base::Result<Connection> openConnection(const char *name, int flags, const std::string &failure,
                                        std::string *unwritable = nullptr);

/* What a database file of the home must be. */
struct Schema {
    const char *kind;          /* words for messages: "object database" */
    std::uint32_t applicationId; /* tells this file from any other SQLite file */
    int version;               /* PRAGMA user_version this program writes and reads */
    const char *createSql;     /* the tables, run once when the file is made */
    std::vector<const char *> tables; /* must all be there when the file is opened */
    /* Files from this version on are brought to `version` when opened, by
    ** upgrade(db, fromVersion) inside the write transaction that then sets
    ** the new version; a failure leaves the file as it was. */
    int oldestUpgradable;
    base::Status (*upgrade)(class Database &db, int fromVersion);
};

class Database {
public:
    /* With a reason why the home cannot be written, the file is opened
    ** for reading only; without one, for reading only when it turns out
    ** that it cannot be written. */
    static base::Result<std::unique_ptr<Database>> open(const std::filesystem::path &file, const Schema &schema,
                                                  std::string_view whyNotWritable = {});
    static base::Result<std::unique_ptr<Database>> openMemory(const Schema &schema);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /* Runs body() inside one write transaction under the mutex.  The body
    ** returns a Status; any failure rolls the whole transaction back. */
    template <class F>
    base::Status write(std::string_view what, F &&body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (damaged_)
            return base::Error{label_ + ": " + std::string(what) + ": refused, the file is damaged"};
        if (!whyNotWritable_.empty() && !(reopen_ && reopenForWriting()))
            return base::Error{label_ + ": " + std::string(what) + ": " + whyNotWritable_};
        try {
            if (base::Status s = begin(true, what); !s)
                return s;
            return finish(body(), what);
        } catch (const std::exception &e) {
            return finish(base::Error{label_ + ": " + std::string(what) + ": " + e.what()}, what);
        }
    }

    /* Runs body() inside one read transaction: one consistent snapshot. */
    template <class F>
    base::Status read(std::string_view what, F &&body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            if (base::Status s = begin(false, what); !s)
                return s;
            return finish(body(), what);
        } catch (const std::exception &e) {
            return finish(base::Error{label_ + ": " + std::string(what) + ": " + e.what()}, what);
        }
    }

    /* Inside a body only: a cached prepared statement, reset when released. */
    base::Result<Statement> statement(const char *sql);
    /* Inside a body only: the error for a failed SQLite call. */
    base::Error fail(int rc, std::string_view what);

    /* Inside a body only: rows changed by the last statement. */
    std::int64_t changes() const noexcept;

    const std::string &label() const noexcept { return label_; }
    /* Empty while the file can be written; else why not (it is open for
    ** reading only). */
    std::string whyNotWritable() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return whyNotWritable_;
    }

private:
    Database(Connection db, std::string label) noexcept;
    static base::Result<std::unique_ptr<Database>> ready(Connection db, const std::string &label, const Schema &schema,
                                                   std::int64_t version);
    base::Status begin(bool forWrite, std::string_view what);
    base::Status bringUpToDate(const Schema &schema);
    base::Status finish(base::Status result, std::string_view what);

    struct Finalizer {
        void operator()(sqlite3_stmt *stmt) const noexcept;
    };

    Connection db_;
    std::string label_;
    mutable std::mutex mutex_;
    bool damaged_ = false;
    std::string whyNotWritable_; /* empty: writable */
    /* Where a file opened only for reading because a write failed may be
    ** opened for writing again. */
    struct Reopen {
        std::filesystem::path file;
        const Schema *schema;
    };
    std::optional<Reopen> reopen_;
    bool reopenForWriting();
    std::map<std::string, std::unique_ptr<sqlite3_stmt, Finalizer>, std::less<>> cache_;
};

} // namespace store

#endif /* STORE_DATABASE_H */
