/*
 * Builds the stores that a test of the engine object runs against, and takes them down again.
 * SetUp puts a registry and an opened set database over the volume made by the constructor, then
 * publishes all three through the process-wide pointers tablesInfo, rm and sm, which TearDown
 * clears. The helpers that change the volume refresh the registry afterwards, so they need a SetUp
 * that succeeded. The rest of the code sends a record through a message and back, and writes
 * section files for a memory store published as mem_m.
 */
#include "support/redo_fixture.h"

#include <sys/stat.h>

#include <cstdlib>

#include "protocol/Message.h"
#include "varivuz/engine_state.h"

namespace engine_test {

const char* const kRedoSchemas =
    "<CreateTableSchema name=\"lib\" use-aux-db=\"no\">"
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"V\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"W\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"D\" data-type=\"QDATE\" index-type=\"DO_NOT_INDEX\"/>"
    "<VirtualSection name=\"VT\" source-section=\"TI\" index-type=\"INDEX_AS_IS\"/>"
    "<UnionSection name=\"U\" include-sections=\"TI,V\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"misc\" use-aux-db=\"no\">"
    "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"V\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"BOOK\" with-schema=\"lib\"/>"
    "<CreateTable table-name=\"PAPER\" with-schema=\"lib\"/>"
    "<CreateTable table-name=\"NOTE\" with-schema=\"misc\"/>";

void RedoTest::SetUp() {
    // The volume was built in the constructor, where a gtest ASSERT cannot be used, so its outcome
    // is checked here before anything is put on top of it.
    ASSERT_EQ(vol.status(), 0);
    reg = std::make_unique<VadeZuvido>(vol.rm());
    sets = std::make_unique<set_m>("db", setDir.path(), 0, false);
    ASSERT_EQ(sets->CreateSetDB(), 0);
    ASSERT_EQ(sets->OpenSetDB(), 0);
    // These are borrowed pointers; vol, reg and sets stay the owners.
    tablesInfo = reg.get();
    rm = &vol.rm();
    sm = sets.get();
}

void RedoTest::TearDown() {
    // Cleared before the set database is closed and the owners are destroyed, so no global
    // outlives its object.
    tablesInfo = nullptr;
    rm = nullptr;
    sm = nullptr;
    EXPECT_EQ(sets->CloseSetDB(), 0);
}

void RedoTest::add(const std::string& table, const std::vector<std::pair<std::string, std::string>>& doc) {
    // A failing ASSERT leaves this helper but not the calling test, which carries on with the
    // failure recorded.
    ASSERT_EQ(vol.append(table, doc), 0);
    ASSERT_EQ(reg->Refresh(), 0);
}

short RedoTest::tid(const std::string& table) {
    // Initialised because EXPECT lets the function go on to return t after a failed lookup.
    short t = 0;
    EXPECT_EQ(reg->FindTable(table, t), 0) << table;
    return t;
}

void RedoTest::MakePapersTable() {
    ASSERT_EQ(vol.apply("<CreateTableSchema name=\"papers\" use-aux-db=\"no\">"
                        "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                        "<BasicSection name=\"AU\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                        "<BasicSection name=\"JOB\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                        "<BasicSection name=\"TOPIC\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                        "</CreateTableSchema>"
                        "<CreateTable table-name=\"PAPERS\" with-schema=\"papers\"/>"),
              0);
    ASSERT_EQ(reg->Refresh(), 0);
    reg->SetTopicSection("TOPIC");
}

// The query text and the other literals are the same for every set stored here, so sets differ by
// key and hits alone. Set_insert reports the set number through its last argument.
q_rec_t RedoTest::store(const std::string& key, const std::vector<set_post_t>& hits) {
    q_rec_t n = 0;
    EXPECT_EQ(sets->Set_insert(key, "user query", 7, hits, "1;TI;the;", "0;", n), 0);
    return n;
}

Cparameter_t ThroughMessage(const std::string& process, const Cparameter_t& record) {
    Message out;
    out.body.process = process;
    EXPECT_EQ(out.AssembleMessage(record), 0);
    // GetOutdata hands over a heap buffer that the caller releases with free. It is released
    // before GetParameter, so the record must come from what ParseMessage kept in the second
    // message.
    char* text = nullptr;
    out.GetOutdata(text);
    Message in;
    EXPECT_EQ(in.ParseMessage(text, "XML_BUFFER"), 0);
    std::free(text);
    Cparameter_t back;
    EXPECT_EQ(in.GetParameter(back), 0);
    return back;
}

namespace {
// Writes the lowest byte first whatever the host's byte order: 8 becomes the bytes 08 00 00 00.
std::string le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
}
}  // namespace

void BookMemorySections::load() {
    ASSERT_EQ(mkdir(dir.file("memdb").c_str(), 0755), 0);
    mem = std::make_unique<memory_db>("db", dir.path());
    std::vector<memory_section_info_t> infos;
    const std::uint32_t width = 8, count = 4;
    for (const char* sec : {"V", "W"}) {
        // Three 32-bit numbers, 4, 8 and 4, make a 12-byte header; four slots of 8 bytes follow,
        // so a file is 44 bytes long.
        std::string f = le32(count) + le32(width) + le32(count);
        for (unsigned i = 1; i <= count; ++i) {
            // sec is a char pointer, so it is wrapped in a string to compare its text and not its
            // address.
            std::string v = std::string(sec) == "W" && i == 2 ? "@" : std::string("m") + sec + std::to_string(i);
            // Padding with zero bytes keeps the slots equally wide: slot i starts at 12 + (i - 1)
            // * 8, so the third starts at byte 28.
            v.resize(width, '\0');
            f += v;
        }
        WriteFileBytes(dir.file(std::string("memdb/BOOK.") + sec), f);
        infos.emplace_back("BOOK", sec, "QSTRING", width, count, count, 0);
    }
    // Comes before the loop, which looks up each section's map in MEMDB to read the file into it.
    ASSERT_EQ(mem->CreateMemoryDB(infos), 0);
    for (const memory_section_info_t& i : infos)
        ASSERT_EQ(mem->readSectionIntoMemory(i.tableName, i.secName,
                                             mem->MEMDB.get_tableMap(i.tableName)->get_secMap(i.secName)),
                  0);
    // Set last, so a load that fails at an ASSERT above leaves the global pointer as it was.
    mem_m = mem.get();
}

BookMemorySections::~BookMemorySections() {
    // Clears the global only while it still points to this store; one installed later by other
    // code is left in place.
    if (mem_m == mem.get()) mem_m = nullptr;
}

}  // namespace engine_test
