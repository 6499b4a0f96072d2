/*
 * Creates, opens and closes the temporary volumes the storage tests work on, assembles their
 * schemas and reads raw records back from the stores. Two flags tell whether the database and its
 * table are open, so Close can run at any point, more than once, and from the destructor.
 * MakeTable works on the open volume, so Open has to succeed first. InChildren leaves the parent's
 * volume closed, and a test reopens it before checking the results.
 */
#include "qsm_test_volume.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "qsm/bdb_dbt.h"

void TableInBothModes::InChildren(int children,
                                  const std::function<int(int child, qsm_m& q, Q_TABLEHandler& t)>& body) {
    ASSERT_EQ(v.Close(), 0);  // handles are never used across fork()
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qsm_m q;
            Q_TABLE_SCHEMA sc;
            Q_TABLEHandler t;
            if (q.OpenDatabase(v.name, v.dir.path(), GetParam()) != 0 || q.OpenTable(nullptr, "T", sc, t) != 0)
                _exit(2);
            const int rc = body(c, q, t);
            q.CloseTable(t);
            q.CloseDatabase(v.dir.path());
            // _exit skips the destructors of objects copied from the parent, so the child closes
            // its own handles first. Status 2 means the open failed, 3 that body did.
            _exit(rc == 0 ? 0 : 3);
        }
        pids.push_back(pid);
    }
    // Waiting starts only after the last fork, so the children can run at the same time.
    for (pid_t p : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

SchemaBuilder& SchemaBuilder::Add(const std::string& name, const std::string& dataType, const std::string& idxType,
                                  const std::string& defValue) {
    schema.BS.emplace_back(name, dataType, idxType, defValue);
    return *this;
}
SchemaBuilder& SchemaBuilder::Virtual(const std::string& name, const std::vector<std::string>& sources,
                                      const std::string& idxType) {
    schema.VS.emplace_back(name, "", idxType, "", "", false, false, false, false, false, -1, -1, sources);
    return *this;
}
SchemaBuilder& SchemaBuilder::Union(const std::string& name, const std::vector<std::string>& members) {
    schema.US.emplace_back(name, "", members);
    return *this;
}
SchemaBuilder& SchemaBuilder::Key(const std::string& name) {
    schema.PK.push_back(name);
    return *this;
}
SchemaBuilder& SchemaBuilder::StopWord(const std::string& word) {
    schema.SW.insert(word);
    return *this;
}
SchemaBuilder& SchemaBuilder::Aux(bool aux, std::uint32_t segment) {
    schema.aux_flag = aux;
    schema.df_in_segment = segment;
    return *this;
}

TestVolume::TestVolume(const std::string& n) : name(n) { created = q.CreateDatabase(name, dir.path()); }

TestVolume::~TestVolume() { Close(); }

int TestVolume::Open(bool logging) {
    int rc = q.OpenDatabase(name, dir.path(), logging);
    open_ = rc == 0;
    return rc;
}

// The table closes before its database. Both flags are cleared whatever the calls return, so a
// second Close does nothing and returns 0.
int TestVolume::Close() {
    int rc = 0;
    if (tableOpen_) q.CloseTable(tbl);
    tableOpen_ = false;
    if (open_) rc = q.CloseDatabase(dir.path());
    open_ = false;
    return rc;
}

int TestVolume::MakeTable(const std::string& table, const Q_TABLE_SCHEMA& schema, short lowestId) {
    int rc = q.CreateSchema(nullptr, "S_" + table, schema);
    if (rc != 0) return rc;
    rc = q.CreateTable(nullptr, table, "S_" + table, "alias_" + table, lowestId);
    if (rc != 0) return rc;
    // The previous table stays open until the new one exists, so a failed CreateSchema or
    // CreateTable leaves tbl and sc as they were.
    if (tableOpen_) q.CloseTable(tbl);
    tbl.clear();
    sc.clear();
    rc = q.OpenTable(nullptr, table, sc, tbl);
    tableOpen_ = rc == 0;
    return rc;
}

std::string RawRecord(DB* db, q_rec_t recno) {
    DBT k = bdb::dbt(&recno, sizeof recno), v = bdb::dbt_out();
    if (db->get(db, nullptr, &k, &v, 0) != 0) return std::string();
    return std::string(static_cast<char*>(v.data), v.size);
}

std::string RawValue(DB* db, const std::string& key) {
    DBT k = bdb::dbt(key), v = bdb::dbt_out();
    // Any failed get, not just a missing key, gives "", and so does a stored empty value.
    if (db->get(db, nullptr, &k, &v, 0) != 0) return std::string();
    return std::string(static_cast<char*>(v.data), v.size);
}
