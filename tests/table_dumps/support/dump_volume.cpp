/*
 * Builds a small book database on disk for each test, runs the command-line tools against it as
 * child processes and reads a table's documents back for comparison. The constructor makes the
 * volume through DataManager and closes it again before any tool opens it. Its result is left in
 * status, which a test has to check before going on. run() then starts a tool in the volume's work
 * directory through RunProgramIn, which exchanges input and output through temporary files.
 */
#include "support/dump_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dm/data_manager.h"
#include "schema/database_schema.h"
#include "share/version_file.h"

// Documents are added in this order to a new table, so b1 is record 1. The values carry the tests:
// 10, 9 and 100 sort differently as text and as numbers, 9 occurs twice, "red" and "apple" are in
// three titles each, and the notes include an empty one, a quote, "<", "&" and a line break.
// Changing one changes expected output in several tests.
const std::vector<Sections> kBookDocuments = {
    {{"ID", "b1"}, {"TITLE", "the red apple"}, {"NUM", "10"}, {"NOTE", "plain"}},
    {{"ID", "b2"}, {"TITLE", "\xED\x95\x9C\xEA\xB8\x80 red"}, {"NUM", "9"}, {"NOTE", ""}},
    {{"ID", "b3"}, {"TITLE", "green apple"}, {"NUM", "100"}, {"NOTE", "a\"b"}},
    {{"ID", "b4"}, {"TITLE", "red sky"}, {"NUM", "9"}, {"NOTE", "x < y & z\nnext line"}},
    {{"ID", "b5"}, {"TITLE", "apple pie"}, {"NUM", "5"}, {"NOTE", "n5"}},
    {{"ID", "b6"}, {"TITLE", "blue car"}, {"NUM", "6"}, {"NOTE", "n6"}},
    {{"ID", "b7"}, {"TITLE", "blue sea"}, {"NUM", "7"}, {"NOTE", "n7"}},
};

namespace {

// The sections cover four ways of indexing: whole value, by token with stop words removed, as a
// number, and not at all.
const char* const kSchema =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>"
    "<CreateTableSchema name=\"book_s\" use-aux-db=\"no\">"
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" remove-stopword=\"yes\"/>"
    "<BasicSection name=\"NUM\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"NOTE\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "</CreateTableSchema></DATABASESCHEMA>";

}  // namespace

// Failures are recorded with ADD_FAILURE because the ASSERT macros return from the function, which
// a constructor does not allow.
DumpVolume::DumpVolume(std::size_t docs) {
    ::mkdir(vol.c_str(), 0755);
    ::mkdir(work.c_str(), 0755);
    Q_TABLE_SCHEMA schema;
    std::string detail;
    if ((status = ParseTableSchemaText(kSchema, schema, &detail)) != 0) {
        ADD_FAILURE() << detail;
        return;
    }
    // The schema text has no stop words, so they are set here, before CreateTableSchema is given
    // the schema.
    schema.SW = {"a", "an", "and", "in", "is", "it", "of", "on", "or", "the", "to"};
    DataManager dm(vol, false);
    // Each step needs the one before it. The chain stops at the first failure and status keeps
    // that step's code.
    if ((status = dm.CreateDatabase("lib")) != 0 || (status = dm.OpenDatabase("lib")) != 0 ||
        (status = dm.CreateTableSchema("book_s", schema)) != 0 ||
        (status = dm.CreateTable("BOOK", "book_s", "")) != 0 || (status = dm.OpenTable("BOOK", true)) != 0) {
        ADD_FAILURE() << "volume not made: " << status << " " << dm.m_errmsg;
        return;
    }
    // A count above seven loads all seven documents, and 0 leaves the table empty.
    for (std::size_t i = 0; i < docs && i < kBookDocuments.size(); ++i) {
        // Fixed dates let the tests compare whole dumps literally.
        std::vector<section_t> doc = {section_t("SYS.CDATE", kCreated), section_t("SYS.UDATE", kUpdated)};
        for (const auto& [n, v] : kBookDocuments[i]) doc.emplace_back(n, v);
        q_rec_t did = 0;
        if ((status = dm.OnlineAppendDocument(doc, did)) != 0) {
            ADD_FAILURE() << "document " << i << ": " << dm.m_errmsg;
            return;
        }
    }
    status = dm.CloseDatabase();
    // The administration tool's load needs the volume's marker files.
    if (status == 0) status = createVersionFile(vol);
    if (status == 0) WriteFileBytes(vol + "/_db.lock", "");
}

// Each tool sits in a directory of its own name: quarvel_dump gives
// src/tools/quarvel_dump/quarvel_dump under the build directory.
std::string ProgramPath(const std::string& name) {
    return std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + name + "/" + name;
}

// Using files and not pipes means neither side can block on a full pipe, however much the tool
// writes. Returns the exit status, or -1 if the fork failed or the tool was ended by a signal.
int RunProgramIn(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& input, std::string& out, std::string* err) {
    TempDir io;
    WriteFileBytes(io.file("in"), input);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int in = ::open(io.file("in").c_str(), O_RDONLY);
        const int o = ::open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard error is dropped unless the caller asks for it.
        const int e = ::open(err != nullptr ? io.file("err").c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Status 126 means the directory could not be entered and 127 that the program could not
        // be started. _exit keeps the child from flushing output buffers copied from the test
        // process.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        // execv takes pointers to writable characters, so the strings are copied first. The copies
        // must not change once argv points into them, and the list has to end in a null pointer.
        std::vector<std::string> copy = args;
        std::string prog = path;
        std::vector<char*> argv{prog.data()};
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // The files are complete only after waitpid has seen the child end.
    out = ReadFileBytes(io.file("out"));
    if (err != nullptr) *err = ReadFileBytes(io.file("err"));
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int DumpVolume::run(const std::string& prog, const std::vector<std::string>& args, std::string& out,
                    const std::string& input, std::string* err) const {
    return RunProgramIn(ProgramPath(prog), args, work, input, out, err);
}

// Gives one string per document in primary key order, so record numbers do not matter. Without
// dates, b1 reads "ID=b1|TITLE=the red apple|NUM=10|NOTE=plain|" if its sections come back in
// schema order.
std::vector<std::string> DumpVolume::documents(const std::string& v, const std::string& db, bool dates) {
    std::vector<std::string> docs;
    DataManager dm(v, false);
    if (dm.OpenDatabase(db) != 0 || dm.OpenTable("BOOK", false) != 0) return docs;
    std::vector<q_rec_t> ids;
    dm.rm->DocListOrderByPK(dm.m_table_handler, ids);
    for (q_rec_t id : ids) {
        std::vector<section_t> doc;
        // A document that cannot be read ends the list early, so callers see the failure as a
        // missing entry.
        if (dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, id, doc) != 0) break;
        std::string s;
        for (const section_t& sec : doc) {
            if (!dates && (sec.secName == "SYS.CDATE" || sec.secName == "SYS.UDATE")) continue;
            s += sec.secName + "=" + sec.secVal + "|";
        }
        docs.push_back(s);
    }
    dm.CloseDatabase();
    return docs;
}
