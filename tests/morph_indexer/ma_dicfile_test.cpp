// Dictionary files written by the build's writer, their loading into shared
// segments and private blocks, and the searches over them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "idx/IDX_user.h"
#include "ma_codetables.h"
#include "ma_fixture.h"
#include "ma_limits.h"

extern void* sh_MAINDIC_ptr;

using ma_test::DicRoot;
using ma_test::Jo;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Results(const DIC_RESULT* r, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string s = std::to_string(r[i].len) + "/" + std::to_string(r[i].jong) + ":";
        for (const char* p = r[i].info; *p; ++p) s += (p == r[i].info ? "" : ",") + std::to_string(int(*p));
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> Search(const std::string& word) {
    std::vector<HANGUL> w = Jo(word);
    w.resize(w.size() + 2);
    DIC_RESULT res[kMaxDicResults];
    uint16_t n = 0;
    SearchDic(w.data(), uint16_t(word.size() / 3), uint16_t(GetJosaHeaderIndex(w[0].j_code)), res, &n);
    return Results(res, n);
}

TEST(MaDicFile, ExampleSlotNodeBytes) {
    DicRoot r;
    ASSERT_EQ(r.Write("main", {"가 32 7", "가구 32", "가다 5"}), 0);
    std::string f = ReadFile(r.dic() + "/DICMAIN.DIC");
    ASSERT_EQ(f.size(), size_t(29244 + 32));
    DIC_HEADER h;
    memcpy(&h, f.data() + 51 * 12, 12);
    EXPECT_EQ(h.size, 32u);
    EXPECT_EQ(h.start, 29244u);
    EXPECT_EQ(h.items, 4u);
    const unsigned char expect[32] = {0x02, 0x00, 0x00, 0x02, 0x61, 0x88, 0, 0,   // 가 info 32 next 2
                                      0x00, 0x00, 0x70, 0x80, 0x00, 0x00, 0, 0,   // code 7, end of group
                                      0x00, 0x00, 0x00, 0x02, 0x81, 0x8A, 0, 0,   // 구 info 32
                                      0x00, 0x00, 0x50, 0x80, 0x61, 0x94, 0, 0};  // 다 info 5, end of group
    EXPECT_EQ(0, memcmp(f.data() + 29244, expect, 32));
    for (int s = 0; s < kDicSlots; ++s) {
        if (s == 51) continue;
        DIC_HEADER e;
        memcpy(&e, f.data() + s * 12, 12);
        ASSERT_EQ(e.size, 0u) << s;
    }
}

TEST(MaDicFile, PrefixSearchesReportEveryEntryShortestFirst) {
    DicRoot r;
    r.WriteAll({{"main", {"가 32 7", "가구 32", "가다 5", "나 32 40 7", "학 32", "학교 32", "학교장 32"}}});
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(Search("가구"), (std::vector<std::string>{"1/0:7", "1/0:32", "2/0:32"}));
    // The final ㄴ is left to what follows: 간다 finds 가 split from its final.
    EXPECT_EQ(Search("간다"), (std::vector<std::string>{"1/1:7", "1/1:32"}));
    EXPECT_EQ(Search("나"), (std::vector<std::string>{"1/0:7", "1/0:32,40"}));
    EXPECT_EQ(Search("학교장님"), (std::vector<std::string>{"1/0:32", "2/0:32", "3/0:32"}));
    EXPECT_TRUE(Search("하늘").empty());  // empty slot, no final to split
    EXPECT_TRUE(Search("구가").empty());
}

// Forty prefixes of three codes each give 120 results: the search keeps the
// first 100 and counts the 20 it cannot hold.
TEST(MaDicFile, ResultsBeyondTheTableAreCountedCuts) {
    DicRoot r;
    std::vector<std::string> lines;
    std::string word;
    for (int i = 0; i < 40; ++i) {
        word += "가";
        lines.push_back(word + " 1 2 3");
    }
    r.WriteAll({{"main", lines}});
    ASSERT_TRUE(r.Load());
    MaResetCuts();
    EXPECT_EQ(Search(word).size(), size_t(kMaxDicResults));
    EXPECT_EQ(MaCuts(kLimDicResults), 20u);
    EXPECT_EQ(Search("가가").size(), 6u);
    EXPECT_EQ(MaCuts(kLimDicResults), 20u);
}

TEST(MaDicFile, ParticleWrappersTestTheWholeString) {
    DicRoot r;
    r.WriteAll({{"josa", {"에서 2", "ㄴ다 3", "는 6", "은 6"}}, {"bojo", {"어+있 0", "게 5"}}});
    ASSERT_TRUE(r.Load());
    JEDIC_RESULT res[kMaxJeResults];
    uint16_t n = 0;
    std::vector<HANGUL> w = Jo("학교에서");
    EXPECT_EQ(SearchJosaDic(w.data() + 1, 2, 0, res, &n), 1);
    EXPECT_EQ(SearchJosaDic(w.data() + 1, 1, 0, res, &n), 0);  // 에 alone is no entry
    std::vector<HANGUL> nan = Jo("난다");
    uint16_t before = nan[0].j_code;
    EXPECT_EQ(SearchJosaDic(nan.data(), 1, 1, res, &n), 1);  // ㄴ다: the final of 난, then 다
    EXPECT_EQ(nan[0].j_code, before);
    std::vector<HANGUL> geot = Jo("것게다");
    EXPECT_EQ(SearchBojoDic(geot.data(), 2, 0, res, &n), 0);  // code 5 must cover the whole string
    EXPECT_EQ(SearchBojoDic(geot.data(), 1, 0, res, &n), 1);
}

TEST(MaDicFile, TailsAreStoredReversedWithTheirContents) {
    DicRoot r;
    r.WriteAll({{"ntail", {"에서\t에서/jca&100", "서\t서/x&7"}}, {"ptail", {"하다\tpvg|다/ef&50"}}});
    ASSERT_TRUE(r.Load());
    std::vector<HANGUL> rev = Jo("서에교학");
    TAILDIC_RESULT res[kMaxTailResults];
    uint16_t n = 0;
    ASSERT_EQ(SearchTAILDic(rev.data(), 4, GetTailHeaderIndex(rev[0].j_code), res, &n, 1), 1);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(res[1].len, 2);
    char content[260];
    GetTAILContent(res[1].InfoStart, res[1].InfoLen, content, 1);
    EXPECT_STREQ(content, "\xBF\xA1\xBC\xAD/jca&100");
    std::vector<HANGUL> p = Jo("다하");
    ASSERT_EQ(SearchTAILDic(p.data(), 2, GetTailHeaderIndex(p[0].j_code), res, &n, 2), 1);
    GetTAILContent(res[0].InfoStart, res[0].InfoLen, content, 2);
    content[0] = 0;
    GetTAILContent(res[0].InfoStart, res[0].InfoLen, content, 0);  // mode 0: the last choice (predicate)
    EXPECT_STREQ(content, "pvg|\xB4\xD9/ef&50");
    GetTAILContent(0xFFFFFFF0u, 200, content, 2);  // an offset beyond the content reads empty
    EXPECT_STREQ(content, "");
    EXPECT_EQ(SearchTAILDic(p.data(), 2, -1, res, &n, 2), 0);
}

TEST(MaDicFile, FirstLoadCreatesSegmentsThatOthersAttachReadOnly) {
    DicRoot r;
    r.WriteAll({{"main", {"학교 32", "가구 32"}}});
    ASSERT_TRUE(r.Load());
    for (int k : ma_test::kDicKeys) {
        int id = shmget(key_t(r.base() + k), 0, 0);
        ASSERT_GE(id, 0) << k;
        struct shmid_ds ds;
        ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.shm_perm.mode & 0777, 0644) << k;
        EXPECT_EQ(ds.shm_cpid, getpid()) << k;
    }
    ptrdiff_t offset =
        reinterpret_cast<char*>(Dic_Roots[GetJosaHeaderIndex(Jo("학")[0].j_code)]) - static_cast<char*>(sh_MAINDIC_ptr);
    pid_t child = fork();
    if (child == 0) {
        // Another process: attaches, reads the same nodes, maps every segment read-only.
        ClearDic();
        InitDicHeader();
        int ok = LoadDictionary(r.dic().c_str());
        ptrdiff_t o = reinterpret_cast<char*>(Dic_Roots[GetJosaHeaderIndex(Jo("학")[0].j_code)]) -
                      static_cast<char*>(sh_MAINDIC_ptr);
        std::ifstream maps("/proc/self/maps");
        std::string line;
        int sysv = 0, writable = 0;
        while (std::getline(maps, line)) {
            if (line.find("SYSV") == std::string::npos) continue;
            ++sysv;
            if (line.find("rw") != std::string::npos) ++writable;
        }
        bool found = Search("학교").size() == 1;
        _exit(ok == 1 && o == offset && sysv == 9 && writable == 0 && found ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A second load in this process attaches as well and finds the same entries.
    ClearDic();
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(Search("학교").size(), 1u);
}

TEST(MaDicFile, SegmentThatDoesNotMatchTheFiles) {
    DicRoot r;
    r.WriteAll({});
    // A segment of another size under the main key, still attached: refused.
    int id = shmget(key_t(r.base() + 48), 100, IPC_CREAT | IPC_EXCL | 0644);
    ASSERT_GE(id, 0);
    void* p = shmat(id, nullptr, 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Load());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error:[DICMAIN.DIC]  Check the Dictionary version.\n"), std::string::npos) << out;
    EXPECT_EQ(shmget(key_t(r.base() + 48), 0, 0), id);  // never removed while in use
    // Once nobody uses it, its owner replaces it.
    shmdt(p);
    EXPECT_TRUE(r.Load());
    EXPECT_NE(shmget(key_t(r.base() + 48), 0, 0), id);
}

TEST(MaDicFile, LoaderFailuresBecomeResults) {
    DicRoot r;
    r.WriteAll({});
    std::filesystem::remove(r.dic() + "/DICCN.CON");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Load());
    std::filesystem::remove(r.dic() + "/DICMAIN.DIC");
    EXPECT_EQ(IDX_InitIDX(r.root().c_str()), -5300);
    testing::internal::GetCapturedStdout();
    IDX_CloseIDX();
}

// A key base that does not parse is refused by name: falling back to base 0
// would share the segments the setting keeps apart.
TEST(MaDicFile, KeyBaseThatDoesNotParseIsRefused) {
    DicRoot r;
    r.WriteAll({});
    for (const char* value : {"12x", "-512", " 512", "+512", "0x7FFF0001", "99999999999"}) {
        setenv("QUARVEL_SHM_KEY_BASE", value, 1);
        EXPECT_EQ(ShmKeyBase(), -1) << value;
        testing::internal::CaptureStdout();
        EXPECT_EQ(IDX_InitIDX(r.root().c_str()), -5300) << value;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("QUARVEL_SHM_KEY_BASE"), std::string::npos) << value << ": " << out;
        IDX_CloseIDX();
    }
    for (const auto& [value, base] : {std::pair{"0x200", 0x200}, std::pair{"512", 512}, std::pair{"0", 0}}) {
        setenv("QUARVEL_SHM_KEY_BASE", value, 1);
        EXPECT_EQ(ShmKeyBase(), base) << value;
    }
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(r.base()).c_str(), 1);
}

TEST(MaDicFile, TruncatedDictionaryFileIsRefused) {
    DicRoot r;
    r.WriteAll({{"main", {"가 32", "가구 32", "가다 52"}}});
    std::filesystem::resize_file(r.dic() + "/DICMAIN.DIC", 29244 + 10);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Load());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("out of bounds"), std::string::npos);
}

TEST(MaDicFile, PrivateSlotLimitOf1000Bytes) {
    DicRoot r;
    // 1 + 124 two-syllable particles after 가: 125 nodes, exactly 1000 bytes.
    std::vector<std::string> josa = {"가 1"};
    int next = 1;  // KS X 1001 syllables after 가
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            char u8[8];
            int n = IDX_PutUTF8(johab_to_ucs2(conv_tbl[next][1]), u8);
            josa.push_back("가" + std::string(u8, size_t(n)) + " 1");
        }
    };
    add(124);
    r.WriteAll({{"josa", josa}});
    ASSERT_TRUE(r.Load());
    add(1);
    std::string err;
    EXPECT_EQ(r.Write("josa", josa, &err), 1);
    EXPECT_NE(err.find("at most 1000"), std::string::npos) << err;
    // A file with a larger slot (written by hand) is refused by the loader.
    std::string f(29244 + 1008, '\0');
    DIC_HEADER h{1008, 29244, 126};
    memcpy(&f[51 * 12], &h, 12);
    std::ofstream(r.dic() + "/DICJOSA.DIC", std::ios::binary) << f;
    ClearDic();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.Load());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("JDic_Header[51].size:1008\nthe limit value of JDic_Header[].size is 1000Error:[DICJOSA]  "
                       "Check the Dictionary version."),
              std::string::npos)
        << out;
}

TEST(MaDicFile, WriterRefusesWhatTheAnalyserCannotUse) {
    DicRoot r;
    const struct {
        const char* kind;
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {"main", {}, "no entries"},
        {"main", {"짓 53"}, "without its ㅅ"},
        {"main", {"돕 56"}, "without its ㅂ"},
        {"main", {"부르 64"}, "러/라 form"},
        {"main", {"하 70"}, "ends in 해"},
        {"main", {"학교 0"}, "code 0"},
        {"main", {"학교 300"}, "bad class code"},
        {"main", {"학교 32 33 34 35 36 37 38 39 40 41 90 91", "학교 92 93 94 30 31 32 33 34"}, "19 noun codes"},
        {"bojo", {"어+있 9"}, "0..8"},
        {"bojo", {"어어어어어+있 0"}, "category 5"},
        {"bojo", {"있 3"}, "ending alone"},
        {"ntail", {"에서\t에서/jca"}, "patterns&frequency"},
        {"ntail", {"에서\t에서jca&10"}, "morpheme/tag"},
        {"ptail", {"하다\t다/ef&10"}, "stemtag|"},
        {"ntail", {"에서\t" + std::string(260, 'a') + "가/j&10"}, "1..255 bytes"},
        {"btail", {"교에서\tx&1"}, "pair of syllables"},
        {"cn", {"정보검\t정보_N 검_N"}, "four syllables"},
        {"cn", {"정보검색\t정보 검색_N"}, "text_tag"},
        {"cn", {"정보검색\t정보_Q 검색_N"}, "unknown compound tag"},
        {"ntail", {"에서\t에서/jca&10", "에서\t에서/jca&20"}, "listed twice"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(r.Write(c.kind, c.lines, &err), 1) << c.kind << " " << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(MaDicFile, UserDictionaryWordsAreNounsOfClass39) {
    DicRoot r;
    r.WriteAll({});
    {
        std::ofstream u(r.dic() + "/USERDIC.DIC", std::ios::binary);
        u << "\xC7\xD0\xB1\xB3  \xB1\xE2\xC5\xB8\n"  // 학교  기타
          << "\n   \n"
          << "\xC3\xA5\xBB\xF3\n\xC3\xA5\n\xC3\xA5\r\n"       // 책상, 책, 책
          << "\xB0\xA1\xB3\xAA\n\xB0\xA1\xB4\xD9\n"           // 가나, 가다
          << "\xCA\xA1\xC7\xD0\n"                             // 伽학 (stored under its reading 가학)
          << "\xA1\xA1\n"                                     // a symbol: skipped
          << std::string(1023, 'x') << "\xC7\xD0\xB1\xB3\n";  // the rest of a long line is a line of its own
    }
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(isDicExist, 1);
    auto user = [](const std::string& word) {
        std::vector<HANGUL> w = Jo(word);
        w.resize(w.size() + 2);
        DIC_RESULT res[kMaxDicResults];
        uint16_t n = 0;
        SearchUserDic(w.data(), uint16_t(word.size() / 3), uint16_t(GetJosaHeaderIndex(w[0].j_code)), res, &n);
        return Results(res, n);
    };
    EXPECT_EQ(user("학교"), (std::vector<std::string>{"2/0:39,39"}));
    EXPECT_TRUE(user("기타").empty());
    EXPECT_EQ(user("책상"), (std::vector<std::string>{"1/0:39,39", "2/0:39"}));
    EXPECT_EQ(user("가학"), (std::vector<std::string>{"2/0:39"}));
    // 가나, 가다 and 가학 share the level under 가, in insertion order, the end mark on 학.
    int slot = GetJosaHeaderIndex(Jo("가")[0].j_code);
    ASSERT_GE(UserDic_Header[slot].items, 3u);
    const DIC_NODE* n = UserDic_Roots[slot];
    int child = int(NodeNext(n[0]));
    EXPECT_EQ(n[child].han.j_code, Jo("나")[0].j_code);
    EXPECT_FALSE(NodeBrk(n[child]));
    EXPECT_EQ(n[child + 1].han.j_code, Jo("다")[0].j_code);
    EXPECT_FALSE(NodeBrk(n[child + 1]));
    EXPECT_EQ(n[child + 2].han.j_code, Jo("학")[0].j_code);
    EXPECT_TRUE(NodeBrk(n[child + 2]));
    // Without the file there is no user dictionary and nothing fails.
    std::filesystem::remove(r.dic() + "/USERDIC.DIC");
    ClearDic();
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(isDicExist, 0);
    EXPECT_TRUE(user("학교").empty());
}

}  // namespace

namespace {

// A segment is used only once its creator has filled it.
TEST(MaShm, AttachersWaitForTheCreatorToFinish) {
    DicRoot r;
    const uint64_t fp = 0x1234;
    auto creator = [&](bool finish, int delay_ms) {
        pid_t pid = fork();
        if (pid == 0) {
            void* p = nullptr;
            if (GetShMem(48, 64, fp, &p) != 1) _exit(1);
            usleep(useconds_t(delay_ms) * 1000);
            memset(p, 0x5A, 64);
            if (finish) ShmMarkReady(p);
            _exit(0);
        }
        return pid;
    };
    // The creator fills the segment while this process waits for it.
    pid_t pid = creator(true, 200);
    usleep(50 * 1000);
    void* p = nullptr;
    int got = GetShMem(48, 64, fp, &p);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, 0);
    EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0x5A);
    ClearShMem(&p);
    r.RemoveSegments();
    // A creator that died before finishing: the owner replaces the segment.
    pid = creator(false, 0);
    waitpid(pid, &status, 0);
    EXPECT_EQ(GetShMem(48, 64, fp, &p), 1);
    ShmMarkReady(p);
    ClearShMem(&p);
    // Other dictionary files (another fingerprint): replaced while unused.
    EXPECT_EQ(GetShMem(48, 64, fp + 1, &p), 1);
    ClearShMem(&p);
}

}  // namespace
