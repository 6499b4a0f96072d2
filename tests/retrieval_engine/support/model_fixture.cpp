/*
 * Fills two tables with a fixed corpus and, on request, writes the same Y and K values as binary
 * files that a memory store reads back. SetUp must run first, since it rebuilds the table registry
 * and records the table ids that the expected hits are built from. The memory store is published
 * through the global mem_m, which TearDown clears.
 */
#include "support/model_fixture.h"

#include <sys/stat.h>

#include "varivuz/engine_state.h"

namespace engine_test {

namespace {

// One document as text, a field per section. The year 3000000000 in t1 fits an unsigned 32-bit
// number but not a signed one.
struct Row {
    const char* b;
    const char* k;
    const char* n;
    const char* y;
};
// t1: ids 1..5; t2: ids 1..2.
const Row kT1[] = {{"cat dog", "Alpha", "1", "1990"},
                   {"cat the", "beta", "2", "2000"},
                   {"dog fish", "gamma", "3", "2000"},
                   {"cat fish dog", "alphabet", "4", "2010"},
                   {"bird", "delta", "5", "3000000000"}};
const Row kT2[] = {{"cat", "alp", "6", "2000"}, {"fish fish", "zeta", "7", "1999"}};

// Low byte first, whatever the host's byte order: 12 becomes 0C 00 00 00.
std::string le32(std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

}  // namespace

const char* ModelTest::schema() {
    return "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
           "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
           "<BasicSection name=\"K\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
           "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
           "<BasicSection name=\"Y\" data-type=\"QUINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
           "</CreateTableSchema>"
           "<CreateTable table-name=\"t1\" with-schema=\"s\"/>"
           "<CreateTable table-name=\"t2\" with-schema=\"s\"/>";
}

void ModelTest::SetUp() {
    ASSERT_EQ(g.vol.status(), 0);
    for (const Row& r : kT1) ASSERT_EQ(g.vol.append("t1", {{"B", r.b}, {"K", r.k}, {"N", r.n}, {"Y", r.y}}), 0);
    for (const Row& r : kT2) ASSERT_EQ(g.vol.append("t2", {{"B", r.b}, {"K", r.k}, {"N", r.n}, {"Y", r.y}}), 0);
    g.refresh();
    // Indexing the map creates the entry that FindTable then fills.
    for (const std::string t : {"t1", "t2"}) ASSERT_EQ(g.reg->FindTable(t, tid[t]), 0);
}

void ModelTest::TearDown() {
    // The global is cleared before the store is freed, so it never points at a destroyed object.
    mem_m = nullptr;
    mem.reset();
}

void ModelTest::loadMemory() {
    ASSERT_EQ(mkdir(memDir.file("memdb").c_str(), 0755), 0);
    mem = std::make_unique<memory_db>("db", memDir.path());
    std::vector<memory_section_info_t> infos;
    for (const auto& [table, rows, count] : {std::make_tuple("t1", kT1, 5u), std::make_tuple("t2", kT2, 2u)}) {
        // The first pass writes Y, the second K.
        for (int s = 0; s < 2; ++s) {
            const char* sec = s == 0 ? "Y" : "K";
            // Wide enough for the longest value, the ten digits of 3000000000. The resize below
            // would cut anything over 12 bytes.
            const std::uint32_t width = 12;
            // A header of three 4-byte numbers, then one fixed-width slot per document in id
            // order, padded with zero bytes. For t1 that is 12 + 5 * 12 = 72 bytes.
            std::string f = le32(count) + le32(width) + le32(count);
            for (unsigned i = 0; i < count; ++i) {
                std::string v = s == 0 ? rows[i].y : rows[i].k;
                v.resize(width, '\0');
                f += v;
            }
            WriteFileBytes(memDir.file(std::string("memdb/") + table + "." + sec), f);
            infos.emplace_back(table, sec, s == 0 ? "QUINT" : "QSTRING", width, count, count, 0);
        }
    }
    // The sections are declared before they are read, because the read looks up each one's map by
    // table and section name.
    ASSERT_EQ(mem->CreateMemoryDB(infos), 0);
    for (const memory_section_info_t& i : infos)
        ASSERT_EQ(mem->readSectionIntoMemory(i.tableName, i.secName,
                                             mem->MEMDB.get_tableMap(i.tableName)->get_secMap(i.secName)),
                  0);
    // Set last: a failed assertion above returns early and leaves the global as it was.
    mem_m = mem.get();
}

std::set<std::pair<short, unsigned>> ModelTest::hits(const ZEZORerevoVuri_v& r) {
    // A set, so a document found in several groups counts once and the order of hits is lost.
    std::set<std::pair<short, unsigned>> out;
    for (const RUVEVezideViriv_e& g : r.m_groupList)
        for (const set_post_t& h : g.m_didList) out.insert({h.TID, h.DID});
    return out;
}

}  // namespace engine_test
