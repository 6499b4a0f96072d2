// Post-processing of join and aggregate rows: duplicates, projection,
// ordering by type, the window, its failures, and the schema views.
#include <gtest/gtest.h>

#include "imql/REVOException.h"
#include "imql/REVOPostprocessor.h"
#include "support/join_fixture.h"

using namespace revo_test;

namespace {

using Texts = std::vector<std::string>;

// Schema "s" lists table t (and u), schema "j" tables L and R.
std::vector<Cschema_info_t> Schemas() {
    return {Schema("s", {"t", "u"},
                   {{"a", "QSTRING"},
                    {"b", "QSTRING"},
                    {"c", "QSTRING"},
                    {"n", "QINT"},
                    {"ns", "QSTRING"},
                    {"q", "QUINT"},
                    {"f", "QFLOAT"},
                    {"dept", "QSTRING"},
                    {"pay", "QINT"}}),
            Schema("j", {"L", "R"}, {{"K", "QINT"}, {"V", "QSTRING"}})};
}

Texts Column(const std::vector<Cdocument_t>& docs, const std::string& name) {
    Texts out;
    // Looks the section up by name, since projection may change the position of sections within a
    // row.
    for (const Cdocument_t& d : docs) out.push_back(REVOPostprocessor::getSectionValue(d, name));
    return out;
}

// Puts the same selection in all three section lists, which suits statements without aggregates.
// Each entry of ascending belongs to the ORDER BY name at the same index.
Cparameter_t Record(Texts selection, Texts orderBy = {}, std::vector<bool> ascending = {}) {
    Cparameter_t p;
    p.table_namelist = {"t"};
    p.section_namelist = selection;
    p.section_namelist2 = selection;
    p.section_namelist3 = selection;
    p.orderby_section_namelist = orderBy;
    p.ordering_typelist = ascending;
    return p;
}

// postprocess with the window of all rows.
std::vector<Cdocument_t> Post(Cparameter_t p, std::vector<Cdocument_t> docs) {
    // Counts the rows as they come in, before duplicates are dropped, so a counter larger than the
    // rows finally left must be accepted. Both values are unsigned: a start_position beyond the
    // number of rows would wrap around here.
    p.counter = static_cast<uint32_t>(docs.size()) - p.start_position;
    REVOPostprocessor post;
    post.postprocess(Schemas(), p, docs);
    return docs;
}

// Uses the window of p as it stands, unlike Post. An empty result means that nothing was thrown.
std::string Failure(const Cparameter_t& p, std::vector<Cdocument_t> docs) {
    REVOPostprocessor post;
    try {
        post.postprocess(Schemas(), p, docs);
    } catch (const REVOException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Postprocessor, OrderByType) {
    // The values are picked so that a wrong comparison changes the order: as text "10" would come
    // before "9", and 3000000000 read as a signed 32-bit number would be negative and come before
    // 5. The float case runs descending, where text order would put "10" last instead of first.
    const struct {
        std::string key;
        Texts values, sorted;
        bool ascending;
    } cases[] = {
        {"n", {"10", "9", "-1"}, {"-1", "9", "10"}, true},
        {"ns", {"10", "9"}, {"10", "9"}, true},
        {"q", {"3000000000", "5"}, {"5", "3000000000"}, true},  // QUINT unsigned
        {"f", {"1.5", "1.25", "10"}, {"10", "1.5", "1.25"}, false},
        // EUC-KR puts Hangul before Hanja, UTF-8 the other way round.
        {"a", {"\xe6\xbc\xa2", "\xea\xb0\x80"}, {"\xea\xb0\x80", "\xe6\xbc\xa2"}, true},
    };
    for (const auto& c : cases) {
        std::vector<Row> rows;
        for (const std::string& v : c.values) rows.push_back({{c.key, v}});
        EXPECT_EQ(Column(Post(Record({c.key}, {c.key}, {c.ascending}), Docs(rows)), c.key), c.sorted) << c.key;
    }
    // a ASC, b DESC: each key in its own direction.
    const std::vector<Cdocument_t> two = Post(
        Record({"a", "b"}, {"a", "b"}, {true, false}),
        Docs({{{"a", "2"}, {"b", "x"}}, {{"a", "1"}, {"b", "x"}}, {{"a", "1"}, {"b", "y"}}, {{"a", "2"}, {"b", "z"}}}));
    EXPECT_EQ(Column(two, "a"), (Texts{"1", "1", "2", "2"}));
    // Among the rows with a = 1, y comes before x, and among those with a = 2, z comes before x,
    // while a itself still rises.
    EXPECT_EQ(Column(two, "b"), (Texts{"y", "x", "z", "x"}));
}

// An unwanted section is replaced by the last one of its row. In the first row c stands in front,
// so b moves into its place and the row reads b, a. In the second row c is already last and just
// drops off, leaving a, b. Neither the order of the selection nor a common order across rows is
// promised.
TEST(Postprocessor, ProjectionMovesTheLastSectionForward) {
    const std::vector<Cdocument_t> got =
        Post(Record({"b", "a"}), Docs({{{"c", "3"}, {"a", "1"}, {"b", "2"}}, {{"a", "4"}, {"b", "5"}, {"c", "6"}}}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].sections.at(0).section_name, "b");
    EXPECT_EQ(got[0].sections.at(1).section_name, "a");
    EXPECT_EQ(got[1].sections.size(), 2u);
    EXPECT_EQ(got[1].sections.at(0).section_name, "a");
}

TEST(Postprocessor, Window) {
    std::vector<Row> seven;
    for (int i = 1; i <= 7; ++i) seven.push_back({{"n", std::to_string(i)}});
    Cparameter_t p = Record({"n"});
    p.start_position = 2;
    p.counter = 3;
    std::vector<Cdocument_t> docs = Docs(seven);
    REVOPostprocessor post;
    post.postprocess(Schemas(), p, docs);
    // start_position counts from zero: 2 skips the rows 1 and 2, and three rows follow.
    EXPECT_EQ(Column(docs, "n"), (Texts{"3", "4", "5"}));

    p.start_position = 8;
    EXPECT_EQ(Failure(p, Docs(seven)), "Out of bound: start_position");
    // The start is valid, but 5 + 3 = 8 goes past the seven rows. A window that does not fit is
    // refused here, not shortened.
    p.start_position = 5;
    EXPECT_EQ(Failure(p, Docs(seven)), "Out of bound: counter");
    p.start_position = 1;
    // In 32 bits 1 + 4294967295 is 0, which would pass a check on the plain sum.
    p.counter = 4294967295u;  // no wrap-around of start + counter
    EXPECT_EQ(Failure(p, Docs(seven)), "Out of bound: counter");
    p = Record({"n"}, {"x"}, {true});
    EXPECT_EQ(Failure(p, Docs(seven)), "Section does not exist: x");
}

TEST(Postprocessor, Duplicates) {
    // GROUP BY keeps the first row of each group.
    Cparameter_t grouped = Record({"dept", "pay"});
    grouped.groupby_section_namelist = {"dept"};
    const std::vector<Cdocument_t> g = Post(
        grouped, Docs({{{"dept", "b"}, {"pay", "5"}}, {{"dept", "a"}, {"pay", "10"}}, {{"dept", "a"}, {"pay", "30"}}}));
    // The groups come out ordered by dept although b was first in the input. Within group a the
    // row with pay 10 stays because it came before the one with 30.
    EXPECT_EQ(Column(g, "dept"), (Texts{"a", "b"}));
    EXPECT_EQ(Column(g, "pay"), (Texts{"10", "5"}));

    // DISTINCT compares all selected sections together: the second row repeats the first, while
    // the third differs in b and stays.
    Cparameter_t distinct = Record({"a", "b"});
    distinct.distinct = true;
    EXPECT_EQ(
        Post(distinct, Docs({{{"a", "1"}, {"b", "x"}}, {{"a", "1"}, {"b", "x"}}, {{"a", "1"}, {"b", "y"}}})).size(),
        2u);
    // Rows left without sections are alike on no key and all stay.
    Cparameter_t none = Record({"zz"});
    none.distinct = true;
    EXPECT_EQ(Post(none, Docs({{{"a", "1"}}, {{"a", "1"}}})).size(), 2u);
}

// R.V is kept although the selection does not name it, and the two equal rows with key 9 both
// stay. Sorting finds L.K by its name with the table prefix and compares it as the QINT K of
// schema "j": as text, "9" would lead in descending order.
TEST(Postprocessor, JoinRowsOfTheWildcardAreOnlySorted) {
    Cparameter_t p = Record({"*"}, {"L.K"}, {false});
    p.section_namelist2 = {"*"};
    p.query_type = 2;
    p.table_namelist = {"L", "R"};
    const std::vector<Cdocument_t> got =
        Post(p, Docs({{{"L.K", "9"}, {"R.V", "a"}}, {{"L.K", "10"}, {"R.V", "a"}}, {{"L.K", "9"}, {"R.V", "a"}}}));
    EXPECT_EQ(Column(got, "L.K"), (Texts{"10", "9", "9"}));
    EXPECT_EQ(got[0].sections.size(), 2u);
}

TEST(Postprocessor, SchemaViews) {
    REVOPostprocessor post;
    Texts tables;
    EXPECT_EQ(post.showTables(Schemas(), tables), 0);
    EXPECT_EQ(tables, (Texts{"t", "u", "L", "R"}));
    std::vector<Cschema_info_t> out;
    // The name of one table fetches the whole schema that lists it, so the entry describes L as
    // well as R.
    EXPECT_EQ(post.descTable(Schemas(), out, "R"), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].schema_name, "j");
    EXPECT_EQ(out[0].tables.size(), 2u);
    // Table names are case-sensitive. A miss returns 1 and adds nothing to out, which still holds
    // the one entry from the call before.
    EXPECT_EQ(post.descTable(Schemas(), out, "r"), 1);
    EXPECT_EQ(out.size(), 1u);
}
