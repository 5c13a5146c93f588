/*
** database.cpp: opening, making and using one database file of the home.
**
** A file is made under a temporary name and linked into place only when it
** is complete, so no reader ever meets a half-made file, and two processes
** making the same home at once end with one file.  An existing file has its
** header read with plain I/O before SQLite touches it: a file that is not a
** database, a database of another program, or one of a newer schema is
** reported and left exactly as it is.
*/
#include "store/database.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace store {
namespace fs = std::filesystem;

namespace {

/* Writers of another process hold the lock for at most one save. */
constexpr int kBusyTimeoutMs = 10000;
constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3"; /* and its terminator: 16 bytes */

std::uint32_t bigEndian32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

/* How messages name a file of the home. */
std::string fileLabel(const fs::path &file, const Schema &schema)
{
    return "home " + std::string(schema.kind) + " " + file.string();
}

base::Error fileError(const fs::path &file, const Schema &schema, const std::string &problem)
{
    return base::Error{fileLabel(file, schema) + ": " + problem};
}

const char kUntouched[] = "; the file was left as it is";

/* Kind and schema version, from the raw header or from SQLite alike. */
base::Status classify(const fs::path &file, const Schema &schema, std::uint32_t appId, std::uint32_t version)
{
    if (appId != schema.applicationId)
        return fileError(file, schema, "is an SQLite database of another kind, not the shell's " +
                                           std::string(schema.kind) + kUntouched);
    if (version > static_cast<std::uint32_t>(schema.version))
        return fileError(file, schema, "has schema version " + std::to_string(version) +
                                           ", newer than version " + std::to_string(schema.version) +
                                           " that this program knows" + kUntouched);
    bool upgradable = schema.upgrade != nullptr && version >= static_cast<std::uint32_t>(schema.oldestUpgradable);
    if (version < static_cast<std::uint32_t>(schema.version) && !upgradable)
        return fileError(file, schema, "has schema version " + std::to_string(version) +
                                           ", which this program cannot read" + kUntouched);
    return {};
}

/* The checks that need no SQLite: magic, kind and schema version. */
base::Status checkHeader(const fs::path &file, const Schema &schema)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fileError(file, schema, std::string("cannot be read: ") + std::strerror(errno));
    std::array<unsigned char, kHeaderSize> header{};
    ssize_t got = ::pread(fd, header.data(), header.size(), 0);
    int readErrno = errno;
    (void)::close(fd);   // only read from: nothing the close could tell
    if (got < 0)
        return fileError(file, schema, std::string("cannot be read: ") + std::strerror(readErrno));
    if (got == 0)
        return fileError(file, schema, std::string("is an empty file, not a database") + kUntouched);
    if (static_cast<std::size_t>(got) < kHeaderSize || std::memcmp(header.data(), kMagic, sizeof(kMagic)) != 0)
        return fileError(file, schema,
                         std::string("is not a database (damaged, or not made by the shell)") + kUntouched);
    return classify(file, schema, bigEndian32(&header[68]), bigEndian32(&header[60]));
}

std::string sqliteMessage(sqlite3 *db, int rc)
{
    const char *msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return msg != nullptr ? msg : sqlite3_errstr(rc);
}

int exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int queryInt(sqlite3 *db, const char *sql, std::int64_t &out)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(stmt, 0);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

void closeUntouched(Connection db)
{
    /* A file that failed its checks is not checkpointed into on close. */
    int on = 1;
    if (db != nullptr)
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &on);
}

std::string writeBlocker(sqlite3 *db, int rc);

} // namespace

base::Result<Connection> openConnection(const char *name, int flags, const std::string &failure,
                                        std::string *unwritable)
{
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(name, &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw); /* SQLite hands back a handle to close even when it fails */
    if (rc != SQLITE_OK) {
        if (unwritable != nullptr)
            *unwritable = writeBlocker(db.get(), rc);
        return base::Error{failure + sqliteMessage(db.get(), rc)};
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

namespace {

base::Status createSchema(sqlite3 *db, const Schema &schema, const std::string &label)
{
    std::string sql = "BEGIN IMMEDIATE;";
    sql += "PRAGMA application_id=" + std::to_string(static_cast<std::int32_t>(schema.applicationId)) + ";";
    sql += "PRAGMA user_version=" + std::to_string(schema.version) + ";";
    sql += schema.createSql;
    sql += ";COMMIT;";
    int rc = exec(db, sql.c_str());
    if (rc != SQLITE_OK) {
        std::string msg = sqliteMessage(db, rc);
        exec(db, "ROLLBACK");
        return base::Error{label + ": cannot be made: " + msg};
    }
    return {};
}

std::string temporaryName(const fs::path &file)
{
    std::random_device rd;
    return file.string() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
}

/* So that the new name survives a crash; a file system that cannot sync
** a directory (some refuse it) still has the complete file. */
void syncDirectory(const fs::path &dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        (void)::close(fd);
    }
}

/* Makes the file complete under a temporary name, then links it into place.
** Losing the race to another process that made it first is no failure. */
base::Status createFile(const fs::path &file, const Schema &schema)
{
    const std::string tmp = temporaryName(file);
    auto opened = openConnection(tmp.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 fileLabel(file, schema) + ": cannot be made: ");
    if (!opened) {
        (void)::unlink(tmp.c_str());   // SQLite may have made nothing
        return opened.error();
    }
    sqlite3 *db = opened->get();
    /* The home holds sealed passwords: never readable by others. */
    base::Status made = ::chmod(tmp.c_str(), S_IRUSR | S_IWUSR) == 0
                            ? createSchema(db, schema, fileLabel(file, schema))
                            : fileError(file, schema, std::string("cannot be made: ") + std::strerror(errno));
    if (made) {
        /* The mode lives in the header; set it now so the file is whole. */
        if (int rc = exec(db, "PRAGMA journal_mode=WAL"); rc != SQLITE_OK)
            made = fileError(file, schema, "cannot be made: " + sqliteMessage(db, rc));
    }
    int rc = sqlite3_close_v2(opened->release());
    if (made && rc != SQLITE_OK)
        made = fileError(file, schema, "cannot be made: " + std::string(sqlite3_errstr(rc)));
    if (made && ::link(tmp.c_str(), file.c_str()) != 0 && errno != EEXIST) {
        int linkErrno = errno;
        if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0 &&
            errno != EEXIST)
            made = fileError(file, schema, std::string("cannot be made: ") + std::strerror(linkErrno));
    }
    /* The temporary name and its log and index go; those SQLite did not make are not there. */
    (void)::unlink(tmp.c_str());
    (void)::unlink((tmp + "-wal").c_str());
    (void)::unlink((tmp + "-shm").c_str());
    if (made)
        syncDirectory(file.parent_path());
    return made;
}

/* The system's reason for a failed call, when it is one that stops every
** write to the home. */
std::string blockingCause(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EFBIG:
        return "the file may grow no further: the process's file size limit is reached";
    case EROFS:
        return "the home cannot be written: its file system is read-only";
    case EACCES:
    case EPERM:
        return "the home cannot be written: permission denied";
    default:
        return {};
    }
}

/* What keeps a failed call from writing the file, empty when it failed
** for another reason.  SQLite's own message ("disk I/O error") hides the
** cause; the system's error of the call that failed names it. */
std::string writeBlocker(sqlite3 *db, int rc)
{
    int primary = rc & 0xFF;
    if (primary != SQLITE_FULL && primary != SQLITE_READONLY && primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN)
        return {};
    std::string cause = blockingCause(db != nullptr ? sqlite3_system_errno(db) : 0);
    if (!cause.empty())
        return cause;
    if (primary == SQLITE_FULL)
        return "the disk is full";
    if (primary == SQLITE_READONLY)
        return "the home cannot be written";
    return {};
}

/* For a write that failed without a reason the system gave: the two that
** a home meets are looked for directly. */
std::string whyWriteFailed(sqlite3 *db)
{
    constexpr unsigned long long kNearlyFull = 1 << 20;
    const char *name = sqlite3_db_filename(db, "main");
    struct statvfs disk {};
    if (name != nullptr && *name != '\0' && ::statvfs(fs::path(name).parent_path().c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kNearlyFull)
        return "the disk is full";
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return "the file may grow no further: the process's file size limit is reached";
    return "the disk cannot be written";
}

/* A path as the file name of an SQLite URI. */
std::string uriPath(const fs::path &file)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/* A file of the home that this process may not write.  SQLite would open
** it read-only and make its log files with the same mode, which then stay
** behind and keep the home read-only after the file itself is put right;
** so neither the file nor its log files are handed to SQLite then. */
std::optional<std::string> readOnlyPart(const fs::path &file)
{
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::string part = file.string() + suffix;
        if (::faccessat(AT_FDCWD, part.c_str(), F_OK, AT_EACCESS) != 0)
            continue;
        if (::faccessat(AT_FDCWD, part.c_str(), W_OK, AT_EACCESS) != 0)
            return fs::path(part).filename().string();
    }
    return std::nullopt;
}

/* The tables of the schema, once the file is up to date. */
base::Status verifyTables(sqlite3 *db, const Schema &schema, const std::string &label)
{
    int rc;
    for (const char *table : schema.tables) {
        std::string sql = "SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='";
        sql += table;
        sql += "'";
        std::int64_t n = 0;
        rc = queryInt(db, sql.c_str(), n);
        if (rc != SQLITE_OK)
            return base::Error{label + ": is damaged (" + sqliteMessage(db, rc) + ")" + kUntouched};
        if (n != 1)
            return base::Error{label + ": is damaged (table " + table + " is missing)" + kUntouched};
    }
    return {};
}

/* The checks through SQLite: the header again (a log file may be newer than
** the main file), the tables of a file that needs no upgrade, and, unless
** it is opened for reading only, that the file can be written.  What keeps
** it from being written goes to `unwritable`. */
base::Status verify(sqlite3 *db, const fs::path &file, const Schema &schema, const std::string &label, bool forWrite,
              std::int64_t &version, std::string &unwritable)
{
    std::int64_t appId = 0;
    int rc = queryInt(db, "PRAGMA application_id", appId);
    if (rc == SQLITE_OK)
        rc = queryInt(db, "PRAGMA user_version", version);
    if (rc != SQLITE_OK) {
        unwritable = writeBlocker(db, rc);
        return base::Error{label + ": cannot be read (" + sqliteMessage(db, rc) + ")" + kUntouched};
    }
    if (base::Status kind = classify(file, schema, static_cast<std::uint32_t>(appId), static_cast<std::uint32_t>(version));
        !kind)
        return kind;
    if (version == schema.version)
        if (base::Status tables = verifyTables(db, schema, label); !tables)
            return tables;
    if (forWrite && sqlite3_db_readonly(db, "main") == 1) {
        unwritable = "the home cannot be written: the file is read-only";
        return base::Error{label + ": is read-only; the shell cannot save into it"};
    }
    return {};
}

/* Opened for reading and writing; on failure, what kept the file from
** being written (when that was it) goes to `unwritable`. */
base::Result<Connection> openWritable(const fs::path &file, const Schema &schema, const std::string &label,
                                      std::int64_t &version, std::string &unwritable)
{
    /* No SQLITE_OPEN_CREATE: an existing file is never replaced by an empty one. */
    auto db = openConnection(file.c_str(), SQLITE_OPEN_READWRITE, label + ": cannot be opened: ", &unwritable);
    if (!db)
        return db.error();
    if (base::Status ok = verify(db->get(), file, schema, label, true, version, unwritable); !ok) {
        closeUntouched(std::move(*db));
        return ok.error();
    }
    /* Commits reach the disk before a save reports success; readers
    ** never wait for a writer. */
    int rc = exec(db->get(), "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK)
        rc = exec(db->get(), "PRAGMA synchronous=FULL; PRAGMA cache_size=-16384");
    if (rc != SQLITE_OK) {
        std::string msg = sqliteMessage(db->get(), rc);
        unwritable = writeBlocker(db->get(), rc);
        closeUntouched(std::move(*db));
        return base::Error{label + ": cannot be opened: " + msg};
    }
    return db;
}

/* Opened for reading only.  SQLite reads a file with a log through its
** shared index, which it may have to make; a file without a log (the
** last writer closed it cleanly) is all in the main file and is read as
** it is, so a home where nothing can be made still opens. */
base::Result<Connection> openForLooking(const fs::path &file, const Schema &schema, const std::string &label,
                                        std::int64_t &version)
{
    std::error_code ec;
    auto logSize = fs::file_size(file.string() + "-wal", ec);
    bool logged = !ec && logSize > 0;
    std::string uri = "file:" + uriPath(file) + (logged ? "?mode=ro" : "?immutable=1");
    auto db = openConnection(uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                             label + ": cannot be opened for reading: ");
    if (!db)
        return db.error();
    std::string ignored;
    if (base::Status ok = verify(db->get(), file, schema, label, false, version, ignored); !ok) {
        closeUntouched(std::move(*db));
        return ok.error();
    }
    return db;
}

} // namespace

void ConnectionCloser::operator()(sqlite3 *db) const noexcept
{
    /* The _v2 close fails only for a handle that is not one; with statements
    ** still open it closes once they are finalised. */
    (void)sqlite3_close_v2(db);
}

Database::Database(Connection db, std::string label) noexcept : db_(std::move(db)), label_(std::move(label)) {}

/* Asked again inside the transaction: another process may have brought
** the file up to date meanwhile. */
base::Status Database::bringUpToDate(const Schema &schema)
{
    const std::string what = "bringing the file to schema version " + std::to_string(schema.version);
    return write(what, [&]() -> base::Status {
        std::int64_t version = 0;
        if (int rc = queryInt(db_.get(), "PRAGMA user_version", version); rc != SQLITE_OK)
            return fail(rc, what);
        if (version >= schema.version)
            return {};
        if (base::Status s = schema.upgrade(*this, static_cast<int>(version)); !s)
            return base::Error{s.error().message + kUntouched};
        std::string sql = "PRAGMA user_version=" + std::to_string(schema.version);
        if (int rc = exec(db_.get(), sql.c_str()); rc != SQLITE_OK)
            return fail(rc, what);
        return {};
    });
}

Database::~Database()
{
    cache_.clear();
    if (damaged_)
        closeUntouched(std::move(db_));
}

void Database::Finalizer::operator()(sqlite3_stmt *stmt) const noexcept
{
    sqlite3_finalize(stmt);
}

base::Result<std::unique_ptr<Database>> Database::open(const fs::path &file, const Schema &schema,
                                                std::string_view whyNotWritable)
{
    try {
        std::error_code ec;
        fs::file_status st = fs::symlink_status(file, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            return fileError(file, schema, "cannot be examined: " + ec.message());
        if (!fs::exists(st)) {
            if (!whyNotWritable.empty())
                return fileError(file, schema, "cannot be made: " + std::string(whyNotWritable));
            if (base::Status made = createFile(file, schema); !made)
                return made.error();
        } else if (!fs::is_regular_file(st)) {
            return fileError(file, schema, "is not a regular file; it was left as it is");
        }
        if (base::Status header = checkHeader(file, schema); !header)
            return header.error();

        const std::string label = fileLabel(file, schema);
        std::string why(whyNotWritable);
        if (why.empty())
            if (std::optional<std::string> part = readOnlyPart(file))
                why = "the home cannot be written: " + *part + " is read-only";
        std::int64_t version = 0;
        /* A write that failed for what may pass (a full disk) is tried
        ** again when the next write is asked for. */
        bool retry = false;
        if (why.empty()) {
            auto db = openWritable(file, schema, label, version, why);
            if (db)
                return ready(std::move(*db), label, schema, version);
            if (why.empty())
                return db.error();
            retry = true;
        }
        auto db = openForLooking(file, schema, label, version);
        if (!db)
            return db.error();
        if (version != schema.version) {
            closeUntouched(std::move(*db));
            return base::Error{label + ": has schema version " + std::to_string(version) +
                         " and cannot be brought up to date: " + why + kUntouched};
        }
        std::unique_ptr<Database> database(new Database(std::move(*db), label));
        database->whyNotWritable_ = why;
        if (retry)
            database->reopen_.emplace(Reopen{file, &schema});
        return database;
    } catch (const std::exception &e) {
        return fileError(file, schema, std::string("cannot be opened: ") + e.what());
    }
}

/* The file opened for writing in place of the connection that only reads,
** once what kept it from being written has passed. */
bool Database::reopenForWriting()
{
    std::int64_t version = 0;
    std::string why;
    auto db = openWritable(reopen_->file, *reopen_->schema, label_, version, why);
    if (!db) {
        if (!why.empty())
            whyNotWritable_ = why;
        return false;
    }
    if (version != reopen_->schema->version) {
        closeUntouched(std::move(*db));
        return false;
    }
    cache_.clear();
    db_ = std::move(*db);
    whyNotWritable_.clear();
    reopen_.reset();
    return true;
}

/* A file opened for writing, brought up to date when it is older. */
base::Result<std::unique_ptr<Database>> Database::ready(Connection db, const std::string &label, const Schema &schema,
                                                 std::int64_t version)
{
    std::unique_ptr<Database> database(new Database(std::move(db), label));
    if (version == schema.version)
        return database;
    base::Status upToDate = database->bringUpToDate(schema);
    if (upToDate)
        upToDate = verifyTables(database->db_.get(), schema, label);
    if (!upToDate) {
        database->damaged_ = true; /* closed without touching the file */
        return upToDate.error();
    }
    return database;
}

base::Result<std::unique_ptr<Database>> Database::openMemory(const Schema &schema)
{
    const std::string label = std::string("in-memory ") + schema.kind;
    auto db = openConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, label + ": cannot be made: ");
    if (!db)
        return db.error();
    if (base::Status made = createSchema(db->get(), schema, label); !made)
        return made.error();
    try {
        return std::unique_ptr<Database>(new Database(std::move(*db), label));
    } catch (const std::exception &e) {
        return base::Error{label + ": cannot be made: " + e.what()};
    }
}

base::Result<Statement> Database::statement(const char *sql)
{
    auto it = cache_.find(std::string_view(sql));
    if (it == cache_.end()) {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK)
            return fail(rc, "cannot prepare a statement");
        it = cache_.emplace(sql, std::unique_ptr<sqlite3_stmt, Finalizer>(stmt)).first;
    }
    return Statement(it->second.get());
}

std::int64_t Database::changes() const noexcept
{
    return sqlite3_changes64(db_.get());
}

base::Error Database::fail(int rc, std::string_view what)
{
    int primary = rc & 0xFF;
    std::string msg = sqliteMessage(db_.get(), rc);
    const std::string head = label_ + ": " + std::string(what) + ": ";
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        damaged_ = true;
        return base::Error{head + "the file is damaged (" + msg + ")"};
    }
    if (std::string blocker = writeBlocker(db_.get(), rc); !blocker.empty())
        return base::Error{head + blocker + " (" + msg + ")"};
    if (primary == SQLITE_IOERR)
        return base::Error{head + whyWriteFailed(db_.get()) + " (" + msg + ")"};
    if (primary == SQLITE_BUSY)
        return base::Error{head + "another process held the home too long (" + msg + ")"};
    return base::Error{head + msg};
}

base::Status Database::begin(bool forWrite, std::string_view what)
{
    int rc = exec(db_.get(), forWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_OK)
        return fail(rc, what);
    return {};
}

base::Status Database::finish(base::Status result, std::string_view what)
{
    if (sqlite3_get_autocommit(db_.get()))
        return result; /* SQLite already rolled back, or begin() failed */
    if (result) {
        int rc = exec(db_.get(), "COMMIT");
        if (rc == SQLITE_OK)
            return result;
        result = fail(rc, what);
    }
    exec(db_.get(), "ROLLBACK");
    return result;
}

} // namespace store
