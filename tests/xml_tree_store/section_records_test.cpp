// Sections added to, cut out of and widened in every stored document's
// fixed record: the bytes each operation writes, documents without a key
// included, the refusals that change nothing, and a second call with the
// same schema (an interrupted run done again) that changes no record twice,
// in both modes.
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "common/db_records.h"
#include "support/plain_table.h"

namespace {

class SectionRecords : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_EQ(v.status(), 0);
        ASSERT_EQ(v.MakeTable("T", {Basic_Section("CODE", "QCHAR[4]", "DO_NOT_INDEX", ""),
                                    Basic_Section("NOTE", "QSTRING", "DO_NOT_INDEX", ""),
                                    Basic_Section("N", "QINT", "DO_NOT_INDEX", "")}),
                  0);
        for (q_rec_t d :
             {v.Insert({{"CODE", "A1"}, {"NOTE", "one"}, {"N", "1"}}, "A1"), v.Insert({{"CODE", "B2"}}, "B2"),
              v.Insert({{"CODE", "C3"}, {"NOTE", "three"}})})  // no primary key
            ASSERT_NE(d, 0u);
        start = records();
        ASSERT_EQ(start.size(), 3u);
    }
    // Document id to fixed record.
    std::map<q_rec_t, std::string> records() { return AllRecords(v.tbl.STATIC_SEC_DB); }
    // Each of `start`'s records changed by `f`.
    template <typename F>
    std::map<q_rec_t, std::string> each(F f) {
        std::map<q_rec_t, std::string> out = start;
        for (auto& [did, r] : out) r = f(r);
        return out;
    }

    PlainVolume v{GetParam()};
    std::map<q_rec_t, std::string> start;
};

TEST_P(SectionRecords, AddThenAgainChangesEachRecordOnce) {
    const Basic_Section x("X", "QCHAR[3]", "DO_NOT_INDEX", "xyzw");
    ASSERT_EQ(v.q.AddStaticSection(nullptr, v.tbl, v.sc, x), 0);
    const auto added = each([](const std::string& r) { return r + "xyz"; });
    EXPECT_EQ(records(), added);
    ASSERT_EQ(v.q.AddStaticSection(nullptr, v.tbl, v.sc, x), 0);
    EXPECT_EQ(records(), added);

    Q_TABLE_SCHEMA sc = v.sc;
    sc.BS.push_back(x);
    const Basic_Section y("Y", "QSTRING", "DO_NOT_INDEX", "ignored");
    ASSERT_EQ(v.q.AddVariableSection(nullptr, v.tbl, sc, y), 0);
    ASSERT_EQ(v.q.AddVariableSection(nullptr, v.tbl, sc, y), 0);
    EXPECT_EQ(records(), each([](const std::string& r) { return r + "xyz" + std::string(4, '\0'); }));

    // A value that no document could store is refused before any write;
    // so is a section of the other kind.
    sc.BS.push_back(y);
    EXPECT_EQ(v.q.AddStaticSection(nullptr, v.tbl, sc, Basic_Section("D", "QDATE", "DO_NOT_INDEX", "not a date")),
              -4322);
    EXPECT_EQ(v.q.AddStaticSection(nullptr, v.tbl, sc, y), -4119);
    EXPECT_EQ(v.q.AddVariableSection(nullptr, v.tbl, sc, x), -4119);
    EXPECT_EQ(records(), each([](const std::string& r) { return r + "xyz" + std::string(4, '\0'); }));
}

TEST_P(SectionRecords, DropAndResizeThenAgain) {
    // CODE (0..4) cut out; the other values read the same.
    ASSERT_EQ(v.q.DropStaticSection(nullptr, v.tbl, v.sc, "CODE"), 0);
    ASSERT_EQ(v.q.DropStaticSection(nullptr, v.tbl, v.sc, "CODE"), 0);
    EXPECT_EQ(records(), each([](const std::string& r) { return r.substr(4); }));
    Q_TABLE_SCHEMA sc = v.sc;
    sc.BS.erase(sc.BS.begin());

    // NOTE's variable records go with their slots.
    const std::size_t vars = RecordCount(v.tbl.VARIABLE_SEC_DB);
    EXPECT_EQ(v.q.DropVariableSection(nullptr, v.tbl, sc, "N"), -4119);
    ASSERT_EQ(v.q.DropVariableSection(nullptr, v.tbl, sc, "NOTE"), 0);
    ASSERT_EQ(v.q.DropVariableSection(nullptr, v.tbl, sc, "NOTE"), 0);
    EXPECT_EQ(RecordCount(v.tbl.VARIABLE_SEC_DB), vars - 2);
    EXPECT_EQ(records(), each([](const std::string& r) { return r.substr(8); }));
    sc.BS.erase(sc.BS.begin());

    // X (QCHAR[2], after N) widened by 3: zero bytes after its old bytes.
    const Basic_Section x("X", "QCHAR[2]", "DO_NOT_INDEX", "ab");
    ASSERT_EQ(v.q.AddStaticSection(nullptr, v.tbl, sc, x), 0);
    sc.BS.push_back(x);
    ASSERT_EQ(v.q.AddVariableSection(nullptr, v.tbl, sc, Basic_Section("Z", "QSTRING", "DO_NOT_INDEX", "")), 0);
    sc.BS.push_back(Basic_Section("Z", "QSTRING", "DO_NOT_INDEX", ""));
    const auto before = records();
    EXPECT_EQ(v.q.ResizeSection(nullptr, v.tbl, sc, "X", 1), -4119);
    EXPECT_EQ(v.q.ResizeSection(nullptr, v.tbl, sc, "N", 8), -4119);
    EXPECT_EQ(v.q.ResizeSection(nullptr, v.tbl, sc, "none", 8), -4119);
    EXPECT_EQ(records(), before);
    ASSERT_EQ(v.q.ResizeSection(nullptr, v.tbl, sc, "X", 5), 0);
    ASSERT_EQ(v.q.ResizeSection(nullptr, v.tbl, sc, "X", 5), 0);
    EXPECT_EQ(records(), each([](const std::string& r) {
                  return r.substr(8) + "ab" + std::string(3, '\0') + std::string(4, '\0');
              }));
}

INSTANTIATE_TEST_SUITE_P(BothModes, SectionRecords, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "Logging" : "ConcurrentStore";
                         });

}  // namespace
