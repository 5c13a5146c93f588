/*
** statement.h: a prepared statement of one of the home's databases, borrowed
** from the database's cache for the length of one use.  Binding and reading
** are by position; texts are byte strings and go in and out as they are.
*/
#ifndef STORE_STATEMENT_H
#define STORE_STATEMENT_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace store {

class Statement {
public:
    explicit Statement(sqlite3_stmt *stmt) noexcept : stmt_(stmt) {}
    Statement(Statement &&other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement &operator=(Statement &&) = delete;
    /* Resets the statement so that it holds no lock and no bound value. */
    ~Statement();

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, std::string_view text);
    Statement &bindBlob(int index, std::span<const std::uint8_t> bytes);
    Statement &bindBlob(int index, std::string_view bytes);

    /* SQLITE_ROW, SQLITE_DONE or an error code. */
    int step();
    /* Steps a statement that gives no rows: SQLITE_DONE or an error code.
    ** Resets it afterwards so that it can be bound and run again. */
    int run();

    /* SQLITE_INTEGER, SQLITE_TEXT, SQLITE_BLOB, ...: how the row holds it. */
    int type(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;
    /* A blob's bytes as a byte string. */
    std::string blobBytes(int column) const;

private:
    sqlite3_stmt *stmt_;
    int bindRc_ = 0;
};

} // namespace store

#endif /* STORE_STATEMENT_H */
