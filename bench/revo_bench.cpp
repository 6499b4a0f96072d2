// REVO statements through a running server beside SQLite on the same rows:
// generated tables of 20,000 orders (oid, cust, amount) and 2,000 customers
// (cid, name), QINT keys, every fourth thousand of orders without a
// customer, so that
//   join:  SELECT orders.oid, customers.name FROM orders, customers
//          WHERE orders.cust = customers.cid      (10,000 rows, paged whole)
//   group: SELECT cust, COUNT(*) FROM orders GROUP BY cust   (4,000 rows)
// The server (2 workers, MAX_DOCUMENT_LIST_SIZE 20000: the aggregate reads
// every document of its set as one list) answers REVO_RETRIEVE and the
// pages; SQLite (in memory, customers.cid indexed) steps through the same
// statements' rows. Each statement runs QUARVEL_BENCH_ROUNDS times (default
// 5); printed: the median seconds of each side and their ratio. Goal: each
// REVO statement under one second.
//
// Not timed: the volume (appended through the data manager) and the
// server's start.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "dm/data_manager.h"
#include "support/requests.h"
#include "support/server_fixture.h"

using namespace server_test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOrders = 20000, kCustomers = 2000, kKeys = 4000;

int load_volume(const Volume& v) {
    if (int rc = CreateTables(v,
                              "<CreateTableSchema name=\"o\" use-aux-db=\"no\">"
                              "<BasicSection name=\"oid\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
                              "<BasicSection name=\"cust\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
                              "<BasicSection name=\"amount\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
                              "</CreateTableSchema>"
                              "<CreateTableSchema name=\"c\" use-aux-db=\"no\">"
                              "<BasicSection name=\"cid\" data-type=\"QINT\" index-type=\"DO_NOT_INDEX\"/>"
                              "<BasicSection name=\"name\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                              "</CreateTableSchema>"
                              "<CreateTable table-name=\"orders\" with-schema=\"o\"/>"
                              "<CreateTable table-name=\"customers\" with-schema=\"c\"/>"))
        return rc;
    DataManager dm(v.db, false);
    int rc = dm.OpenDatabase("db");
    if (rc == 0) rc = dm.OpenTable("orders", true);
    for (int i = 0; rc == 0 && i < kOrders; ++i) {
        q_rec_t did = 0;
        rc = dm.OnlineAppendDocument({section_t("oid", std::to_string(i)), section_t("cust", std::to_string(i % kKeys)),
                                      section_t("amount", std::to_string(i % 97))},
                                     did);
    }
    if (rc == 0) rc = dm.CloseTable();
    if (rc == 0) rc = dm.OpenTable("customers", true);
    for (int i = 0; rc == 0 && i < kCustomers; ++i) {
        q_rec_t did = 0;
        rc = dm.OnlineAppendDocument({section_t("cid", std::to_string(i)), section_t("name", "c" + std::to_string(i))},
                                     did);
    }
    if (rc == 0) rc = dm.CloseTable();
    const int closed = dm.CloseDatabase();
    return rc != 0 ? rc : closed;
}

// Seconds of the last statement's REVO_RETRIEVE.
double g_retrieve = 0;

// A statement and all its rows through the server: the row count, or -1.
long revo(const Volume& v, const std::string& statement) {
    Cparameter_t r, a;
    r.query = statement;
    const auto t0 = Clock::now();
    const std::string process = Ask(v.port, "REVO_RETRIEVE", r, a);
    g_retrieve = std::chrono::duration<double>(Clock::now() - t0).count();
    if (process != "REVO_RETRIEVE_RESPONSE") {
        std::fprintf(stderr, "REVO_RETRIEVE: %d %s\n", a.errcode, a.errmsg.c_str());
        return -1;
    }
    Cparameter_t page, rows;
    page.query_type = a.query_type;
    page.set_id = a.set_id;
    page.total_df = a.total_df;
    page.result_table_name = a.result_table_name;
    page.section_namelist = a.section_namelist;
    page.counter = a.total_df;
    if (Ask(v.port, "REVO_GET_DOCUMENTS_FROM_RESULT", page, rows) != "REVO_GET_DOCUMENTS_FROM_RESULT_RESPONSE") {
        std::fprintf(stderr, "REVO_GET_DOCUMENTS_FROM_RESULT: %d %s\n", rows.errcode, rows.errmsg.c_str());
        return -1;
    }
    return static_cast<long>(rows.documents.size());
}

sqlite3* sqlite_rows() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return nullptr;
    sqlite3_exec(db,
                 "CREATE TABLE orders(oid INTEGER, cust INTEGER, amount INTEGER);"
                 "CREATE TABLE customers(cid INTEGER, name TEXT);"
                 "CREATE INDEX customers_cid ON customers(cid); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* o = nullptr;
    sqlite3_stmt* c = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO orders VALUES(?, ?, ?)", -1, &o, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO customers VALUES(?, ?)", -1, &c, nullptr);
    for (int i = 0; i < kOrders; ++i) {
        sqlite3_bind_int(o, 1, i);
        sqlite3_bind_int(o, 2, i % kKeys);
        sqlite3_bind_int(o, 3, i % 97);
        sqlite3_step(o);
        sqlite3_reset(o);
    }
    for (int i = 0; i < kCustomers; ++i) {
        const std::string name = "c" + std::to_string(i);
        sqlite3_bind_int(c, 1, i);
        sqlite3_bind_text(c, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(c);
        sqlite3_reset(c);
    }
    sqlite3_finalize(o);
    sqlite3_finalize(c);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    return db;
}

// All rows of a statement, each column read as text: the row count.
long sqlite(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return -1;
    long n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int k = 0; k < sqlite3_column_count(s); ++k) sqlite3_column_text(s, k);
        ++n;
    }
    sqlite3_finalize(s);
    return n;
}

// The median seconds of the runs, and the rows of the last.
double median_of(int rounds, const std::function<long()>& run, long& rows) {
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        rows = run();
        t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (rows < 0) break;
    }
    return percentile(t, 0.5);
}

}  // namespace

int main() {
    const char* r = std::getenv("QUARVEL_BENCH_ROUNDS");
    const int rounds = std::max(1, r ? std::atoi(r) : 5);
    Volume v(2, "<RETRIEVE MAX_DOCUMENT_LIST_SIZE=\"20000\"/>");
    const auto t0 = Clock::now();
    if (int rc = load_volume(v)) {
        std::fprintf(stderr, "volume load failed: %d\n", rc);
        return 1;
    }
    std::printf("%d orders and %d customers loaded in %.1f s\n", kOrders, kCustomers,
                std::chrono::duration<double>(Clock::now() - t0).count());
    sqlite3* db = sqlite_rows();
    if (!db) return 1;
    const struct {
        const char* name;
        const char* revo;
        const char* sql;
    } statements[] = {
        {"join", "SELECT orders.oid, customers.name FROM orders, customers WHERE orders.cust = customers.cid",
         "SELECT orders.oid, customers.name FROM orders JOIN customers ON orders.cust = customers.cid"},
        {"group", "SELECT cust, COUNT(*) FROM orders GROUP BY cust", "SELECT cust, COUNT(*) FROM orders GROUP BY cust"},
    };
    bool met = true, failed = false;
    {
        Server s(v);
        if (!s.WaitReady()) {
            std::fprintf(stderr, "server did not start:\n%s\n", s.Drain().c_str());
            sqlite3_close(db);
            return 1;
        }
        for (const auto& st : statements) {
            long rows = 0, sqlRows = 0;
            const double q = median_of(
                rounds, [&] { return revo(v, st.revo); }, rows);
            const double l = median_of(
                rounds, [&] { return sqlite(db, st.sql); }, sqlRows);
            failed = failed || rows < 0;
            met = met && rows >= 0 && q < 1.0;
            std::printf(
                "%s: REVO %ld rows, median %.3f s (the statement %.3f s of it, the rest the page); "
                "SQLite %ld rows, median %.4f s; ratio %.1fx\n",
                st.name, rows, q, g_retrieve, sqlRows, l, l > 0 ? q / l : 0.0);
        }
        s.Stop(SIGUSR1);
    }
    sqlite3_close(db);
    std::printf("goal: each REVO statement under one second: %s\n", met ? "met" : "NOT met");
    RemoveSegments();
    return failed ? 1 : 0;
}
