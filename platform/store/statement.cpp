/*
** statement.cpp: the thin layer over sqlite3_stmt that the profile and object
** tables use.
*/
#include "store/statement.h"

#include <sqlite3.h>

namespace store {

// The sqlite3_stmt is reset, not finalized, because it goes back to the database's cache for the
// next borrower. A moved-from Statement holds null and leaves it to the new holder.
Statement::~Statement()
{
    if (stmt_ != nullptr) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement &Statement::bind(int index, std::int64_t value)
{
    int rc = sqlite3_bind_int64(stmt_, index, value);
    // Only the first failure is kept, so binds can be chained unchecked and step() reports the
    // error that came first. Nothing clears bindRc_ afterwards: later steps of this Statement
    // return it too.
    if (rc != SQLITE_OK && bindRc_ == SQLITE_OK)
        bindRc_ = rc;
    return *this;
}

// A default-constructed view has a null data pointer, which SQLite would bind as NULL; the ""
// makes it an empty text, which a NOT NULL column accepts.
Statement &Statement::bind(int index, std::string_view text)
{
    /* SQLITE_TRANSIENT: the caller's view need not outlive the bind. */
    int rc = sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK && bindRc_ == SQLITE_OK)
        bindRc_ = rc;
    return *this;
}

Statement &Statement::bindBlob(int index, std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t none = 0;
    /* A zero-length blob, not NULL, for an empty value. */
    int rc = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &none : bytes.data(), bytes.size(),
                                 SQLITE_TRANSIENT);
    if (rc != SQLITE_OK && bindRc_ == SQLITE_OK)
        bindRc_ = rc;
    return *this;
}

Statement &Statement::bindBlob(int index, std::string_view bytes)
{
    return bindBlob(index, std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

int Statement::step()
{
    // After a failed bind the statement is not executed, since the parameter would otherwise count
    // as NULL or keep its earlier value.
    if (bindRc_ != SQLITE_OK)
        return bindRc_;
    return sqlite3_step(stmt_);
}

int Statement::run()
{
    int rc = step();
    // The reset keeps the bindings, so a parameter not bound again has the same value in the next
    // run. The result was saved in rc beforehand.
    sqlite3_reset(stmt_);
    if (rc == SQLITE_ROW)
        rc = SQLITE_DONE;
    return rc;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const
{
    // The text is fetched before its length: sqlite3_column_text may convert the value, and the
    // byte count must be that of the converted form. A NULL column gives an empty string.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return p == nullptr ? std::string() : std::string(p, n);
}

int Statement::type(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

std::vector<std::uint8_t> Statement::blob(int column) const
{
    const auto *p = static_cast<const std::uint8_t *>(sqlite3_column_blob(stmt_, column));
    std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return p == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(p, p + n);
}

// SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come out empty
// here; type() tells them apart.
std::string Statement::blobBytes(int column) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return p == nullptr ? std::string() : std::string(p, n);
}

} // namespace store
