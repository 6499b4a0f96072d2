// SQLite's side of the export benchmarks: the rows of an FTS5 table "docs"
// (id, body) written as CSV, every value quoted (the sqlite3 shell's form).
// Header-only; include only where SQLite is linked.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

// Seconds to write the rows of the database file `file` to `out_file`;
// negative after a failure.
inline double fts5CsvSeconds(const std::string& file, const std::string& out_file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    const auto start = std::chrono::steady_clock::now();
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return -1;
    FILE* out = std::fopen(out_file.c_str(), "w");
    sqlite3_prepare_v2(db, "SELECT id, body FROM docs", -1, &st, nullptr);
    std::string line;
    while (out != nullptr && sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int c = 0; c < 2; ++c) {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            line += c == 0 ? "\"" : ",\"";
            for (const char* p = v != nullptr ? v : ""; *p != '\0'; ++p) {
                if (*p == '"') line += '"';
                line += *p;
            }
            line += '"';
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (out == nullptr || std::fclose(out) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
