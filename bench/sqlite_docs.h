// SQLite's side of the load, bulk and export benchmarks: a table "docs"
// (id, body) filled with the bodies, ids 1, 2, ..., in one transaction.
// Header-only; include only where SQLite is linked.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench_sqlite {

// Seconds to store the bodies into the table "docs" that `create` makes,
// the close included; negative when the file cannot be made or the
// transaction does not commit.
inline double fillDocsSeconds(const std::vector<std::string>& bodies, const std::string& file, const char* create) {
    sqlite3* db = nullptr;
    const auto start = std::chrono::steady_clock::now();
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_exec(db, create, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?, ?)", -1, &st, nullptr);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        sqlite3_bind_text(st, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, bodies[i].data(), static_cast<int>(bodies[i].size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}

}  // namespace bench_sqlite
