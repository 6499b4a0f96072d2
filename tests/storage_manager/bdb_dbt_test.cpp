// The Berkeley DB descriptor forms against real stores: what each writes,
// what each receives, and who owns the memory (the sanitizer build reports
// a leak or a stray write).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qsm/bdb_dbt.h"
#include "common/test_files.h"

namespace {

class Store {
public:
    Store(const std::string& file, DBTYPE type) {
        if (db_create(&db, nullptr, 0) != 0) return;
        if (db->open(db, nullptr, file.c_str(), nullptr, type, DB_CREATE, 0644) != 0) {
            db->close(db, 0);
            db = nullptr;
        }
    }
    ~Store() {
        if (db != nullptr) db->close(db, 0);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    DB* db = nullptr;
};

TEST(BdbDbt, RecordNumbersPartialWritesAndReads) {
    TempDir dir;
    Store s(dir.file("r.db"), DB_RECNO);
    ASSERT_NE(s.db, nullptr);
    DB* db = s.db;

    // DB_APPEND hands each new record number back through the key.
    for (db_recno_t want : {1u, 2u}) {
        db_recno_t r = 0;
        DBT k = bdb::dbt_recno(r), v = bdb::dbt("abcdefgh");
        ASSERT_EQ(db->put(db, nullptr, &k, &v, DB_APPEND), 0);
        EXPECT_EQ(r, want);
    }

    db_recno_t one = 1;
    DBT k = bdb::dbt_recno(one);
    // Two bytes at offset 2 replaced by three.
    DBT part = bdb::dbt_partial("XYZ", 3, 2, 2);
    ASSERT_EQ(db->put(db, nullptr, &k, &part, 0), 0);

    bdb::MallocDbt whole;
    ASSERT_EQ(db->get(db, nullptr, &k, &whole.d, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.bytes()), whole.size()), "abXYZefgh");

    // A partial read fills only its range; a short record gives what is there.
    char buf[4] = {'-', '-', '-', '-'};
    DBT range = bdb::dbt_partial_user(buf, 7, 4);
    ASSERT_EQ(db->get(db, nullptr, &k, &range, 0), 0);
    EXPECT_EQ(range.size, 2u);
    EXPECT_EQ(std::string(buf, 4), "gh--");

    // No room: the length alone comes back.
    DBT none = bdb::dbt_user(nullptr, 0);
    EXPECT_EQ(db->get(db, nullptr, &k, &none, 0), DB_BUFFER_SMALL);
    EXPECT_EQ(none.size, 9u);

    // Existence without a byte of the value.
    DBT exists = bdb::dbt_none();
    EXPECT_EQ(db->get(db, nullptr, &k, &exists, 0), 0);
    EXPECT_EQ(exists.size, 0u);
    db_recno_t missing = 9;
    DBT mk = bdb::dbt_recno(missing);
    EXPECT_EQ(db->get(db, nullptr, &mk, &exists, 0), DB_NOTFOUND);
}

TEST(BdbDbt, TextKeysAndOwnedMemoryThroughAWalk) {
    TempDir dir;
    Store s(dir.file("b.db"), DB_BTREE);
    ASSERT_NE(s.db, nullptr);
    DB* db = s.db;

    // A fixed key name and a std::string of the same text are one key.
    const std::string name = "KEY", big(3000, 'v');
    DBT k1 = bdb::dbt("KEY"), v1 = bdb::dbt(big);
    ASSERT_EQ(db->put(db, nullptr, &k1, &v1, 0), 0);
    DBT k2 = bdb::dbt(name), v2 = bdb::dbt("short");
    DBT k3 = bdb::dbt("A"), v3 = bdb::dbt("a");
    ASSERT_EQ(db->put(db, nullptr, &k3, &v3, 0), 0);

    unsigned char small[4];
    DBT into = bdb::dbt_user(small, sizeof small);
    EXPECT_EQ(db->get(db, nullptr, &k2, &into, 0), DB_BUFFER_SMALL);
    EXPECT_EQ(into.size, 3000u);
    ASSERT_EQ(db->put(db, nullptr, &k2, &v2, DB_NOOVERWRITE), DB_KEYEXIST);

    // One realloc descriptor pair grows through the walk and is freed once.
    DBC* c = nullptr;
    ASSERT_EQ(db->cursor(db, nullptr, &c, 0), 0);
    DBT ck = bdb::dbt_realloc(), cv = bdb::dbt_realloc();
    std::string keys;
    std::size_t bytes = 0;
    while (c->get(c, &ck, &cv, DB_NEXT) == 0) {
        keys.append(static_cast<const char*>(ck.data), ck.size).append(",");
        bytes += cv.size;
    }
    c->close(c);
    std::free(ck.data);
    std::free(cv.data);
    EXPECT_EQ(keys, "A,KEY,");
    EXPECT_EQ(bytes, 3001u);

    // A cursor walk for the keys alone.
    ASSERT_EQ(db->cursor(db, nullptr, &c, 0), 0);
    DBT kk = bdb::dbt_out(), kv = bdb::dbt_none();
    int n = 0;
    while (c->get(c, &kk, &kv, DB_NEXT) == 0) n += kv.size == 0 ? 1 : 100;
    c->close(c);
    EXPECT_EQ(n, 2);
}

}  // namespace
