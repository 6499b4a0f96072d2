// The documentation's examples are the files under docs/examples: each page
// quotes them verbatim, the schema and loader examples create and load a
// volume, and every row of a page's "| Query | Finds |" table gives, through
// the experiment tool's Boolean retrieval, the count (or the error code)
// the row states.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "common/dictionary_keys.h"
#include "common/test_files.h"
#include "common/test_programs.h"
#include "share/server_config.h"

namespace {

const std::string kDocs = QUARVEL_SOURCE_DIR "/docs/";
const std::string kBuild = QUARVEL_BUILD_DIR;
const std::string kDbAdmin = kBuild + "/src/TOOLS/DBAdmin/quarvel_dbadmin";
const std::string kLynx = kBuild + "/src/TOOLS/RedoLynx/quarvel_firelynx";
// The placeholders of the examples; the build tree is an installation root
// (it holds lib/q_dic).
const std::string kVolumeText = "/srv/quarvel/volume";
const std::string kRootText = "/opt/quarvel";

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The blocks that follow a line "<!-- example: NAME -->": NAME and the text
// between the fences (line ends included).
std::vector<std::pair<std::string, std::string>> QuotedExamples(const std::string& page) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string marker = "<!-- example: ";
    for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + 1)) {
        const std::size_t nameEnd = page.find(" -->", at);
        const std::size_t open = page.find("```", nameEnd);
        const std::size_t body = page.find('\n', open) + 1;
        const std::size_t close = page.find("\n```", body - 1);
        if (nameEnd == std::string::npos || open == std::string::npos || close == std::string::npos) break;
        out.emplace_back(page.substr(at + marker.size(), nameEnd - at - marker.size()),
                         page.substr(body, close + 1 - body));
    }
    return out;
}

struct QueryRow {
    std::string query;
    std::string finds;  // a count, or an error code such as -3105
};

// The rows of the tables headed "| Query | Finds |": the query in backticks
// in the first column, the count or code in the second.
std::vector<QueryRow> QueryRows(const std::string& page) {
    std::vector<QueryRow> rows;
    std::size_t at = page.find("| Query | Finds |");
    while (at != std::string::npos) {
        std::size_t line = page.find('\n', at) + 1;
        line = page.find('\n', line) + 1;  // the rule under the header
        while (line < page.size() && page[line] == '|') {
            const std::size_t end = page.find('\n', line);
            const std::string row = page.substr(line, end - line);
            const std::size_t q1 = row.find('`'), q2 = row.find('`', q1 + 1);
            const std::size_t bar = row.find('|', q2);
            const std::size_t bar2 = row.find('|', bar + 1);
            std::string finds = row.substr(bar + 1, bar2 - bar - 1);
            finds.erase(0, finds.find_first_not_of(' '));
            finds.erase(finds.find_last_not_of(' ') + 1);
            // A bar inside a table cell is written \|.
            rows.push_back({ReplaceAll(row.substr(q1 + 1, q2 - q1 - 1), "\\|", "|"), finds});
            line = end + 1;
        }
        at = page.find("| Query | Finds |", line);
    }
    return rows;
}

// The count of a Boolean retrieval by the experiment tool, or its error code.
std::string Finds(const std::string& db, const std::string& volume, const std::string& table,
                  const std::string& query, const std::string& show) {
    std::string out;
    RunProgramAt(kLynx, {kBuild, db, volume, "-s", table, "-b", query, show}, out);
    for (const std::string key : {"\nDF:", "\nERROR:"}) {
        const std::size_t at = out.find(key);
        if (at == std::string::npos) continue;
        const std::size_t from = at + key.size();
        return out.substr(from, out.find_first_of(" \n", from) - from);
    }
    return "no answer: " + out;
}

class DocsExamples : public testing::Test {
protected:
    static void SetUpTestSuite() { UseOwnDictionaryKeys(0); }
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(0); }

    // Copies the named files into the work directory with the placeholders
    // pointed at it and at the build tree.
    void Place(const std::string& from, const std::vector<std::string>& names) {
        for (const std::string& n : names)
            WriteFileBytes(work.file(n), ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(ReadFileBytes(from + n), kVolumeText, volume),
                                                                          kRootText, kBuild),
                                                               "@VOLUME@", volume),
                                                    "@ROOT@", kBuild));
    }
    struct Step {
        std::vector<std::string> args;
        std::string says;  // a text of its standard output
    };
    // Runs quarvel_dbadmin in the work directory once for each step, which
    // must end with status 0 and say its text.
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            std::string out;
            ASSERT_EQ(RunProgramAt(kDbAdmin, step.args, out, "", work.path()), 0) << step.args[0] << "\n" << out;
            ASSERT_NE(out.find(step.says), std::string::npos) << step.args[0] << "\n" << out;
        }
    }
    // Each row of the page's query tables against the work volume.
    void ExpectTableCounts(const std::string& page, const std::string& db, const std::string& table,
                           const std::string& show, std::size_t atLeast) {
        const std::vector<QueryRow> rows = QueryRows(ReadFileBytes(kDocs + page));
        ASSERT_GE(rows.size(), atLeast) << page;
        for (const QueryRow& r : rows) EXPECT_EQ(Finds(db, volume, table, r.query, show), r.finds) << page << ": " << r.query;
    }

    TempDir work;
    std::string volume = work.file("volume");
};

TEST_F(DocsExamples, PagesQuoteTheExampleFilesVerbatim) {
    const std::map<std::string, std::vector<std::string>> quoted = {
        {"schema.md", {"schema.xml"}},
        {"loading.md", {"notes.txt", "loader.xml", "csv-loader.xml", "notes.csv", "xml-loader.xml", "notes-group.xml"}},
        {"server.md", {"server.xml"}},
    };
    for (const auto& [page, files] : quoted) {
        const std::string text = ReadFileBytes(kDocs + page);
        ASSERT_FALSE(text.empty()) << page;
        std::map<std::string, int> seen;
        for (const auto& [name, block] : QuotedExamples(text)) {
            EXPECT_EQ(block, ReadFileBytes(kDocs + "examples/" + name)) << page << " quotes " << name;
            ++seen[name];
        }
        for (const std::string& f : files) EXPECT_EQ(seen[f], 1) << page << " quotes " << f;
    }
}

TEST_F(DocsExamples, SchemaAndLoaderExamplesCreateLoadAndIndexTheNotes) {
    Place(kDocs + "examples/", {"schema.xml", "stopwords.txt", "loader.xml", "notes.txt", "csv-loader.xml", "notes.csv",
                                "xml-loader.xml", "notes-group.xml"});
    Run({{{"-c", "-s", "schema.xml"}, "Creating sequence     = [NOTES, NOTE_NO=100] \n"},
         {{"-lf", "-s", "loader.xml"}, "loading ./notes.txt into NOTES ... 3"},
         {{"-qf", "-s", "csv-loader.xml"}, "loading ./notes.csv into NOTES ... 2"},
         {{"-b", "-s", "xml-loader.xml"}, "Inserted Doc : 1\nDeleted Doc : 0\nUpdated Doc : 0\nSkipped Doc : 1\n"},
         {{"-i", "-s", "loader.xml"}, "Successful!!!"}});
    ExpectTableCounts("loading.md", "LIB", "NOTES", "ID", 5);
}

TEST_F(DocsExamples, QueryTableCountsHoldOnTheDemoBooks) {
    Place(QUARVEL_SOURCE_DIR "/data/demo/", {"schema.xml.in", "loader.xml.in", "books.txt"});
    Run({{{"-c", "-s", "schema.xml.in"}, "Successful!!!"},
         {{"-lf", "-s", "loader.xml.in"}, "loading ./books.txt into BOOKS ... 300"},
         {{"-i", "-s", "loader.xml.in"}, "Successful!!!"}});
    ExpectTableCounts("queries.md", "DEMO", "BOOKS", "BKTITLE", 10);
}

TEST_F(DocsExamples, ServerExampleReadsAsThePageSays) {
    Place(kDocs + "examples/", {"server.xml"});
    ServerConfig c;
    ASSERT_EQ(c.ParseServerConfig(work.file("server.xml")), 0);
    EXPECT_EQ(c.m_port_no, 7000);
    EXPECT_EQ(c.m_no_of_child, 4);
    EXPECT_EQ(c.m_db_name, "LIB");
    EXPECT_EQ(c.m_max_result_size, 2000);
    EXPECT_TRUE(c.m_reuse_set);
    EXPECT_EQ(c.m_temp_tables, 16);
    EXPECT_EQ(c.m_search_priority, -10);  // an attribute of RETRIEVE
    ASSERT_EQ(c.m_access_list.size(), 3u);
    EXPECT_EQ(c.m_access_list[0].m_ip_pattern, "127.0.0.1");
    EXPECT_TRUE(c.m_access_list[1].m_is_admin);
    EXPECT_FALSE(c.m_access_list[2].m_is_admin);
}

}  // namespace
