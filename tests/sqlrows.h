// sqlrows.h: the rows a statement gives on a home's database file, read
// with SQLite directly, beside the store, as "a|b|\n" lines.  For tests
// that look at or damage the file under the shell.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "store/database.h"

// A file that is not there is made, as a test that builds one asks.
inline std::string sqlRows(const std::filesystem::path &file, const std::string &sql) {
    std::string rows;
    auto db = store::openConnection(file.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, file.string() + ": ");
    EXPECT_TRUE(db) << db.error().message;
    if (!db) return rows;
    auto add = [](void *out, int n, char **values, char **) {
        auto *text = static_cast<std::string *>(out);
        for (int i = 0; i < n; ++i) *text += std::string(values[i] != nullptr ? values[i] : "NULL") + "|";
        *text += "\n";
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(db->get(), sql.c_str(), add, &rows, nullptr), SQLITE_OK) << sqlite3_errmsg(db->get());
    return rows;
}

// The same on a home's objects.db.
inline std::string rawSql(const std::string &home, const std::string &sql) {
    return sqlRows(std::filesystem::path(home) / "objects.db", sql);
}
