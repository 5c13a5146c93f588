// sqlrows.h: the rows a statement gives on a home's objects.db, read with
// SQLite directly, beside the store, as "a|b|\n" lines.  For tests that
// look at or damage the file under the shell.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

inline std::string rawSql(const std::string &home, const std::string &sql) {
    sqlite3 *db = nullptr;
    std::string rows;
    EXPECT_EQ(sqlite3_open((home + "/objects.db").c_str(), &db), SQLITE_OK);
    auto add = [](void *out, int n, char **values, char **) {
        auto *text = static_cast<std::string *>(out);
        for (int i = 0; i < n; ++i) *text += std::string(values[i] != nullptr ? values[i] : "NULL") + "|";
        *text += "\n";
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), add, &rows, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
}
