// Single section definitions: the data-type splitter, the basic and virtual
// checks with their codes and texts, and the records they yield.
#include <map>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "schema/section_definition.h"

namespace {

// Pins down how single section definitions are parsed, judged and turned into records. Text values
// go in through setters, check() judges them against the two name sets below and returns 0 or a
// negative code with a message, and getSection() then fills the record that the tests read. Basic
// and virtual sections are linked by data the caller carries: a basic check adds blob names to a
// set, and a virtual check takes such a set plus a map from section name to data type. Each test
// builds its own sections, sets and messages; the two name sets are shared but constant.
const std::set<std::string> kDataTypes = {"QINT",  "QUINT", "QFLOAT", "QBOOL", "QSTRING",
                                          "QBLOB", "QCHAR", "QDATE",  "QXML",  "QEVAL"};
// INDEX_BY_MAGIC is deliberately absent here, so the cases using it get -5003. Adding a name to
// either set widens what check() accepts in all the tests below.
const std::set<std::string> kIndexTypes = {"DO_NOT_INDEX",   "INDEX_AS_IS",       "INDEX_AS_NUMERIC", "INDEX_BY_TOKEN",
                                           "INDEX_BY_CHAR",  "INDEX_BY_MIX_CHAR", "INDEX_BY_MA",      "INDEX_BY_MIX_MA",
                                           "INDEX_AS_IS_MA", "INDEX_PROTEIN",     "INDEX_DNA",        "INDEX_TRDNA",
                                           "INDEX_AS_COUNT"};

// The return code tells the forms apart: 0 for a closed bracket pair, even an empty one, 1 for no
// bracket, -1 for a missing closing bracket and -2 for a size that is not a number. Text after the
// closing bracket is dropped, so "QINT[4]x" yields QINT and 4.
TEST(DataTypeSplit, CasesOfTheSplitter) {
    struct Case {
        const char* text;
        int rc;
        const char* type;
        const char* size;
    } cases[] = {
        {"QCHAR[512]", 0, "QCHAR", "512"}, {"QSTRING", 1, "QSTRING", ""},    {"QCHAR[]", 0, "QCHAR", ""},
        {"QCHAR[12", -1, "QCHAR[12", ""},  {"QCHAR[1a]", -2, "QCHAR", "1a"}, {"QINT[4]x", 0, "QINT", "4"},
    };
    for (const Case& c : cases) {
        // Both outputs start as junk to prove that the splitter overwrites them on each path,
        // including the failing ones: "QCHAR[12" must leave the whole text as type and an empty
        // size.
        std::string type = "junk", size = "junk";
        EXPECT_EQ(split_data_type_and_size(c.text, type, size), c.rc) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
}

// One row of the rule table. The message is compared for refused rows, so accepted rows leave it
// empty.
struct BasicCase {
    const char* name;
    const char* data_type;
    const char* index_type;
    const char* delimit;  // nullptr: not given
    const char* del;
    bool range;
    int rc;
    const char* msg;
};

// Names the case by what it checks, not by its bytes.
void PrintTo(const BasicCase& c, std::ostream* os) {
    *os << "name=\"" << c.name << "\" data-type=\"" << c.data_type << "\" index-type=\"" << c.index_type << "\" -> "
        << c.rc;
}

class BasicCheck : public testing::TestWithParam<BasicCase> {};

TEST_P(BasicCheck, CodeAndMessage) {
    const BasicCase& c = GetParam();
    section_basic_t s;
    s.set_sec_name(c.name);
    s.set_data_type(c.data_type);
    s.set_index_type(c.index_type);
    // A null pointer skips the setter, while an empty string still calls it. The difference
    // matters: with INDEX_AS_IS an empty delimit-chars is refused with -5016, although leaving it
    // out passes.
    if (c.delimit) s.set_delimit_chars(c.delimit);
    if (c.del) s.set_delete_chars(c.del);
    if (c.range) {
        // 1 to 3 is a well-formed range, so the row that pairs it with INDEX_BY_TOKEN fails for
        // its index type (-5016) and not for its bounds (-5015).
        s.set_range_start("1");
        s.set_range_end("3");
    }
    std::set<std::string> blobs;
    // The starting text shows which refusals extend the caller's message and which replace it.
    // Codes -5040, -5008 and -5064 keep it, as in "prior 'SYS.X'"; -5002, -5003, -5014 and -5016
    // write a new one.
    std::string msg = "prior";
    EXPECT_EQ(s.check(kDataTypes, kIndexTypes, blobs, msg), c.rc);
    if (c.rc != 0) {
        EXPECT_EQ(msg, c.msg);
    }
}

// Neighbouring rows mark the edges of a rule: "sys.a" passes while "SYS.X" is refused, so the
// reserved prefix is case-sensitive, and width 1048576 passes while 1048577 does not. The
// twenty-digit width does not fit 64 bits and must be refused, not wrapped. Tests are named by row
// index because names such as ".." are not valid in gtest; inserting a row renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(
    Rules, BasicCheck,
    testing::Values(
        BasicCase{"A", "QCHAR[512]", "INDEX_AS_IS", nullptr, nullptr, true, 0, ""},
        BasicCase{"A", "QCHAR", "", nullptr, nullptr, false, 0, ""},
        BasicCase{"A", "QCHAR[]", "INDEX_BY_CHAR", nullptr, nullptr, false, 0, ""},
        BasicCase{"sys.a", "QINT", "INDEX_AS_COUNT", nullptr, nullptr, false, 0, ""},
        BasicCase{"A", "QDATE", "INDEX_AS_NUMERIC", nullptr, nullptr, false, 0, ""},
        BasicCase{"A", "QSTRING", "INDEX_AS_IS", nullptr, "-", false, 0, ""},
        BasicCase{"A", "QSTRING", "INDEX_BY_TOKEN", "", "", false, 0, ""},
        BasicCase{"", "QINT", "", nullptr, nullptr, false, -5040, "prior in basic section - 'NAME'"},
        BasicCase{"SYS.X", "QINT", "", nullptr, nullptr, false, -5008, "prior 'SYS.X'"},
        BasicCase{"a/b", "QINT", "", nullptr, nullptr, false, -5008, "prior 'a/b'"},
        BasicCase{"..", "QINT", "", nullptr, nullptr, false, -5008, "prior '..'"},
        BasicCase{"A", "QINT[4]", "", nullptr, nullptr, false, -5002, "Bad Data Type 'QINT[4]'"},
        BasicCase{"A", "QCHAR[12", "", nullptr, nullptr, false, -5002, "Bad Data Type 'QCHAR[12'"},
        BasicCase{"A", "QCHAR[x]", "", nullptr, nullptr, false, -5002, "Bad Data Type 'QCHAR[x]'"},
        BasicCase{"A", "qint", "", nullptr, nullptr, false, -5002, "Bad Data Type 'qint'"},
        // A width sizes every fixed record: negative or above 1 MiB is refused.
        BasicCase{"A", "QCHAR[1048576]", "", nullptr, nullptr, false, 0, ""},
        BasicCase{"A", "QCHAR[1048577]", "", nullptr, nullptr, false, -5002, "Bad Data Type 'QCHAR[1048577]'"},
        BasicCase{"A", "QCHAR[99999999999999999999]", "", nullptr, nullptr, false, -5002,
                  "Bad Data Type 'QCHAR[99999999999999999999]'"},
        BasicCase{"A", "QCHAR[-5]", "", nullptr, nullptr, false, -5002, "Bad Data Type 'QCHAR[-5]'"},
        BasicCase{"A", "QINT", "INDEX_BY_MAGIC", nullptr, nullptr, false, -5003, "Bad Index Type 'INDEX_BY_MAGIC'"},
        BasicCase{"A", "QSTRING", "INDEX_AS_NUMERIC", nullptr, nullptr, false, -5014,
                  "Data-type:'QSTRING', Index-type:'INDEX_AS_NUMERIC'"},
        BasicCase{"A", "QCHAR[8]", "INDEX_AS_NUMERIC", nullptr, nullptr, false, -5014,
                  "Data-type:'QCHAR[8]', Index-type:'INDEX_AS_NUMERIC'"},
        BasicCase{"A", "QFLOAT", "INDEX_BY_TOKEN", nullptr, nullptr, false, -5014,
                  "Data-type:'QFLOAT', Index-type:'INDEX_BY_TOKEN'"},
        BasicCase{"A", "QSTRING", "INDEX_AS_IS", "", nullptr, false, -5016,
                  "SECNAME:A, 'delimit-chars' is only allowed in INDEX_BY_TOKEN type"},
        BasicCase{"A", "QSTRING", "INDEX_BY_CHAR", nullptr, "-", false, -5016,
                  "SECNAME:A, 'delete-chars' only allowed in INDEX_BY_TOKEN or INDEX_AS_IS type"},
        BasicCase{"A", "QSTRING", "INDEX_BY_TOKEN", nullptr, nullptr, true, -5016,
                  "SECNAME:A, range-start and range-end is only allowed in INDEX_AS_IS type"},
        BasicCase{"B", "QBLOB", "INDEX_AS_IS", nullptr, nullptr, false, -5064,
                  "prior secname : 'B', datatype : 'QBLOB'"}),
    [](const testing::TestParamInfo<BasicCase>& info) { return "case" + std::to_string(info.index); });

TEST(BasicSection, BlobIsClearedAndRecorded) {
    section_basic_t s;
    s.set_sec_name("B");
    s.set_data_type("QBLOB");
    // A blob passes with an empty index type; the table above shows INDEX_AS_IS refused for it
    // with -5064.
    s.set_index_type("");
    // These options and the default value are set so that their absence from the record proves
    // they were cleared; the check itself still succeeds.
    s.set_use_stemming(true);
    s.set_hanja_to_hangul(true);
    s.set_default_value("x");
    std::set<std::string> blobs;
    std::string msg;
    ASSERT_EQ(s.check(kDataTypes, kIndexTypes, blobs, msg), 0);
    // The recorded name is what lets a later virtual check refuse this section as a source.
    EXPECT_EQ(blobs.count("B"), 1u);
    Basic_Section b;
    s.getSection(b);
    EXPECT_FALSE(b.stemming);
    EXPECT_FALSE(b.hanja);
    EXPECT_STREQ(b.defValue, "");
    EXPECT_EQ(b._type, 7);
}

TEST(BasicSection, RecordTakesEveryAttributeAndDerivesTheType) {
    section_basic_t s;
    s.set_sec_name("ID");
    s.set_alias("KEY");
    s.set_data_type("QCHAR[512]");
    s.set_index_type("INDEX_AS_IS");
    s.set_default_value("none");
    s.set_default_value("");  // an empty default keeps the earlier one
    s.set_delete_chars("-");
    s.set_range_start("2");
    s.set_range_end("9");
    s.set_remove_stopword(true);
    s.set_use_index_bigram(true);
    s.set_remove_element_tag(true);
    std::set<std::string> blobs;
    std::string msg;
    ASSERT_EQ(s.check(kDataTypes, kIndexTypes, blobs, msg), 0) << msg;
    Basic_Section b;
    s.getSection(b);
    EXPECT_STREQ(b.secName, "ID");
    EXPECT_STREQ(b.alias, "KEY");
    EXPECT_STREQ(b.defValue, "none");
    EXPECT_STREQ(b.delstring, "-");
    EXPECT_TRUE(b.stopword && b.indexBigram && b.removeElementTag);
    // Flags that were not set must stay false, which would catch a setter writing to the wrong
    // field.
    EXPECT_FALSE(b.stemming || b.hanja);
    EXPECT_EQ(b.idxStartPosition, 2);
    EXPECT_EQ(b.idxEndPosition, 9);
    EXPECT_EQ(b._type, 5);
    // The width comes from the brackets of "QCHAR[512]", and the type number is derived from the
    // name before them.
    EXPECT_EQ(b._size, 512);
    EXPECT_TRUE(b._static_section);
}

TEST(Range, SettersReadNumericFormsAndTheCheckRefusesBadRanges) {
    section_basic_t s;
    // Text that does not start as a number is refused by the setter and leaves the section without
    // a range.
    EXPECT_EQ(s.set_range_start("a1"), -1);
    EXPECT_FALSE(s.is_set_range);
    // The setter accepts a negative number; refusing it is left to check(), as the "-1" case below
    // shows.
    EXPECT_EQ(s.set_range_start("-3"), 0);
    EXPECT_EQ(s.range_start, -3);
    // A fraction is cut off, not rounded: 4.7 becomes 4.
    EXPECT_EQ(s.set_range_start("4.7"), 0);
    EXPECT_EQ(s.range_start, 4);
    // An empty string reads as 0 and counts as given, unlike an end that is never set, which stays
    // -1.
    EXPECT_EQ(s.set_range_end(""), 0);
    EXPECT_EQ(s.range_end, 0);
    EXPECT_TRUE(s.is_set_range);

    // The indexer takes end - start + 1 characters from start: a reversed,
    // negative or half-given range is refused with -5015.
    struct Case {
        const char* start;
        const char* end;
        // By the formula above, 0 to 0 is one character and 2 to 5 is four, while 5 to 2 would
        // give -2.
        int rc;
    } cases[] = {{"0", "0", 0}, {"2", "5", 0}, {"5", "2", -5015}, {"-1", "3", -5015}, {"2", nullptr, -5015}};
    for (const Case& c : cases) {
        section_basic_t r;
        r.set_sec_name("A");
        r.set_data_type("QSTRING");
        r.set_index_type("INDEX_AS_IS");
        r.set_range_start(c.start);
        if (c.end) r.set_range_end(c.end);
        std::set<std::string> blobs;
        std::string msg;
        EXPECT_EQ(r.check(kDataTypes, kIndexTypes, blobs, msg), c.rc) << c.start;
        if (c.rc != 0) {
            // A missing end appears in the message as its unset value, so start "2" alone reports
            // range-end '-1'.
            EXPECT_EQ(msg, std::string("SECNAME:A, range-start '") + c.start + "' and range-end '" +
                               (c.end ? c.end : "-1") + "' do not form a range");
        }
    }
    // Without a range the record keeps -1/-1 and passes.
    section_basic_t none;
    none.set_sec_name("A");
    none.set_data_type("QSTRING");
    // INDEX_BY_TOKEN refuses a given range, so passing here also shows that the unset -1/-1 is not
    // taken for one.
    none.set_index_type("INDEX_BY_TOKEN");
    std::set<std::string> blobs;
    std::string msg;
    ASSERT_EQ(none.check(kDataTypes, kIndexTypes, blobs, msg), 0);
    Basic_Section b;
    none.getSection(b);
    EXPECT_EQ(b.idxStartPosition, -1);
    EXPECT_EQ(b.idxEndPosition, -1);
}

TEST(VirtualSection, SourcesAndRules) {
    // The values are data types with any width still attached, except that SYS.CDATE carries an
    // index-type name; it must still pass as a source for INDEX_BY_TOKEN.
    const std::map<std::string, std::string> basics = {
        {"SYS.CDATE", "DO_NOT_INDEX"}, {"N", "QINT"}, {"T", "QSTRING"}, {"C", "QCHAR[10]"}, {"B", "QBLOB"}};
    // B has to be in this set as well as in the map: the set makes it a blob (-5064), while a name
    // missing from the map, like X, is unknown (-5010).
    const std::set<std::string> blobs = {"B"};
    struct Case {
        const char* sources;
        const char* index_type;
        int rc;
        // The message names the source that failed, not the whole list: "T,B" reports B. The QINT
        // row with INDEX_AS_COUNT is refused here, although a basic QINT section accepts that
        // index type.
        const char* msg;
    } cases[] = {
        {"", "INDEX_BY_MAGIC", 0, ""},  // no source: no index-type check
        {"SYS.CDATE", "INDEX_BY_TOKEN", 0, ""},
        {"T, C", "INDEX_BY_TOKEN", 0, ""},
        {"N", "INDEX_AS_NUMERIC", 0, ""},
        {"N", "INDEX_AS_COUNT", -5014, "Virtual section name:'V', Data-type:'QINT', Index-type:'INDEX_AS_COUNT'"},
        {"T C", "INDEX_AS_NUMERIC", -5014,
         "Virtual section name:'V', Data-type:'QSTRING', Index-type:'INDEX_AS_NUMERIC'"},
        {"T", "INDEX_BY_MAGIC", -5003, "Virtual section name:'V', Bad Index Type 'INDEX_BY_MAGIC'"},
        {"T,B", "DO_NOT_INDEX", -5064, "virtual section name:'V', section name:'B'"},
        {"T,X", "DO_NOT_INDEX", -5010, "virtual section name:'V', section name:'X'"},
    };
    for (const Case& c : cases) {
        section_virtual_t v;
        v.set_vir_sec_name("V");
        v.set_source_sec_names(c.sources);
        v.set_index_type(c.index_type);
        std::string msg;
        EXPECT_EQ(v.check(kDataTypes, kIndexTypes, blobs, basics, msg), c.rc) << c.sources;
        if (c.rc != 0) {
            EXPECT_EQ(msg, c.msg) << c.sources;
        }
    }

    section_virtual_t opt;
    opt.set_vir_sec_name("V");
    opt.set_source_sec_names("T");
    opt.set_index_type("INDEX_BY_CHAR");
    // As with basic sections, an empty delimit-chars counts as given and is refused outside
    // INDEX_BY_TOKEN.
    opt.set_delimit_chars("");
    std::string msg;
    EXPECT_EQ(opt.check(kDataTypes, kIndexTypes, blobs, basics, msg), -5016);
    EXPECT_EQ(msg, "Virtual section name:'V', 'delimit-chars' is only allowed in INDEX_BY_TOKEN type");
}

TEST(VirtualSection, SourceListSplitsAtBlanksAndCommas) {
    section_virtual_t v;
    v.set_vir_sec_name("V");
    v.set_alias("ALL");
    // The outer blanks, the comma followed by a blank and the doubled comma must not produce empty
    // names. The record is read without a prior check(), so the splitting does not depend on one.
    v.set_source_sec_names(" A, B,,C ");
    v.set_index_type("INDEX_BY_TOKEN");
    v.set_use_stemming(true);
    Virtual_Section out;
    v.getSection(out);
    EXPECT_EQ(out.secList, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_STREQ(out.virsecName, "V");
    EXPECT_STREQ(out.alias, "ALL");
    EXPECT_STREQ(out.idxType, "INDEX_BY_TOKEN");
    EXPECT_TRUE(out.stemming);
    // No range was set, so the record holds -1, as it does for a basic section.
    EXPECT_EQ(out.idxStartPosition, -1);
}

}  // namespace
