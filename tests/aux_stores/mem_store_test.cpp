// Memory-resident section store: loading section files, slot writes and
// lookups, range and relation scans, and the codes of its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/test_files.h"
#include "stores/mem_m.h"

namespace {

// The shifts put the low byte first whatever the host's own byte order, so 0x100 becomes 00 01 00
// 00.
std::string Le32(std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// A section file: header, then `values` in the slots of ids 1, 2, ...
std::string SectionFile(std::uint32_t maxId, std::uint32_t width, std::uint32_t count,
                        const std::vector<std::string>& values) {
    // Three 32-bit words make a 12-byte header; the slots follow with no gaps, so the file is 12 +
    // maxId * width bytes long.
    std::string f = Le32(maxId) + Le32(width) + Le32(count);
    for (std::uint32_t id = 1; id <= maxId; ++id) {
        // An id past the end of `values` gets an all-NUL slot, the same bytes as an empty value.
        // The resize also cuts a value longer than the width, so each slot keeps its exact place.
        std::string slot = id <= values.size() ? values[id - 1] : "";
        slot.resize(width, '\0');
        f += slot;
    }
    return f;
}

// Each test gets its own volume and store. `vol` is declared before `mem` because members are
// built in declaration order and `mem` takes its path from `vol`.
class MemStoreTest : public ::testing::Test {
protected:
    TempDir vol;
    memory_db mem{"db", vol.path()};

    void SetUp() override { ASSERT_EQ(mkdir(vol.file("memdb").c_str(), 0755), 0); }

    // Writes T.S with the values and loads it with `spare` spare slots.
    void Load(const std::vector<std::string>& values, std::uint32_t width, std::uint32_t spare = 0,
              const std::string& type = "QSTRING") {
        // The header's count and the one given to CreateMemoryDB are both the number of values,
        // empty ones included, so the two agree.
        const std::uint32_t maxId = static_cast<std::uint32_t>(values.size());
        WriteFileBytes(vol.file("memdb/T.S"), SectionFile(maxId, width, maxId, values));
        unsigned w = 0;
        q_rec_t m = 0;
        // The order matters: the width and highest id read from the file describe the section to
        // CreateMemoryDB, which must have made the table and section before they can be looked up
        // for the load.
        ASSERT_EQ(mem.read_section_info("T", "S", w, m), 0);
        EXPECT_EQ(w, width);
        EXPECT_EQ(m, maxId);
        ASSERT_EQ(mem.CreateMemoryDB({memory_section_info_t("T", "S", type, w, m, maxId, spare)}), 0);
        ASSERT_EQ(mem.readSectionIntoMemory("T", "S", mem.MEMDB.get_tableMap("T")->get_secMap("S")), 0);
    }

    // Returns the document ids in hit order, so comparing them also checks the order of a scan.
    // The 7 is the table id that the scans pass in. The checks are EXPECTs because a fatal ASSERT
    // can't be used in a function that returns a value.
    std::vector<q_rec_t> Dids(const std::vector<set_post_t>& hits) {
        std::vector<q_rec_t> d;
        for (const set_post_t& h : hits) {
            EXPECT_EQ(h.TID, 7);
            EXPECT_EQ(h.Weight, 0.0f);
            d.push_back(h.DID);
        }
        return d;
    }
};

}  // namespace

TEST_F(MemStoreTest, SlotWritesAndLookups) {
    Load({"x", "", "zz"}, 4, 2);  // ids 1..3 from the file, 4 and 5 spare
    std::string v;
    ASSERT_EQ(mem.findSectionInMemory("T", "S", 1, v), 0);
    EXPECT_EQ(v, "x");

    // Five bytes do not fit a slot of width 4: the update still returns 0, but the slot then reads
    // as "@".
    ASSERT_EQ(mem.updateSectionInMemory("T", "S", 1, "abcde"), 0);
    ASSERT_EQ(mem.findSectionInMemory("T", "S", 1, v), 0);
    EXPECT_EQ(v, "@");
    // Four bytes fill the slot and leave no room for a terminating NUL, so a lookup has to stop at
    // the width.
    ASSERT_EQ(mem.updateSectionInMemory("T", "S", 1, "abcd"), 0);
    ASSERT_EQ(mem.findSectionInMemoryByCount("T", "S", 1u, v), 0);
    EXPECT_EQ(v, "abcd");
    // A shorter value must clear the rest of the slot, or "cd" would remain from the value before.
    ASSERT_EQ(mem.updateSectionInMemory("T", "S", 1, "ab"), 0);
    ASSERT_EQ(mem.findSectionInMemory("T", "S", 1, v), 0);
    EXPECT_EQ(v, "ab");

    for (q_rec_t id : {0u, 2u, 4u, 6u}) {  // bad id, empty slot, unwritten spare, beyond the spares
        EXPECT_EQ(mem.findSectionInMemory("T", "S", id, v), -6006) << id;
        EXPECT_EQ(v, QUARVEL_MEMDB_NOTFOUND);
    }

    unsigned count = 0;
    // The count is 3 although the slot of id 2 is empty.
    ASSERT_EQ(mem.getDocCountInMemorySection("T", "S", count), 0);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(mem.insertSectionInMemory("T", "S", 5, "new"), 0);  // the last spare slot
    EXPECT_EQ(mem.insertSectionInMemory("T", "S", 6, "new"), -6006);
    EXPECT_EQ(mem.insertSectionInMemory("T", "S", 0, "new"), -6006);
    EXPECT_EQ(mem.updateSectionInMemory("T", "S", 6, "new"), -6006);
    ASSERT_EQ(mem.getDocCountInMemorySection("T", "S", count), 0);
    EXPECT_EQ(count, 4u);  // inserts count, updates do not
    ASSERT_EQ(mem.findSectionInMemory("T", "S", 5, v), 0);
    EXPECT_EQ(v, "new");
}

TEST_F(MemStoreTest, NamesThatTheStoreLacks) {
    std::string v;
    unsigned count = 0;
    EXPECT_EQ(mem.findSectionInMemory("T", "S", 1, v), -6004);  // no tables at all
    Load({"1"}, 2);
    EXPECT_EQ(mem.findSectionInMemory("U", "S", 1, v), -6004);
    EXPECT_EQ(mem.insertSectionInMemory("U", "S", 1, "x"), -6004);
    EXPECT_EQ(mem.getDocCountInMemorySection("T", "X", count), -6005);
    EXPECT_EQ(mem.updateSectionInMemory("T", "X", 1, "x"), -6005);

    std::vector<set_post_t> hits;
    EXPECT_EQ(mem.findRangeInMemory(7, "T", "X", "1", "2", true, hits), -6005);
    EXPECT_EQ(mem.findRelationInMemory(7, "T", "X", rel_op_t(2), "1", true, hits), -6005);
    EXPECT_EQ(mem.findRangeInMemory(7, "T", "S", "", "2", true, hits), -6007);
    EXPECT_EQ(mem.findRelationInMemory(7, "T", "S", rel_op_t(2), "", true, hits), -6007);
    // A table without any sections gives -6004 in a range scan, whereas T, which has a section but
    // not X, gives -6005.
    memory_table_t* bare = new memory_table_t;
    std::strcpy(bare->tableName, "Bare");
    mem.MEMDB.push_tableMap(bare);
    EXPECT_EQ(mem.findRangeInMemory(7, "Bare", "S", "1", "2", true, hits), -6004);
    EXPECT_TRUE(hits.empty());
}

TEST_F(MemStoreTest, RangeScans) {
    struct Case {
        bool numeric;
        std::vector<std::string> values;
        std::vector<q_rec_t> dids;
    } cases[] = {
        {true, {"9", "10", "15", "20", "21"}, {2, 3, 4}},
        {false, {"9", "15", "100", "20", "21"}, {2, 3, 4}},  // bytes: 15 and 100 lie within 10 and 20
        {true, {"", "10.5", "", "1e1"}, {2, 4}},             // empty slots never match
    };
    // Both bounds are inclusive. As bytes, "9" falls outside because '9' sorts after the '2' of
    // "20"; as a number, "1e1" is 10 and meets the lower bound. The three spare slots must add no
    // hits.
    for (const Case& c : cases) {
        mem.DestroyMemoryDB();
        Load(c.values, 4, 3);
        std::vector<set_post_t> hits;
        ASSERT_EQ(mem.findRangeInMemory(7, "T", "S", "10", "20", c.numeric, hits), 0);
        EXPECT_EQ(Dids(hits), c.dids) << c.numeric << " " << c.values[0];
    }
}

// Against 10, the operators 1 to 4 act as greater, greater or equal, less, and less or equal; 0
// and 5 match nothing yet still return 0. The comparison is numeric: in byte order "9" would come
// after "10" and operator 1 would find id 1 too.
TEST_F(MemStoreTest, RelationScans) {
    Load({"9", "10", "11"}, 3, 2);
    struct Case {
        int op;
        std::vector<q_rec_t> dids;
    } cases[] = {{1, {3}}, {2, {2, 3}}, {3, {1}}, {4, {1, 2}}, {0, {}}, {5, {}}};
    for (const Case& c : cases) {
        std::vector<set_post_t> hits;
        ASSERT_EQ(mem.findRelationInMemory(7, "T", "S", rel_op_t(c.op), "10", true, hits), 0);
        EXPECT_EQ(Dids(hits), c.dids) << c.op;
    }
}

TEST_F(MemStoreTest, SectionFilesRefusedOrWarnedAbout) {
    // The section is declared for 5 documents but not loaded, so the files below can be read into
    // it directly.
    ASSERT_EQ(mem.CreateMemoryDB({memory_section_info_t("T", "S", "QSTRING", 0, 0, 5, 0)}), 0);
    memory_section_t* s = mem.MEMDB.get_tableMap("T")->get_secMap("S");
    unsigned w = 0;
    q_rec_t m = 0;
    EXPECT_EQ(mem.read_section_info("T", "S", w, m), -6009);  // no file
    EXPECT_EQ(mem.readSectionIntoMemory("T", "S", s), -6009);
    EXPECT_EQ(mem.read_section_info("..", "S", w, m), -6009);

    // A header claiming more slots than the file holds.
    std::string f = SectionFile(2, 4, 5, {"a", "b"});
    // The whole file is 12 + 2 * 4 = 20 bytes; at 19 the last slot is one byte short.
    f.resize(f.size() - 1);
    WriteFileBytes(vol.file("memdb/T.S"), f);
    EXPECT_EQ(mem.readSectionIntoMemory("T", "S", s), -6009);
    // The claimed slots take 0x10000000 * 0x100 = 2^36 bytes, a product that wraps to 0 in 32 bits
    // and would then match this file, which is a header alone.
    WriteFileBytes(vol.file("memdb/T.S"), Le32(0x10000000u) + Le32(0x100u) + Le32(5));
    EXPECT_EQ(mem.readSectionIntoMemory("T", "S", s), -6009);
    // A refused file leaves the section without a slot array.
    EXPECT_EQ(s->secMap, nullptr);

    // A file written for another document count loads after a warning.
    WriteFileBytes(vol.file("memdb/T.S"), SectionFile(2, 4, 9, {"a", "b"}));
    // The header says 9 documents where the section was declared with 5. The capture starts just
    // before the load, so the warning must be its entire output.
    testing::internal::CaptureStdout();
    ASSERT_EQ(mem.readSectionIntoMemory("T", "S", s), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Memory DB Wanning - need to recreate memdb file\n");
    std::string v;
    ASSERT_EQ(mem.findSectionInMemory("T", "S", 2, v), 0);
    EXPECT_EQ(v, "b");

    EXPECT_EQ(mem.CreateMemoryDB({memory_section_info_t(std::string(256, 't'), "S", "QSTRING", 0, 0, 0, 0)}), -6000);
    EXPECT_EQ(mem.err_msg(-6009), "cannot read memory db section file");
}
