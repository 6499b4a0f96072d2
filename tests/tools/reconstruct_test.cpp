// The reconstruction engine and its two programs: the schema copy of a table
// file, the rebuilt primary keys, quarvel_reconstruct and document_extract.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "common/dictionary_keys.h"
#include "common/test_files.h"
#include "qsm/bdb_dbt.h"
#include "reconstruct/reconstruct_m.h"
#include "share/byte_coding.h"
#include "support/tool_support.h"
#include "support/volume_compare.h"

namespace fs = std::filesystem;

namespace {

// The 56-dash line that both programs print at the start and before "Success !!". Output is
// compared whole, so its length matters.
const std::string kRule(56, '-');

// Every stored kind, virtual and union sections, stop words, a key.
std::string full_schema(const std::string& stop_file) {
    // The order of the sections matters: the layout test indexes them by position, and the damage
    // test adds up their sizes to find a byte offset. BODY is the one basic section of variable
    // length. ALL draws on ID and BODY, and ANY includes ALL, so a union over a virtual section is
    // covered too.
    return "<PrimaryKey sections=\"ID\"/>"
           "<Stopword file=\"" +
           stop_file +
           "\"/>"
           "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\" range-start=\"0\" "
           "range-end=\"3\"/>"
           "<BasicSection name=\"NUM\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
           "<BasicSection name=\"PRICE\" data-type=\"QFLOAT\"/>"
           "<BasicSection name=\"OK\" data-type=\"QBOOL\"/>"
           "<BasicSection name=\"DAY\" data-type=\"QDATE\"/>"
           "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" remove-stopword=\"yes\"/>"
           "<VirtualSection name=\"ALL\" source-section=\"ID, BODY\" index-type=\"INDEX_BY_TOKEN\"/>"
           "<UnionSection name=\"ANY\" include-sections=\"ID,ALL\"/>";
}

// Holds three directories that a test moves through in order: a volume is made in `src`, its table
// files are copied into `orphans`, and the programs rebuild a database in `target`. A test that
// needs a second source volume makes its own directory.
class ReconstructTest : public ::testing::Test {
protected:
    // table_index_build loads the dictionaries under this process's key
    // base.
    static void SetUpTestSuite() { UseOwnDictionaryKeys(0); }
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(0); }
    void SetUp() override {
        // MakeVolume expects an existing directory, and the ASSERT ends the set-up if one of the
        // three cannot be made.
        for (const std::string& d : {src, orphans, target}) ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
        // The schema text names this file, so it is written before the text is parsed. Its two
        // words are the ones the layout test expects back in `read.SW`.
        WriteFileBytes(stop, "the\nand\n");
        schema = SchemaFromText(full_schema(stop), false, "s");
    }

    // A logging-mode volume `vol` with the tables, each holding `docs`
    // (the last table: `last`, when given).
    void make_source(const std::string& vol, const std::vector<std::pair<std::string, Q_TABLE_SCHEMA>>& tables,
                     const std::vector<std::vector<section_t>>& docs,
                     const std::vector<std::vector<section_t>>* last = nullptr) {
        // MakeVolume leaves the database closed, so the documents go in through a second
        // DataManager opened on the finished volume.
        ASSERT_EQ(MakeVolume(vol, "old", tables, true), 0);
        DataManager dm(vol, true);
        ASSERT_EQ(dm.OpenDatabase("old"), 0);
        for (const auto& t : tables) {
            ASSERT_EQ(dm.OpenTable(t.first, true), 0);
            // `&&` binds tighter than `?:`, so this reads as "(last given and t is the last table)
            // ? *last : docs". The last table is recognised by its address, which works because
            // `t` is a reference into `tables`.
            for (const auto& d : last != nullptr && &t == &tables.back() ? *last : docs) {
                q_rec_t id = 0;
                ASSERT_EQ(dm.OnlineAppendDocument(d, id), 0) << dm.m_errmsg;
            }
            ASSERT_EQ(dm.CloseTable(), 0);
        }
        ASSERT_EQ(dm.CloseDatabase(), 0);
    }
    // The table file copied away from its volume.
    std::string orphan(const std::string& vol, const std::string& table, const std::string& name) {
        // A plain file copy sees only what Berkeley DB has written out, so call this once the
        // volume's handles are closed or out of scope. Copying again under the same name replaces
        // the earlier copy, which the damage test uses to start each case from whole records.
        const std::string to = orphans + "/" + name;
        fs::copy_file(vol + "/data/" + table + ".DOC", to, fs::copy_options::overwrite_existing);
        return to;
    }
    // The three differ in what they leave out. A1 fills every section, and its NUM "007" reads
    // back as "7". B2 has no PRICE, OK or DAY. C3 has only ID and OK. The extraction test relies
    // on these gaps to see how absent values are printed.
    std::vector<std::vector<section_t>> three_docs() {
        return {Doc({{"ID", "A1"},
                     {"NUM", "007"},
                     {"PRICE", "1.5"},
                     {"OK", "TRUE"},
                     {"DAY", "20240102030405"},
                     {"BODY", "the first body"}}),
                Doc({{"ID", "B2"}, {"NUM", "-3"}, {"BODY", "second"}}), Doc({{"ID", "C3"}, {"OK", "FALSE"}})};
    }
    // Runs the built program as a process of its own. Each call works on the same `target`, so a
    // second successful call adds a table to the database made by the first.
    int reconstruct(const std::string& file, std::string& out, const std::string& db = "newdb") {
        return RunTool("quarvel_reconstruct", {"-h", target, "-n", db, "-t", file}, out);
    }
    // The target's files with their bytes.
    std::map<std::string, std::string> snapshot() {
        // Keyed by full path, so an added, removed or changed file each makes two snapshots
        // unequal.
        std::map<std::string, std::string> files;
        // The environment's region files and the attach lock change with
        // every open; the database is what must stay.
        for (const auto& e : fs::recursive_directory_iterator(target)) {
            const std::string name = e.path().filename().string();
            // `rfind(x, 0) != 0` means "does not start with x". `_db.lock` has a single
            // underscore, so it does not match "__db" and stays in the comparison.
            if (e.is_regular_file() && name.rfind("__db", 0) != 0 && name.rfind("qsm.", 0) != 0)
                files[e.path().string()] = ReadFileBytes(e.path().string());
        }
        return files;
    }

    // Must stay the first member: the paths below are initialised from it in declaration order,
    // and it is destroyed after them.
    TempDir dir;
    std::string src = dir.file("src"), orphans = dir.file("orphans"), target = dir.file("new"),
                stop = dir.file("stop.txt");
    // The parsed full_schema under the name "s", filled in by SetUp. Tables made with it share one
    // stored schema.
    Q_TABLE_SCHEMA schema;
};

// Reads the schema back from the table file alone, compares it with the catalog's copy, then
// checks the raw record byte by byte. The table holds no documents, as the schema record does not
// depend on them.
TEST_F(ReconstructTest, SchemaCopyLayoutAndBoundedDecoding) {
    make_source(src, {{"BLUE01", schema}}, {});
    reconstruct_m engine;
    engine.table = src + "/data/BLUE01.DOC";
    std::string name, alias;
    Q_TABLE_SCHEMA read;
    ASSERT_EQ(engine.extract_schema(name, alias, read), 0);
    EXPECT_EQ(name, "BLUE01");
    Q_TABLE_SCHEMA catalog;
    {
        // The catalog's copy comes from the volume itself, so the file's copy is checked against a
        // second source and not only against the text it was made from.
        qsm_m q;
        ASSERT_EQ(q.OpenDatabase("old", src, false), 0);
        std::string sn, al;
        short id = 0;
        ASSERT_EQ(q.TableInfo(nullptr, "BLUE01", sn, id, al, catalog), 0);
        q.CloseDatabase(src);
    }
    EXPECT_EQ(qsm_m::schema_difference(catalog, read), "");
    EXPECT_EQ(read.SW, std::set<std::string>({"and", "the"}));
    ASSERT_EQ(read.VS.size(), 1u);
    EXPECT_EQ(read.VS[0].secList, std::vector<std::string>({"ID", "BODY"}));

    // The stored bytes at their offsets.
    DB* stats = nullptr;
    // Opened with Berkeley DB directly, not through the engine, so the offsets below are checked
    // independently of parse_schema. The store is one named database inside the table file.
    ASSERT_EQ(db_create(&stats, nullptr, 0), 0);
    ASSERT_EQ(stats->open(stats, nullptr, engine.table.c_str(), "STATS_TABLE", DB_BTREE, DB_RDONLY, 0), 0);
    DBT k = bdb::dbt("QUARVEL_TABLE_SCHEMA"), v = bdb::dbt_out();
    ASSERT_EQ(stats->get(stats, nullptr, &k, &v, 0), 0);
    // Copied out before the handle is closed, because `p` points into `rec` until the end of the
    // test.
    const std::string rec(static_cast<const char*>(v.data), v.size);
    stats->close(stats, 0);
    const auto* p = reinterpret_cast<const unsigned char*>(rec.data());
    // The length is given explicitly because a string built from the literal alone would stop at
    // the NUL. The terminator is part of what is checked: the schema name starts at 0, the table
    // name at 512 and the flags at 1024.
    EXPECT_EQ(rec.substr(0, 2), std::string("s\0", 2));
    EXPECT_EQ(rec.substr(512, 7), std::string("BLUE01\0", 7));
    EXPECT_EQ(p[1024], 0);  // not an XML table
    EXPECT_EQ(p[1025], 0);  // no auxiliary store
    EXPECT_EQ(coding::get_u32(p + 1026), read.df_in_segment);
    ASSERT_EQ(coding::get_u32(p + 1030), 8u);  // SYS.CDATE, SYS.UDATE and six sections
    // One section as stored. `start` is -1 where the schema text gives no range, `size` is in
    // bytes (8 for QCHAR[8]), and BODY has size 0 with `fixed` 0 because its length varies.
    struct Expect {
        std::size_t index;
        const char* name;
        std::int32_t start, size, type;
        unsigned char fixed;
    };
    for (const Expect& e :
         {Expect{2, "ID", 0, 8, 5, 1}, Expect{3, "NUM", -1, 4, 1, 1}, Expect{4, "PRICE", -1, 4, 3, 1},
          Expect{5, "OK", -1, 1, 4, 1}, Expect{6, "DAY", -1, 4, 8, 1}, Expect{7, "BODY", -1, 0, 6, 0}}) {
        // Section entries are 2332 bytes apart and follow the count at 1030. ID has index 2, after
        // the two date sections, so its entry begins at 1034 + 2 * 2332 = 5698 and its range start
        // lies at 5698 + 2312 = 8010.
        const unsigned char* b = p + 1034 + 2332 * e.index;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b)), e.name);
        // get_u32 yields an unsigned value, so a stored -1 arrives as 0xFFFFFFFF and needs the
        // cast to compare equal.
        EXPECT_EQ(static_cast<std::int32_t>(coding::get_u32(b + 2312)), e.start) << e.name;
        EXPECT_EQ(static_cast<std::int32_t>(coding::get_u32(b + 2320)), e.size) << e.name;
        EXPECT_EQ(static_cast<std::int32_t>(coding::get_u32(b + 2324)), e.type) << e.name;
        EXPECT_EQ(b[2328], e.fixed) << e.name;
    }

    // Every record that ends before its counts are met is refused.
    for (std::size_t n = 0; n < rec.size(); ++n) {
        // Fresh outputs for each length. A refusal must leave them as they were, so the name stays
        // "kept" and no section is half filled in.
        Q_TABLE_SCHEMA s;
        std::string tn = "kept", ta;
        ASSERT_EQ(engine.parse_schema(rec.substr(0, n), s, tn, ta), -4131) << n;
        ASSERT_EQ(tn, "kept");
        ASSERT_TRUE(s.BS.empty());
    }
}

// The key file goes beside the table file, with a leading dot and ".PK" in place of ".DOC". The
// directory `x.DOCS` contains ".DOC" itself, which shows that the replacement applies to the
// file's own name and not to the first match in the path.
TEST_F(ReconstructTest, KeyFileNames) {
    const std::string data = dir.file("v/old/data"), docs = dir.file("x.DOCS");
    fs::create_directories(data);
    fs::create_directories(docs);
    WriteFileBytes(data + "/BLUE01.DOC", "");
    WriteFileBytes(docs + "/BLUE01.DOC", "");
    WriteFileBytes(docs + "/plain.txt", "");
    // The engine returns a resolved path, so the expected one is resolved as well. Without this
    // the test would fail where the temporary directory is reached through a symbolic link.
    const std::string real = fs::canonical(dir.path()).string();
    reconstruct_m engine;
    std::string pk;
    ASSERT_EQ(engine.get_pkfile_name(data + "/BLUE01.DOC", pk), 0);
    EXPECT_EQ(pk, real + "/v/old/data/.BLUE01.PK");
    ASSERT_EQ(engine.get_pkfile_name(docs + "/BLUE01.DOC", pk), 0);
    EXPECT_EQ(pk, real + "/x.DOCS/.BLUE01.PK");

    // No ".DOC" in the file's own name: both lines; no such path: the second.
    engine.table = docs + "/plain.txt";
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.extract_primarykey(schema, pk), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              engine.table + " not exist doc file.......\ncheck table file..:" + engine.table + "\n");
    engine.table = docs + "/missing.DOC";
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.extract_primarykey(schema, pk), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "check table file..:" + engine.table + "\n");
}

TEST_F(ReconstructTest, RebuiltKeys) {
    // Without key sections the keys are the padded document ids.
    Q_TABLE_SCHEMA plain = SchemaFromText("<BasicSection name=\"BODY\" data-type=\"QSTRING\"/>", false, "p");
    std::vector<std::vector<section_t>> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(Doc({{"BODY", "b" + std::to_string(i)}}));
    make_source(src, {{"P", plain}, {"K", schema}}, {});
    {
        // The block ends this manager's life, and its hold on table K, before the files are copied
        // or opened another way.
        DataManager dm(src, true);
        ASSERT_EQ(dm.OpenDatabase("old"), 0);
        ASSERT_EQ(dm.OpenTable("P", true), 0);
        for (const auto& d : twelve) {
            q_rec_t id;
            ASSERT_EQ(dm.OnlineAppendDocument(d, id), 0);
        }
        ASSERT_EQ(dm.CloseTable(), 0);
        // A key given as "007" is stored as the number 7.
        ASSERT_EQ(dm.OpenTable("K", true), 0);
        for (const auto& d : three_docs()) {
            q_rec_t id;
            ASSERT_EQ(dm.OnlineAppendDocument(d, id), 0);
        }
    }
    reconstruct_m engine;
    std::string pk;
    // `pk` is output only: extract_primarykey puts the path of the key file it wrote there. The
    // schema passed to it comes from the file itself.
    engine.table = orphan(src, "P", "P.DOC");
    Q_TABLE_SCHEMA ps;
    std::string n, a;
    ASSERT_EQ(engine.extract_schema(n, a, ps), 0);
    ASSERT_EQ(engine.extract_primarykey(ps, pk), 0);
    EXPECT_EQ(pk, fs::canonical(orphans).string() + "/.P.PK");
    // No database is opened here. The key file is opened by hand and placed in the handler's
    // PK_DB, and the cursor and getPKEntity calls below work from that handle.
    qsm_m q;
    Q_TABLEHandler t;
    ASSERT_EQ(db_create(&t.PK_DB, nullptr, 0), 0);
    ASSERT_EQ(t.PK_DB->open(t.PK_DB, nullptr, pk.c_str(), "PK_TABLE", DB_BTREE, DB_RDONLY, 0), 0);
    unsigned count = 0;
    DBC* c = nullptr;
    ASSERT_EQ(q.CreateCursor(t.PK_DB, &c), 0);
    // The first DB_NEXT on a new cursor gives the first record. The loop ends at the first
    // non-zero result, normally DB_NOTFOUND, and a read error would show up as a count below 12.
    for (DBT k = bdb::dbt_out(), v = bdb::dbt_out(); c->get(c, &k, &v, DB_NEXT) == 0;) ++count;
    q.CloseCursor(c);
    EXPECT_EQ(count, 12u);
    // The ids are padded to ten digits, so the byte order of the keys equals the numeric order:
    // "0000000002" sorts before "0000000012", whereas "12" would sort before "2".
    for (const auto& [key, id] : {std::pair<std::string, q_rec_t>{"0000000001", 1}, {"0000000012", 12}}) {
        pkentity_t e;
        ASSERT_EQ(q.getPKEntity(nullptr, t, key, e), 0) << key;
        EXPECT_EQ(e.DID, id);
        // A rebuilt key starts as not indexed, because no index is made along with it.
        EXPECT_FALSE(e.indexed);
    }
    t.PK_DB->close(t.PK_DB, 0);

    // Two documents of one key: the key-exists text, no key file left.
    {
        qsm_m w;
        ASSERT_EQ(w.OpenDatabase("old", src, false), 0);
        Q_TABLE_SCHEMA ks;
        Q_TABLEHandler kt;
        ASSERT_EQ(w.OpenTable(nullptr, "K", ks, kt), 0);
        // Document 3 was stored with the key C3. Updating it through qsm_m gives it A1, the key of
        // document 1, so the table file holds two records that lead to one key.
        ASSERT_EQ(w.UpdateDocument(nullptr, kt, ks, Doc({{"ID", "A1"}}), 3), 0);
        w.CloseTable(kt);
        w.CloseDatabase(src);
    }
    engine.table = orphan(src, "K", "K.DOC");
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.extract_primarykey(schema, pk), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(db_strerror(DB_KEYEXIST)) + "\n");
    // Looks for the name anywhere in the entry, so a leftover with extra text around ".K.PK" is
    // found too. The `.P.PK` made earlier is expected to be there still.
    for (const auto& e : fs::directory_iterator(orphans))
        EXPECT_EQ(e.path().filename().string().find(".K.PK"), std::string::npos) << e.path();
}

// Records that do not fit the schema are refused naming their document,
// and leave no key file.
TEST_F(ReconstructTest, DamagedRecordsAreRefused) {
    make_source(src, {{"K", schema}}, three_docs());
    // `damage` alters an open copy of the table file, and `doc` is the document id the message
    // must then name. An ASSERT inside one of these functions returns from that function only, not
    // from the test.
    struct Case {
        const char* what;
        std::function<void(DB* fixed, DB* variable)> damage;
        q_rec_t doc;
    };
    const std::vector<Case> cases{
        {"fixed record of another length",
         [](DB* fixed, DB*) {
             // In a DB_RECNO store the key is a record number counted from 1, here the same as the
             // document id. Five bytes replace the whole fixed record of document 2.
             db_recno_t r = 2;
             DBT k = bdb::dbt(&r, sizeof r), v = bdb::dbt("short");
             ASSERT_EQ(fixed->put(fixed, nullptr, &k, &v, 0), 0);
         },
         2},
        {"variable record shorter than its length",
         [](DB* fixed, DB* variable) {
             // BODY's slot: after 4 + 4 (dates), 8 (ID), 4, 4, 1, 4.
             db_recno_t r = 1;
             DBT k = bdb::dbt(&r, sizeof r), v = bdb::dbt_out();
             ASSERT_EQ(fixed->get(fixed, nullptr, &k, &v, 0), 0);
             // 4 + 4 + 8 + 4 + 4 + 1 + 4 = 29, where four bytes give the number of BODY's record
             // in the variable store. Record numbers start at 1, so 0 means that there is none.
             // Document 1 has a BODY, which the next line makes sure of.
             db_recno_t body = coding::get_u32(static_cast<const unsigned char*>(v.data) + 29);
             ASSERT_NE(body, 0u);
             // The four leading bytes announce a length of 100, but just three bytes of text
             // follow, so a reader that went by the announced length would run past the record.
             unsigned char rec[7] = {100, 0, 0, 0, 'a', 'b', 'c'};
             DBT bk = bdb::dbt(&body, sizeof body), bv = bdb::dbt(rec, sizeof rec);
             ASSERT_EQ(variable->put(variable, nullptr, &bk, &bv, 0), 0);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy replaces the one the previous case damaged, so each case is seen alone.
        const std::string file = orphan(src, "K", "K.DOC");
        DB *fixed = nullptr, *variable = nullptr;
        ASSERT_EQ(db_create(&fixed, nullptr, 0), 0);
        // Fixed and variable records are two named databases in the one file. Flags of 0 open them
        // for writing and do not create them, so a missing store fails here.
        ASSERT_EQ(fixed->open(fixed, nullptr, file.c_str(), "STATIC_SECTION_TABLE", DB_RECNO, 0, 0), 0);
        ASSERT_EQ(db_create(&variable, nullptr, 0), 0);
        ASSERT_EQ(variable->open(variable, nullptr, file.c_str(), "VARIABLE_SECTION_TABLE", DB_RECNO, 0, 0), 0);
        c.damage(fixed, variable);
        // Closing writes the cached pages to the file, so both handles are closed before the
        // engine opens it.
        variable->close(variable, 0);
        fixed->close(fixed, 0);

        reconstruct_m engine;
        engine.table = file;
        std::string pk;
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine.extract_primarykey(schema, pk), -4103);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "QSM_DOCUMENT: Read document error (document id " + std::to_string(c.doc) + ")\n");
        // A default-made iterator is the end, so the distance is the number of entries. One entry
        // means just K.DOC is left, with no key file under whatever name.
        EXPECT_EQ(std::distance(fs::directory_iterator(orphans), fs::directory_iterator()), 1);
    }
}

TEST_F(ReconstructTest, RebuildsADatabaseAroundTheOrphan) {
    make_source(src, {{"BLUE01", schema}, {"BLUE02", schema}}, three_docs());
    // The copy's file name differs from the table name on purpose, to show that the rebuilt table
    // is named from the stored record.
    const std::string first = orphan(src, "BLUE01", "saved.DOC");
    std::string out;
    ASSERT_EQ(reconstruct(first, out), 0) << out;
    // The whole output is compared, so a step that is missing, added or out of order fails as well
    // as a changed word.
    EXPECT_EQ(out, kRule +
                       "\nStart newdb DB construct\n"
                       "  extract schema - ok\n"
                       "  extract primary key - ok\n"
                       "  create newdb quarvel db - ok \n"
                       "  create s schema - ok \n"
                       "  create BLUE01 table - ok \n"
                       "  copy " +
                       first +
                       " table document into the new database - ok \n"
                       "  create " +
                       first + " table primary key in the new database - ok \n" + kRule + "\nSuccess !!\n");
    EXPECT_EQ(ReadFileBytes(target + "/VERSION"), "3.1.30");
    // Masking with `all` (0777) drops the set-id and sticky bits. What remains must be exactly
    // 0644.
    EXPECT_EQ(fs::status(target + "/VERSION").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(fs::exists(target + "/_db.lock"));
    // The orphan went in under the stored table's name; no key file stays
    // beside it.
    EXPECT_TRUE(fs::exists(target + "/data/BLUE01.DOC"));
    EXPECT_FALSE(fs::exists(target + "/data/saved.DOC"));
    EXPECT_FALSE(fs::exists(orphans + "/.saved.PK"));

    // A second table: the schema is there, the next id is taken.
    const std::string second = orphan(src, "BLUE02", "BLUE02.DOC");
    ASSERT_EQ(reconstruct(second, out), 0) << out;
    // This run prints "use" where the first printed "create", and no schema line, because the
    // database and schema s are already there.
    EXPECT_EQ(out, kRule +
                       "\nStart newdb DB construct\n"
                       "  extract schema - ok\n"
                       "  extract primary key - ok\n"
                       "  use newdb quarvel db - ok \n"
                       "  create BLUE02 table - ok \n"
                       "  copy " +
                       second +
                       " table document into the new database - ok \n"
                       "  create " +
                       second + " table primary key in the new database - ok \n" + kRule + "\nSuccess !!\n");
    {
        qsm_m q;
        ASSERT_EQ(q.OpenDatabase("newdb", target, false), 0);
        // Ids follow the order in which the tables were added: BLUE01 has 1 and BLUE02 the next
        // one, 2.
        for (const auto& [t, want] : {std::pair<std::string, short>{"BLUE01", 1}, {"BLUE02", 2}}) {
            std::string sn, al;
            short id = 0;
            Q_TABLE_SCHEMA s;
            ASSERT_EQ(q.TableInfo(nullptr, t, sn, id, al, s), 0);
            EXPECT_EQ(id, want) << t;
        }
        q.CloseDatabase(target);
    }
    // The same documents and keys; the indexes are not rebuilt and every
    // rebuilt key is marked not indexed.
    VolumeCompareOptions o;
    o.postings = false;
    o.indexed_marks = false;
    EXPECT_EQ(CompareVolumes(src, "old", target, "newdb", o), "");
    o.indexed_marks = true;
    {
        // With the marks compared again, they must be the only differences: each line has to show
        // 1 for the source and 0 for the rebuilt key, and another kind of line fails the check.
        std::istringstream marks(CompareVolumes(src, "old", target, "newdb", o));
        int keys = 0;
        for (std::string line; std::getline(marks, line); ++keys)
            EXPECT_TRUE(line.ends_with("] indexed 1 | 0")) << line;
        // Two tables of three documents give 2 * 3 = 6 lines. Without the count an empty
        // comparison would pass.
        EXPECT_EQ(keys, 6);
    }

    // Bulk-built, the indexes hold what the original's online indexing
    // wrote, and every key is marked indexed.
    for (const std::string table : {"BLUE01", "BLUE02"}) {
        // The program takes one table at a time, and both must be built before the full comparison
        // below can come out empty.
        ASSERT_EQ(RunTool("table_index_build", {target, QUARVEL_BUILD_DIR, "newdb", table}, out), 0) << out;
        EXPECT_NE(out.find("\nSuccess !!\n"), std::string::npos) << out;
    }
    EXPECT_EQ(CompareVolumes(src, "old", target, "newdb"), "");

    // The volume takes an online append in logging mode.
    DataManager dm(target, true);
    ASSERT_EQ(dm.OpenDatabase("newdb"), 0);
    ASSERT_EQ(dm.OpenTable("BLUE01", true), 0);
    q_rec_t id = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(Doc({{"ID", "D4"}, {"BODY", "fourth"}}), id), 0) << dm.m_errmsg;
    // Numbering goes on after the three rebuilt documents: 3 + 1 = 4.
    EXPECT_EQ(id, 4u);
    std::vector<section_t> back;
    // Reads a rebuilt document, not the new one. Document 1 was given NUM as "007", and the stored
    // number comes back as "7".
    ASSERT_EQ(dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, 1, back), 0);
    EXPECT_EQ(Reru::getSecVal(back, "NUM"), "7");
    ASSERT_EQ(dm.CloseDatabase(), 0);
}

// After one successful rebuild, each refused run must leave the database files byte for byte as
// they were. All the cases share that one target, so the snapshot taken here serves them all.
TEST_F(ReconstructTest, RefusalsLeaveTheTargetUnchanged) {
    make_source(src, {{"BLUE01", schema}}, three_docs());
    const std::string file = orphan(src, "BLUE01", "BLUE01.DOC");
    std::string out;
    ASSERT_EQ(reconstruct(file, out), 0) << out;
    // Compared below with EXPECT_TRUE and `==`, so a mismatch does not print whole database files.
    const auto before = snapshot();

    // The table is there already.
    EXPECT_EQ(reconstruct(file, out), 1);
    EXPECT_NE(out.find("QSM_TABLE: Duplicated table name: BLUE01\n"), std::string::npos) << out;
    EXPECT_TRUE(snapshot() == before);
    EXPECT_FALSE(fs::exists(orphans + "/.BLUE01.PK"));

    // The target's own table file.
    EXPECT_EQ(reconstruct(target + "/data/BLUE01.DOC", out), 1);
    EXPECT_NE(out.find("is the table file of the new database itself"), std::string::npos) << out;
    EXPECT_TRUE(snapshot() == before);

    // A schema of that name that is another one.
    const std::string other = dir.file("other");
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    // Its schema is also called "s" but has BODY alone, so the name matches the target's schema
    // while the content does not. The table name RED is new there, which keeps the duplicate-table
    // check out of the way.
    make_source(other, {{"RED", SchemaFromText("<BasicSection name=\"BODY\" data-type=\"QSTRING\"/>", false, "s")}},
                {});
    EXPECT_EQ(reconstruct(orphan(other, "RED", "RED.DOC"), out), 1);
    EXPECT_NE(out.find("schema s of the database differs from the table file's"), std::string::npos) << out;
    EXPECT_TRUE(snapshot() == before);

    // A table name from the file that cannot be a file name.
    const std::string bad = orphan(src, "BLUE01", "BAD.DOC");
    {
        qsm_m q;
        DB* stats = nullptr;
        ASSERT_EQ(db_create(&stats, nullptr, 0), 0);
        ASSERT_EQ(stats->open(stats, nullptr, bad.c_str(), "STATS_TABLE", DB_BTREE, 0, 0), 0);
        // Rewrites the schema record inside the copy so that the table is called "../x", with the
        // schema itself unchanged. Joined to the data directory, that name would lead out of it.
        ASSERT_EQ(q.create_schema_into_table(nullptr, stats, "../x", "", schema), 0);
        // The change has to be in the file before the program, a separate process, opens it.
        stats->close(stats, 0);
    }
    EXPECT_EQ(reconstruct(bad, out), 1);
    EXPECT_NE(out.find("[../x] cannot be a file name"), std::string::npos) << out;
    EXPECT_TRUE(snapshot() == before);

    // A file without the statistics store.
    WriteFileBytes(orphans + "/junk.DOC", "not a database");
    EXPECT_EQ(reconstruct(orphans + "/junk.DOC", out), 1);
    EXPECT_NE(out.find(orphans + "/junk.DOC table open error:"), std::string::npos) << out;
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(ReconstructTest, CommandLines) {
    std::string out;
    // Matched literally, spelling included, so a change to the program's text has to be made here
    // as well.
    const std::string usage =
        "\nusage: quarvel_reconstruct -h home -n db -t table(doc-file) \n\n"
        "\t-h: home directory (directory for new quarvel db) \n"
        "\t-n: database name (new quarvel db) \n"
        "\t-t: table name (orginal document table file name ex. BLUE01.DOC) \n\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The outcomes are three: "--" alone gives the line about required options, no arguments, an
    // extra word or an unknown option give the usage, and a valid but incomplete set gives the
    // last message. Each exits with 1.
    for (const Case& c :
         {Case{{"--"}, " the -h -n -t options must be true..\nInvalid options..\n"},
          Case{{}, usage + "Invalid options..\n"}, Case{{"-h", "/vol", "extra"}, usage + "Invalid options..\n"},
          Case{{"-z"}, usage + "Invalid options..\n"}, Case{{"-h", "/vol"}, "home, db, table reqire....\n"}}) {
        EXPECT_EQ(RunTool("quarvel_reconstruct", c.args, out), 1);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(ReconstructTest, DocumentExtraction) {
    Q_TABLE_SCHEMA two = SchemaFromText(
        "<BasicSection name=\"TITLE\" data-type=\"QSTRING\"/>"
        "<BasicSection name=\"BODY\" data-type=\"QSTRING\"/>",
        false, "t");
    // Kept in a variable because make_source takes the last table's documents by pointer. K comes
    // last in the list, so it gets these while T gets the two given in place.
    const auto keyed = three_docs();
    make_source(
        src, {{"T", two}, {"K", schema}},
        {Doc({{"TITLE", "\xED\x95\x9C\xEA\xB8\x80"}, {"BODY", "line one\nline two"}}), Doc({{"TITLE", "second"}})},
        &keyed);
    const std::string file = orphan(src, "T", "T.DOC");
    // The two dates are set when a document is appended and cannot be known beforehand, so the
    // stored documents are read back to supply them.
    std::vector<std::vector<section_t>> stored(2);
    {
        qsm_m q;
        ASSERT_EQ(q.OpenDatabase("old", src, false), 0);
        Q_TABLE_SCHEMA s;
        Q_TABLEHandler t;
        ASSERT_EQ(q.OpenTable(nullptr, "T", s, t), 0);
        // Document ids start at 1 and the vector at 0, hence `id - 1`.
        for (q_rec_t id : {1u, 2u}) ASSERT_EQ(q.ReadDocument(nullptr, t, s, id, stored[id - 1]), 0);
        q.CloseTable(t);
        q.CloseDatabase(src);
    }
    // Builds the expected file: for each document a delimiter line, one "#NAME=value" line per
    // section in schema order, and an empty line. A line break within a value is kept as it is,
    // and an empty value leaves "#BODY=". The title is the only part that changes with the
    // encoding.
    auto expected = [&](const std::string& title) {
        return "D\n#SYS.CDATE=" + Reru::getSecVal(stored[0], "SYS.CDATE") +
               "\n#SYS.UDATE=" + Reru::getSecVal(stored[0], "SYS.UDATE") + "\n#TITLE=" + title +
               "\n#BODY=line one\nline two\n\n" + "D\n#SYS.CDATE=" + Reru::getSecVal(stored[1], "SYS.CDATE") +
               "\n#SYS.UDATE=" + Reru::getSecVal(stored[1], "SYS.UDATE") + "\n#TITLE=second\n#BODY=\n\n";
    };
    const std::string outFile = dir.file("out.txt");
    const std::string banner = kRule + "\n Start extract document form " + file + " table \n";
    std::string out;
    ASSERT_EQ(RunTool("document_extract", {file, "D", outFile}, out), 0) << out;
    EXPECT_EQ(out, banner + kRule + "\nSuccess !!\n");
    // With no encoding argument the output is EUC-KR: the title stored as six bytes of UTF-8 comes
    // out as four.
    EXPECT_EQ(ReadFileBytes(outFile), expected("\xC7\xD1\xB1\xDB"));
    // Writes to the same output file, so the exact match also shows that old content is replaced
    // and not appended to.
    ASSERT_EQ(RunTool("document_extract", {file, "D", outFile, "utf8"}, out), 0) << out;
    EXPECT_EQ(ReadFileBytes(outFile), expected("\xED\x95\x9C\xEA\xB8\x80"));

    // Decoded empty values: a QINT of 0x7FFFFFFF, no variable record, a
    // boolean 0.
    ASSERT_EQ(RunTool("document_extract", {orphan(src, "K", "K.DOC"), "@DOCUMENT", outFile, "utf8"}, out), 0) << out;
    const std::string k = ReadFileBytes(outFile);
    EXPECT_NE(k.find("#ID=C3\n#NUM=\n#PRICE=\n#OK=FALSE\n"), std::string::npos) << k;
    EXPECT_NE(k.find("#ID=A1\n#NUM=7\n#PRICE=1.5\n#OK=TRUE\n#DAY=20240102030405\n#BODY=the first body\n"),
              std::string::npos)
        << k;
    EXPECT_NE(k.find("#BODY=\n\n"), std::string::npos) << k;

    const std::string usage = "Usage:" + ToolPath("document_extract") +
                              " DocFile Delimiter OutFile [encoding default=euckr]\n"
                              "  -DocFile   : QUARVEL Doc file\n"
                              "  -Delimiter : Document delimiter \n"
                              "  -OutFile   : Output file \n"
                              "  -encoding  : encoding type default:euckr (utf8|euckr) \n";
    // An empty `out` stands for the "not exist doc file" message, which is put together in the
    // loop from the first argument.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // "EUCKR" is refused because the encoding names are matched in lower case. Naming the document
    // file as its own output is refused after the banner, with the system's text for error 1 on
    // the last line.
    for (const Case& c :
         {Case{{file, "D", outFile, "EUCKR"}, "check encoding type...\n"},
          Case{{file, "D", outFile, "utf8", "more"}, usage}, Case{{file, "D"}, usage},
          Case{{dir.file("plain.txt"), "D", outFile}, ""},
          Case{{file, "D", file}, banner + file + " is the document file itself\n" + db_strerror(1) + "\n"}}) {
        // This file must exist but lack the .DOC ending, so that it is the name that is refused.
        if (c.args[0] == dir.file("plain.txt")) WriteFileBytes(c.args[0], "");
        EXPECT_EQ(RunTool("document_extract", c.args, out), 1);
        EXPECT_EQ(out, c.out.empty() ? c.args[0] + " not exist doc file.......\n" : c.out);
    }
    // The run that named the table file as its own output must not have emptied it.
    EXPECT_TRUE(fs::file_size(file) > 0);
}

}  // namespace
