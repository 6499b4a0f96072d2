// Stored result sets do not outlive the tables they were made from: a table
// dropped and made again, reset or reloaded, online through the server's
// schema processing or offline through the tools, makes the repeated query
// evaluate again and answer the new table's count; a table made again under
// another schema is parsed with its new sections.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

const std::string kTable = "<CreateTable table-name=\"T\" with-schema=\"S\"/>";

std::vector<Pairs> Apples(int from, int count) {
    std::vector<Pairs> docs;
    for (int i = from; i < from + count; ++i) docs.push_back({{"ID", "k" + std::to_string(i)}, {"BODY", "apple"}});
    return docs;
}

void Append(const Volume& v, const std::vector<Pairs>& docs) {
    for (const Pairs& d : docs)
        ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, d)}).process, "APPEND_DOCUMENT_RESPONSE");
}

// The count the repeated query answers.
long Apples(const Volume& v) {
    const Answer a = Retrieve(v, {"T"}, "BODY:apple");
    if (a.process != "RETRIEVE_RESPONSE") return -1;
    return a.record.total_df;
}

}  // namespace

TEST(TableChangeSets, ATableDroppedAndMadeAgainOnlineIsEvaluatedAgain) {
    Volume v(1);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    ASSERT_EQ(Schema(v, kKeyedSchema + kTable).process, "PROCESS_DATABASE_SCHEMA_RESPONSE");
    Append(v, Apples(1, 3));
    ASSERT_EQ(Apples(v), 3);
    ASSERT_EQ(Apples(v), 3);  // now answered from the store

    // Dropped and made again: no online write in between refreshes the store.
    Answer a = Schema(v, "<DeleteTable table-name=\"T\"/>" + kTable);
    ASSERT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(Apples(v), 0) << s.Drain();
    Append(v, Apples(10, 2));
    EXPECT_EQ(Apples(v), 2);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

// A worker keeps what its parses looked up of a schema; a table made again
// online under another schema is parsed by the next retrieval as a freshly
// started server parses it.
TEST(TableChangeSets, ATableMadeAgainUnderAnotherSchemaIsParsedWithTheNewSections) {
    const std::string asIs =
        "<CreateTableSchema name=\"S2\" use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
        "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
        "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
        "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/></CreateTableSchema>";
    // A quoted phrase is one operand of an as-is section, two words of a
    // token section; TITLE is known to the new schema only.
    const std::vector<std::string> queries = {"BODY:\"apple pie\"", "BODY:apple", "TITLE:apple", "ID:k1"};
    Volume v(1);
    std::vector<Answer> before, after, fresh;
    {
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        ASSERT_EQ(Schema(v, kKeyedSchema + kTable).process, "PROCESS_DATABASE_SCHEMA_RESPONSE");
        Append(v, {{{"ID", "k1"}, {"BODY", "apple pie"}}});
        for (const std::string& q : queries) before.push_back(Retrieve(v, {"T"}, q));
        const Answer a = Schema(v, "<DeleteTable table-name=\"T\"/>" + asIs +
                                       "<CreateTable table-name=\"T\" with-schema=\"S2\"/>");
        ASSERT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;
        Append(v, {{{"ID", "k1"}, {"BODY", "apple pie"}, {"TITLE", "apple"}}});
        for (const std::string& q : queries) after.push_back(Retrieve(v, {"T"}, q));
        EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
    }
    {
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        for (const std::string& q : queries) fresh.push_back(Retrieve(v, {"T"}, q));
        EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
    }
    for (std::size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(after[i].process, fresh[i].process) << queries[i];
        EXPECT_EQ(after[i].record.errcode, fresh[i].record.errcode) << queries[i];
        EXPECT_EQ(after[i].record.errmsg, fresh[i].record.errmsg) << queries[i];
        EXPECT_EQ(after[i].record.extended_query, fresh[i].record.extended_query) << queries[i];
        EXPECT_EQ(after[i].record.total_df, fresh[i].record.total_df) << queries[i];
    }
    // The schemas do parse differently: the phrase and TITLE.
    EXPECT_NE(before[0].record.extended_query, after[0].record.extended_query);
    EXPECT_EQ(before[2].process, "ERROR");
    EXPECT_EQ(after[2].process, "RETRIEVE_RESPONSE") << after[2].record.errmsg;
    EXPECT_EQ(after[2].record.total_df, 1u);
}

// With RESULTSET REUSE the stored sets outlive the server; what the tools
// change while it is down reaches them through the volume's mark.
TEST(TableChangeSets, TablesChangedByToolsWhileTheServerIsDownAreEvaluatedAgain) {
    const std::string reuse = "<RESULTSET REUSE=\"TRUE\"/>";
    Volume v(1, reuse);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + kTable), 0);
    ASSERT_EQ(AppendDocuments(v, "T", Apples(1, 3)), 0);
    const auto served = [&](long expected, const std::string& after) {
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        EXPECT_EQ(Apples(v), expected) << after;
        EXPECT_EQ(Apples(v), expected) << after << " (repeated)";
        EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
    };
    served(3, "the first load");
    served(3, "nothing changed: the stored set answers");

    // Emptied by table_reset and loaded again with two documents.
    const Output reset = RunTool({QUARVEL_BUILD_DIR "/src/tools/table_reset/table_reset", v.db, "db", "T"});
    ASSERT_EQ(reset.status, 0) << reset.out;
    served(0, "table_reset");
    ASSERT_EQ(AppendDocuments(v, "T", Apples(20, 2)), 0);
    served(2, "the reload");

    // Dropped and made again by the table tools.
    const Output drop = RunTool({QUARVEL_BUILD_DIR "/src/tools/table_drop/table_drop", v.db, "db", "T"});
    ASSERT_EQ(drop.status, 0) << drop.out;
    const Output make = RunTool({QUARVEL_BUILD_DIR "/src/tools/make_table/make_table", v.db, "db", "S", "T"});
    ASSERT_EQ(make.status, 0) << make.out;
    served(0, "table_drop and make_table");

    // Dropped and made again by the administration tool's schema commands,
    // then loaded and bulk-indexed by it.
    const std::string admin = QUARVEL_BUILD_DIR "/src/TOOLS/DBAdmin/quarvel_dbadmin";
    const std::string use = "<UseDatabase database-name=\"db\" volume-dir=\"" + v.db + "\"/>";
    WriteFileBytes(v.dir.file("remake.xml"), Commands(use + "<DeleteTable table-name=\"T\"/>" + kTable));
    Output run = RunTool({admin, "-c", "-s", v.dir.file("remake.xml")});
    ASSERT_EQ(run.status, 0) << run.out;
    served(0, "quarvel_dbadmin -c");
    std::string text;
    for (int i = 1; i <= 4; ++i) text += "@DOCUMENT\n#ID=d" + std::to_string(i) + "\n#BODY=apple\n";
    WriteFileBytes(v.dir.file("apples.txt"), text);
    WriteFileBytes(v.dir.file("load.xml"),
                   "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"db\" volume-dir=\"" + v.db +
                       "\" quarvel-root=\"" QUARVEL_BUILD_DIR "\"><DocStructure name=\"doc\" border-string=\"@DOCUMENT\">"
                       "<Tag name=\"#ID=\" mapping-section=\"ID\"/><Tag name=\"#BODY=\" mapping-section=\"BODY\"/>"
                       "</DocStructure><LoaderMap table=\"T\" doc-structure=\"doc\" file=\"" +
                       v.dir.file("apples.txt") + "\" encoding=\"UTF-8\"/></LoaderSchema>\n");
    for (const char* command : {"-l", "-i"}) {
        run = RunTool({admin, command, "-s", v.dir.file("load.xml")});
        ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
    }
    served(4, "quarvel_dbadmin -l and -i");
}
