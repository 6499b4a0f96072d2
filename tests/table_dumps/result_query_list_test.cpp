// result_query_list over a result-set store made by set_m: set 1 stored by
// Set_insert, set 256 (and a damaged record) put straight into the
// set-number table in its stored layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "qsm/bdb_dbt.h"
#include "stores/set_m.h"
#include "support/dump_volume.h"

namespace {

// Writes the low byte first whatever the host's byte order: 1 becomes 01 00 00 00 and 256 becomes
// 00 01 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A set-number record: the two counts, the four lengths (as given, or the
// texts' own), the texts.
std::string record(std::uint32_t df, std::uint32_t real, const std::vector<std::string>& texts,
                   std::uint32_t extraLength = 0) {
    std::string r = le32(df) + le32(real);
    // Only the fourth length can be made wrong; the text itself is left as it is, so the record
    // then claims more bytes than it holds.
    for (std::size_t i = 0; i < texts.size(); ++i)
        r += le32(static_cast<std::uint32_t>(texts[i].size()) + (i == 3 ? extraLength : 0));
    for (const std::string& t : texts) r += t;
    return r;
}

// The store must already be open. A failed ASSERT leaves only this function, so the calling test
// goes on.
void put(set_m& s, std::uint32_t set, const std::string& data) {
    const std::string key = le32(set);
    DBT k = bdb::dbt(key.data(), 4), d = bdb::dbt(data);
    ASSERT_EQ(s.SETDB.SETNUM_DB->put(s.SETDB.SETNUM_DB, nullptr, &k, &d, 0), 0);
}

// The members are initialised in the order they are declared, so dir has to stay ahead of vol and
// work, which take their paths from it.
struct Store {
    TempDir dir;
    std::string vol = dir.file("vol"), work = dir.file("work");
    Store() {
        ::mkdir(vol.c_str(), 0755);
        ::mkdir(work.c_str(), 0755);
    }
    // The program starts in the work directory, and its lib_query.txt is read from there.
    int run(std::string& out) const {
        return RunProgramIn(ProgramPath("result_query_list"), {vol, "lib"}, work, "", out);
    }
};

const std::string kKorean = "\xED\x95\x9C\xEA\xB8\x80";  // UTF-8
const std::string kKoreanEuc = "\xC7\xD1\xB1\xDB";

}  // namespace

// As a number 256 is larger than 1, but its key begins with byte 00 and that of 1 with 01, so set
// 256 must be written first.
TEST(ResultQueryList, BlocksInKeyByteOrder) {
    Store st;
    set_m s("lib", st.vol, 0, false);
    ASSERT_EQ(s.CreateSetDB(), 0);
    ASSERT_EQ(s.OpenSetDB(), 0);
    // The three hits become SET_DF=3, while the 40 passed to Set_insert becomes REAL_DF.
    std::vector<set_post_t> hits(3);
    q_rec_t n = 0;
    ASSERT_EQ(s.Set_insert("ext " + kKorean, kKorean + " query", 40, hits, "", "t1 t2", n), 0);
    ASSERT_EQ(n, 1u);
    put(s, 256, record(7, 9, {"e256", "q256", "the a", "x"}));
    // The store is closed before a separate process opens it.
    ASSERT_EQ(s.CloseSetDB(), 0);

    std::string out;
    ASSERT_EQ(st.run(out), 0) << out;
    EXPECT_EQ(out, "\nDBDir:" + st.vol +
                       "\nDBName:lib\n\n Start SetDB scanning ... \n"
                       " Finish SetDB scanning ... \n\nSuccess...\n\n");
    // The texts were stored in UTF-8 and are expected in EUC-KR. An empty text keeps its line, as
    // #STOPWORD= shows.
    EXPECT_EQ(ReadFileBytes(st.work + "/lib_query.txt"),
              "@QUARVEL_QUERY\n#SET_NUMBER=256\n#SET_DF=7\n#REAL_DF=9\n#EXTQUERY=e256\n#QUERY=q256\n"
              "#STOPWORD=the a\n#TERMS=x\n\n"
              "@QUARVEL_QUERY\n#SET_NUMBER=1\n#SET_DF=3\n#REAL_DF=40\n#EXTQUERY=ext " +
                  kKoreanEuc + "\n#QUERY=" + kKoreanEuc + " query\n#STOPWORD=\n#TERMS=t1 t2\n\n");
}

TEST(ResultQueryList, EmptyStoreMissingStoreAndDamagedRecord) {
    Store st;
    std::string out;
    // No "set" directory: the store's message, status 1.
    EXPECT_EQ(st.run(out), 1);
    // The scan heading must be absent, so the run has to stop before it starts reading.
    EXPECT_EQ(out.find(" Start SetDB"), std::string::npos) << out;

    set_m s("lib", st.vol, 0, false);
    ASSERT_EQ(s.CreateSetDB(), 0);
    ASSERT_EQ(st.run(out), 0) << out;
    EXPECT_EQ(ReadFileBytes(st.work + "/lib_query.txt"), "");
    EXPECT_NE(out.find("Success..."), std::string::npos);

    // Lengths that pass the record's end.
    ASSERT_EQ(s.OpenSetDB(), 0);
    // The header takes 24 bytes and the texts 3, so the record has 27. The lengths add up to 1 + 1
    // + 0 + 2 = 4, which puts their end at 28.
    put(s, 5, record(1, 1, {"e", "q", "", "t"}, 1));
    ASSERT_EQ(s.CloseSetDB(), 0);
    EXPECT_EQ(st.run(out), 1);
    EXPECT_EQ(out.find("Success..."), std::string::npos) << out;

    // Wrong argument count: the usage text.
    EXPECT_EQ(RunProgramIn(ProgramPath("result_query_list"), {st.vol}, st.work, "", out), 1);
    // The usage text shows the full path because RunProgramIn passes the path as the program's own
    // name.
    EXPECT_EQ(out, "Usage:" + ProgramPath("result_query_list") +
                       " DBDir DBName \n"
                       "  -DBDir  : Directory of quarvel db (=env)\n  -DBName : Database Name \n");
}
