/*
 * Builds a scratch volume by running the tool itself, then inspects what later runs left in it by
 * opening the volume directly through DataManager. The tool runs as a separate process, so
 * documents, tally and df each open a DataManager of their own and see what has reached the
 * volume. undated stands apart from the volume: it blanks the changing parts of a run log so that
 * tests can compare whole texts.
 */
#include "load_volume.h"
#include "../../../src/libdata-manager/dm_test_seam.h"

#include <sys/stat.h>

#include <stdexcept>

#include "dm/data_manager.h"
#include "common/lock_holder.h"
#include "run_dbadmin.h"

LoadVolume::LoadVolume() {
    // The work directory has to exist before its data folder, and both before data() writes into
    // them or run() starts the tool there.
    mkdir(work.c_str(), 0755);
    mkdir((work + "/data").c_str(), 0755);
    std::string create =
        schema("create.xml",
               "<?xml version=\"1.0\"?>\n<DatabaseSchema>\n  <CreateDatabase database-name=\"lib\" "
               "volume-dir=\"" +
                   vol +
                   "\"/>\n"
                   "  <CreateTableSchema name=\"book\">\n"
                   "    <PrimaryKey sections=\"ID\"/>\n"
                   "    <BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>\n"
                   "    <BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                   "    <BasicSection name=\"IMAGE\" data-type=\"QBLOB\"/>\n"
                   "  </CreateTableSchema>\n"
                   "  <CreateTable table-name=\"books\" with-schema=\"book\"/>\n"
                   "</DatabaseSchema>\n");
    std::string out;
    // Throwing ends the test here, with the tool's output as the reason, rather than letting it go
    // on without a volume.
    if (RunDBAdmin({"-c", "-s", create}, out) != 0) throw std::runtime_error("volume not created: " + out);
}

std::string LoadVolume::tagged_loader(const std::string& file) {
    // The name is fixed, so a second call writes to the same path: finish with one loader schema
    // before asking for the next.
    return schema("load.xml",
                  "<?xml version=\"1.0\"?>\n"
                  "<LoaderSchema database-name=\"lib\" volume-dir=\"" +
                      vol +
                      "\" quarvel-root=\"/q\">\n"
                      "  <DocStructure name=\"doc\" border-string=\"@DOCUMENT\">\n"
                      "    <Tag name=\"#ID=\" mapping-section=\"ID\"/>\n"
                      "    <Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/>\n"
                      "    <Tag name=\"#IMAGE=\" mapping-section=\"IMAGE\"/>\n"
                      "  </DocStructure>\n"
                      "  <LoaderMap table=\"books\" doc-structure=\"doc\" file=\"" +
                      file +
                      "\" encoding=\"UTF-8\"/>\n"
                      "</LoaderSchema>\n");
}

std::string LoadVolume::data(const std::string& rel, const std::string& bytes) {
    WriteFileBytes(work + "/" + rel, bytes);
    return rel;
}

std::string LoadVolume::schema(const std::string& name, const std::string& text) {
    WriteFileBytes(dir.file(name), text);
    return dir.file(name);
}

int LoadVolume::run(const std::vector<std::string>& args, std::string& out, const std::string& input) {
    return RunDBAdmin(args, out, input, work);
}

int LoadVolume::runHolding(const std::string& lock, const std::vector<std::string>& args, std::string& out) {
    // The holder lives until the function returns, so the lock covers the whole run. When it
    // cannot be taken, the tool is not started and out stays as it was.
    LockHolder other(vol + "/" + lock);
    if (!other.holding()) return -1;
    return run(args, out);
}

std::vector<std::string> LoadVolume::documents() {
    std::vector<std::string> out;
    DataManager dm(vol, false);
    if (dm.OpenDatabase("lib") != 0) return out;
    if (dm.OpenTable("books", false) == 0) {
        std::string first;
        std::vector<std::string> keys;
        std::vector<pkentity_t> entities;
        if (dm.rm->FirstPK(dm.m_table_handler, first) == 0 && !first.empty())
            dm.rm->NextPKList(dm.m_table_handler, first, 100000, true, keys, entities);
        // keys and entities are parallel lists, matched by index. An empty table leaves both
        // empty, and so the result.
        for (size_t i = 0; i < keys.size() && i < entities.size(); ++i) {
            std::vector<section_t> doc;
            if (dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, entities[i].DID, doc) != 0) {
                // An unreadable document still gets a row, so the size of the result counts it.
                out.push_back(keys[i] + ": unreadable");
                continue;
            }
            std::string line;
            // System sections are left out by their prefix. Each remaining one ends with its own
            // bar, so the index state follows directly, as in "ID=1|TITLE=first|IMAGE=|not
            // indexed".
            for (const section_t& s : doc)
                if (s.secName.rfind("SYS.", 0) != 0) line += s.secName + "=" + s.secVal + "|";
            out.push_back(line + (entities[i].indexed ? "indexed" : "not indexed"));
        }
        dm.CloseTable();
    }
    dm.CloseDatabase();
    return out;
}

qsm_m::Tally LoadVolume::tally() {
    qsm_m::Tally t;
    // Set before anything is opened, so that each early return already carries the failure mark.
    t.count = ~0ul;
    DataManager dm(vol, false);
    if (dm.OpenDatabase("lib") != 0) return t;
    if (dm.OpenTable("books", false) == 0) {
        // The call works on t itself, so the mark is set again in case a failing call changed the
        // count.
        if (dm.rm->TableTally(dm.m_table_handler, dm.m_table_schema, t) != 0) t.count = ~0ul;
        dm.CloseTable();
    }
    dm.CloseDatabase();
    return t;
}

std::uint32_t LoadVolume::df(const std::string& table, const std::string& term) {
    DataManager dm(vol, false);
    if (dm.OpenDatabase("lib") != 0 || dm.OpenTable(table, true) != 0) return ~0u;
    Q_IDXHandler h;
    if (dm_test_seam::Access::getIndexDB(dm, "TITLE", h) != 0) return ~0u;
    postsize_t ps;
    // A lookup that does not succeed counts as an absent term; ~0u is kept for a table or index
    // that did not open.
    return dm.rm->Exact_ResultLength(h, term, ps) == 0 ? ps.df : 0;
}

namespace {

// The end of a line "... = 1h 2m 3s" (or ": 1h ..."): where the separator
// stands, or npos when the line does not end so.
std::size_t elapsed_at(const std::string& line) {
    // Reads backwards, with i just past the part still unread. For "x = 0h 0m 1s" i goes from 12
    // to 9, 6 and 3 as the three units are taken, and the result is 2, the place of the equals
    // sign.
    std::size_t i = line.size();
    for (const char unit : {'s', 'm', 'h'}) {
        if (i == 0 || line[i - 1] != unit) return std::string::npos;
        --i;
        const std::size_t digits_end = i;
        while (i > 0 && line[i - 1] >= '0' && line[i - 1] <= '9') --i;
        // A unit needs at least one digit and a space before it, so "= h 0m 1s" is no elapsed
        // time.
        if (i == digits_end || i == 0 || line[i - 1] != ' ') return std::string::npos;
        --i;
    }
    if (i == 0 || (line[i - 1] != '=' && line[i - 1] != ':')) return std::string::npos;
    return i - 1;
}

}  // namespace

// Each line's leading "[ <24 characters> ]" date and trailing elapsed time
// replaced by placeholders.
std::string undated(const std::string& s) {
    std::string out;
    std::size_t start = 0;
    // The bound includes s.size() so that a text ending in a line feed gets one last empty piece:
    // "a\n" comes back as "a\n", and an empty text stays empty.
    while (start <= s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        std::string line = s.substr(start, end - start);
        // The length is tested first because compare throws when its start lies beyond the end of
        // the string.
        if (line.size() >= 28 && line.compare(0, 2, "[ ") == 0 && line.compare(26, 2, " ]") == 0)
            line = "[ <date> ]" + line.substr(28);
        // Keeps the separator, so "x = 0h 0m 1s" and "x : 0h 0m 1s" still differ after the
        // replacement.
        if (const std::size_t at = elapsed_at(line); at != std::string::npos) line = line.substr(0, at + 1) + " <time>";
        out += line;
        if (end == s.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}
