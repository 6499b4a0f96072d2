// The packed posting records and the term weight.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/engine_volume.h"
#include "varivuz/RedoPostRecord.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// Checks the packed posting records and the term weight by calling the static functions of
// RedoPostRecord and VadeZuvido directly. The record tests write into a plain char buffer, compare
// raw bytes, and then decode those bytes again; the position argument is moved on by the length of
// what was written or read. The weight tests compare against fixed numbers. One of them points the
// process-wide tablesInfo at a local object, so it asserts null at its start and sets null again
// at its end.
TEST(VectorSim, ThreeNormalisations) {
    struct Case {
        int mode;
        unsigned tf;
        double idf;
        unsigned stf;
        // Modes 0 and 1 add the weight to the base of 10000 and mode 2 leaves the base out, so a
        // tf of 0 gives 10000.0, 10000.0 and 0.0.
        double expected;
    } cases[] = {
        {0, 3, 2.0, 100, 10000.0605028}, {1, 3, 2.0, 100, 10000.1600755}, {2, 3, 2.0, 100, 0.2758829},
        {0, 0, 2.0, 100, 10000.0},       {1, 0, 2.0, 100, 10000.0},       {2, 0, 2.0, 100, 0.0},
        {7, 3, 2.0, 100, 10000.1600755},  // any other mode is mode 1
    };
    // The expected values carry seven decimals, so the tolerance of 5e-8 is half a unit in the
    // last one.
    for (const Case& c : cases)
        EXPECT_NEAR(RedoPostRecord::VectorSim(c.mode, c.tf, c.idf, c.stf, 10000.0), c.expected, 5e-8)
            << "mode " << c.mode << " tf " << c.tf;
}

// The plain form reads the mode of the process's table set at every call.
TEST(VectorSim, FollowsTheTableSet) {
    ASSERT_EQ(tablesInfo, nullptr);
    // With no table set installed, the result is the mode 1 value from the cases above.
    EXPECT_NEAR(RedoPostRecord::VectorSim(3u, 2.0, 100u, 10000.0), 10000.1600755, 5e-8);
    engine_test::EngineVolume vol("");
    ASSERT_EQ(vol.status(), 0);
    // Built on the volume's rm(), so it is declared after vol and destroyed before it.
    VadeZuvido reg(vol.rm());
    tablesInfo = &reg;
    // "short" selects the mode 2 value and "HIGH" below the mode 0 value, each from the very next
    // call.
    reg.SetDocumentLengthNormalization("short");
    EXPECT_NEAR(RedoPostRecord::VectorSim(3u, 2.0, 100u, 10000.0), 0.2758829, 5e-8);
    reg.SetDocumentLengthNormalization("HIGH");
    EXPECT_NEAR(RedoPostRecord::VectorSim(3u, 2.0, 100u, 10000.0), 10000.0605028, 5e-8);
    // The pointer must not outlive the local reg. The checks since it was set are EXPECTs, which
    // do not return early, so a failed one still reaches this reset.
    tablesInfo = nullptr;
}

TEST(PostRecords, LayoutsByteForByte) {
    std::vector<char> buf(64, 0);
    char* p = buf.data();
    unsigned pos = 0;
    RedoPostRecord::WritePostRecord(p, pos, 0x01020304u, 5u, 6u);
    EXPECT_EQ(pos, 12u);
    // Three 32-bit fields, lowest byte first: 0x01020304 is stored as 4, 3, 2, 1.
    const unsigned char rank[12] = {4, 3, 2, 1, 5, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buf.data(), rank, 12), 0);
    unsigned did = 0, tf = 0, stf = 0;
    pos = 0;
    RedoPostRecord::ReadPostRecord(buf.data(), pos, did, tf, stf);
    EXPECT_EQ(pos, 12u);
    EXPECT_EQ(did, 0x01020304u);
    EXPECT_EQ(tf, 5u);
    EXPECT_EQ(stf, 6u);

    // A weighted rank record keeps its weight bit for bit at byte 4, here
    // at an odd address as well.
    const double sim = 10000.123456789012345;
    // The record takes 4 + 8 + 4 + 4 = 20 bytes, so the position goes from 1 to 21.
    pos = 1;
    RedoPostRecord::WritePostRecord(p, pos, 7u, sim, 8u, 9u);
    EXPECT_EQ(pos, 21u);
    double stored;
    // The weight starts at byte 5, which is not aligned for a double, so it is copied out rather
    // than read through a cast pointer.
    std::memcpy(&stored, buf.data() + 1 + 4, 8);
    EXPECT_EQ(std::memcmp(&stored, &sim, 8), 0);
    double back = 0;
    pos = 1;
    RedoPostRecord::ReadPostRecord(buf.data(), pos, did, back, tf, stf);
    EXPECT_EQ(pos, 21u);
    EXPECT_EQ(std::memcmp(&back, &sim, 8), 0);
    EXPECT_EQ(did, 7u);
    EXPECT_EQ(tf, 8u);
    EXPECT_EQ(stf, 9u);

    // The stored-weight record reads the same first twelve bytes.
    pos = 1;
    RedoPostRecord::ReadPostRecord(buf.data(), pos, did, back);
    EXPECT_EQ(pos, 13u);
    EXPECT_EQ(did, 7u);
    EXPECT_EQ(std::memcmp(&back, &sim, 8), 0);
}

TEST(PostRecords, WriteAtTouchesOnlyItsRecordsTail) {
    std::vector<char> buf(120);
    // Neighbouring bytes differ, so a stray or shifted write shows up in the comparison with
    // before.
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<char>(0xA0 + i % 16);
    const std::vector<char> before = buf;
    char* p = buf.data();
    // Record 3 of 20 bytes each starts at byte 60. Its document id in bytes 60 to 63 stays, and
    // bytes 64 to 79 take the weight and the two counts.
    RedoPostRecord::WriteAtPostRecord(p, 3, 0.5, 11u, 12u);
    for (std::size_t i = 0; i < buf.size(); ++i)
        if (i < 64 || i > 79) {
            EXPECT_EQ(buf[i], before[i]) << "byte " << i;
        }
    unsigned pos = 60, did = 0, tf = 0, stf = 0;
    double sim = 0;
    RedoPostRecord::ReadPostRecord(buf.data(), pos, did, sim, tf, stf);
    unsigned oldDid;
    std::memcpy(&oldDid, before.data() + 60, 4);
    EXPECT_EQ(did, oldDid);
    EXPECT_EQ(sim, 0.5);
    EXPECT_EQ(tf, 11u);
    EXPECT_EQ(stf, 12u);
}

TEST(PostRecords, LocationRecords) {
    std::vector<char> src(16);
    char* s = src.data();
    unsigned pos = 0;
    RedoPostRecord::WritePostRecord(s, pos, std::vector<REDOLastInfo_t>{{1, 2}, {-3, 32767}, {5, 6}});
    EXPECT_EQ(pos, 12u);
    // Each pair is two signed 16-bit numbers, lowest byte first: -3 becomes FD FF and 32767
    // becomes FF 7F.
    const unsigned char loc[12] = {1, 0, 2, 0, 0xFD, 0xFF, 0xFF, 0x7F, 5, 0, 6, 0};
    EXPECT_EQ(std::memcmp(src.data(), loc, 12), 0);

    std::vector<char> dst(16, 'x');
    char* d = dst.data();
    unsigned at = 2;
    RedoPostRecord::WritePostRecord(d, at, src.data(), 4, 0);  // size 0 writes nothing
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(dst, std::vector<char>(16, 'x'));
    // Copies two 4-byte pairs starting at source byte 4, so the position goes from 2 to 10 and the
    // first pair read back is (-3, 32767).
    RedoPostRecord::WritePostRecord(d, at, src.data(), 4, 2);
    EXPECT_EQ(at, 10u);
    short psg = 0, word = 0;
    unsigned lpos = 2;
    RedoPostRecord::ReadPostRecord(dst.data(), lpos, psg, word);
    EXPECT_EQ(lpos, 6u);
    EXPECT_EQ(psg, -3);
    EXPECT_EQ(word, 32767);
}

// Copies share the buffers; neither destruction nor clear() frees them,
// the holder releases them once.
TEST(PostRecords, PostInfoBuffersOutliveTheRecord) {
    REDOPostInfo_t copy;
    {
        REDOPostInfo_t info;
        info.m_totalDF = 1;
        info.m_TID = 3;
        info.m_postInfo = new char[12];
        info.m_locInfo = new char[4];
        char* p = info.m_postInfo;
        unsigned pos = 0;
        RedoPostRecord::WritePostRecord(p, pos, 42u, 1u, 9u);
        info.m_didList = {42};
        copy = info;
        info.clear();
        EXPECT_EQ(info.m_postInfo, nullptr);
        EXPECT_EQ(info.m_TID, 0);
    }
    unsigned pos = 0, did = 0, tf = 0, stf = 0;
    RedoPostRecord::ReadPostRecord(copy.m_postInfo, pos, did, tf, stf);
    EXPECT_EQ(did, 42u);
    EXPECT_EQ(copy.m_didList, std::vector<std::uint32_t>{42});
    REDOVector_t vec(1.5, {copy});
    EXPECT_EQ(vec.m_postInfoList[0].m_postInfo, copy.m_postInfo);
    EXPECT_EQ(VadeZuvido::TotalDocSize(vec.m_postInfoList), 1u);
    // One release serves every holder, as vec has the same address; releasing through vec too
    // would free the block twice.
    copy.releaseBuffers();
    EXPECT_EQ(copy.m_postInfo, nullptr);
}

TEST(PostRecords, TermCountsOverTables) {
    // The middle entry keeps its defaults and adds nothing: 2 + 4 = 6, 5 + 1 = 6 and 10 + 7 = 17.
    std::vector<REDOPostInfo_t> posts(3);
    posts[0].m_totalDF = 2, posts[0].m_totalTF = 5, posts[0].m_unpruningTotalDF = 10;
    posts[2].m_totalDF = 4, posts[2].m_totalTF = 1, posts[2].m_unpruningTotalDF = 7;
    EXPECT_EQ(VadeZuvido::TotalDocSize(posts), 6u);
    EXPECT_EQ(VadeZuvido::TotalTFSize(posts), 6u);
    EXPECT_EQ(VadeZuvido::UnPruningTotalDocSize(posts), 17u);
    EXPECT_EQ(VadeZuvido::TotalDocSize(std::vector<REDOPostInfo_t>{}), 0u);
}

}  // namespace
