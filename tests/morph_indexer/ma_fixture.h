// Test helpers of the Korean analyser: fixture dictionaries written by the
// build's dictionary writer into a fresh temporary root, a private shared-
// memory key base per process, and removal of the segments it made.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "idx/IDX_user.h"
#include "idx_tokenizer.h"
#include "ma_dic.h"
#include "ma_result.h"

namespace ma_test {

inline const int kDicKeys[] = {16, 32, 48, 80, 96, 112, 128, 144, 256};

// Runs the dictionary writer; its exit status (and its messages in *err).
inline int RunWriter(const std::string& kind, const std::string& src, const std::string& out,
                     std::string* err = nullptr) {
    std::string exe = std::string(QUARVEL_BUILD_DIR) + "/src/IDX/ma_dicwriter";
    std::string log = out + "/.writer.log";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = freopen(log.c_str(), "w", stderr);
        (void)f;
        execl(exe.c_str(), exe.c_str(), kind.c_str(), src.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (err) {
        std::ifstream in(log);
        err->assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Johab codes of a UTF-8 Hangul word.
inline std::vector<HANGUL> Jo(const std::string& utf8) {
    UTF32 cp[128];
    int n = IDX_UTF8toUTF32(utf8.c_str(), cp, 128);
    std::vector<HANGUL> out(size_t(n) + 2);
    for (int i = 0; i < n; ++i) out[size_t(i)].j_code = ucs2_to_johab(cp[i]);
    out.resize(size_t(n));
    return out;
}
inline std::string Utf(const HANGUL* w, int n) {
    static const char32_t kFinals[30] = {0,     0,     U'ㄱ', U'ㄲ', U'ㄳ', U'ㄴ', U'ㄵ', U'ㄶ', U'ㄷ', U'ㄹ',
                                         U'ㄺ', U'ㄻ', U'ㄼ', U'ㄽ', U'ㄾ', U'ㄿ', U'ㅀ', U'ㅁ', 0,     U'ㅂ',
                                         U'ㅄ', U'ㅅ', U'ㅆ', U'ㅇ', U'ㅈ', U'ㅊ', U'ㅋ', U'ㅌ', U'ㅍ', U'ㅎ'};
    UTF32 cp[128];
    for (int i = 0; i < n; ++i) {
        uint16_t c = w[i].j_code;
        // A bare final consonant of the analyser shows as a compatibility jamo.
        cp[i] = (c & 0xFFE0) == 0x8440 ? kFinals[c & 0x1F] : johab_to_ucs2(c);
    }
    char buf[1024];
    int b = IDX_UTF32toUTF8(cp, n, buf, sizeof buf);
    return std::string(buf, size_t(b));
}

// One analysis as "morpheme/tag+morpheme/tag" (dictionary codes in decimal).
inline std::string Show(const tMORP_RESULT& r) {
    std::string s;
    for (int m = 0; m < r.nMorp; ++m) {
        if (m) s += "+";
        s += Utf(r.MI[m].Morpheme, MorphLen(r.MI[m])) + "/";
        const auto* info = reinterpret_cast<const unsigned char*>(r.MI[m].info);
        size_t len = strlen(r.MI[m].info);
        if (r.MI[m].ninfo > 1 || len == 1) {  // dictionary codes; tag texts are longer
            for (int k = 0; info[k]; ++k) s += (k ? "," : "") + std::to_string(int(info[k]));
        } else {
            s += r.MI[m].info;
        }
    }
    return s;
}
inline std::vector<std::string> Analyses() {
    std::vector<std::string> out;
    for (int a = 0; a < MorpResult_Index; ++a) out.push_back(Show(MorpResult[a]));
    return out;
}

// Shared-memory key bases of the tests: every process claims a range of its
// own, cut into 16 slots of 0x200 keys; the dictionary keys (16 to 256) fit
// in a slot. Slots 0 to 13 serve DicRoot, slot 15 the shipped dictionaries.
constexpr int kFixtureSlots = 14;
constexpr int kShippedSlot = 15;
constexpr int kKeyRangeBytes = 0x2000;
constexpr int kFirstRangeKey = 0x30000000;
constexpr int kKeyRanges = (0x7FFF0000 - kFirstRangeKey) / kKeyRangeBytes;

// The process's range: the first one from its pid on whose claim file
// (/tmp/quarvel-test-keys.<range>) it can lock. Pids may exceed the number of
// ranges, so the pid only picks where the search starts; the lock goes with
// the process however it ends, and a forked child shares its parent's range.
inline int KeyRange() {
    static const int range = [] {
        const int start = static_cast<int>(getpid() % kKeyRanges);
        for (int i = 0; i < kKeyRanges; ++i) {
            const int r = (start + i) % kKeyRanges;
            const std::string claim = "/tmp/quarvel-test-keys." + std::to_string(r);
            const int fd = open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) return r;  // the descriptor stays open: the claim
            close(fd);
        }
        return start;
    }();
    return range;
}
inline int KeyBase(int slot) { return kFirstRangeKey + KeyRange() * kKeyRangeBytes + slot * 0x200; }

// Removes, by id, the dictionary segments under a key base.
inline void RemoveSegmentsAt(int base) {
    for (int k : kDicKeys) {
        int id = shmget(key_t(base + k), 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}

// A suite over the shipped dictionaries of the build tree, loaded once
// under a key base of its own and removed afterwards.
class ShippedDicTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QUARVEL_SHM_KEY_BASE", std::to_string(KeyBase(kShippedSlot)).c_str(), 1);
        ASSERT_EQ(IDX_InitIDX(QUARVEL_BUILD_DIR), 0);
    }
    static void TearDownTestSuite() {
        IDX_CloseIDX();
        RemoveSegmentsAt(KeyBase(kShippedSlot));
    }
};

// A temporary installation root with lib/q_dic, a key base of its own and
// the segments it made removed afterwards.
class DicRoot {
public:
    DicRoot() {
        dic_ = root() + "/lib/q_dic";
        std::filesystem::create_directories(dic_);
        static int counter = 0;
        base_ = KeyBase(counter++ % kFixtureSlots);
        setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base_).c_str(), 1);
    }
    ~DicRoot() {
        ClearDic();
        RemoveSegments();
    }
    void RemoveSegments() const { RemoveSegmentsAt(base_); }
    const std::string& root() const { return dir_.path(); }
    const std::string& dic() const { return dic_; }
    int base() const { return base_; }
    // Writes one dictionary from source lines; the writer's exit status.
    int Write(const std::string& kind, const std::vector<std::string>& lines, std::string* err = nullptr) const {
        std::string src = root() + "/" + kind + ".txt";
        std::ofstream o(src);
        for (const std::string& l : lines) o << l << "\n";
        o.close();
        return RunWriter(kind, src, dic_, err);
    }
    // Writes every dictionary: the given lists, minimal ones for the others.
    void WriteAll(std::map<std::string, std::vector<std::string>> lists) const {
        static const std::map<std::string, std::vector<std::string>> kMinimal = {
            {"main", {"학교 32"}},
            {"josa", {"에서 2"}},
            {"eomi", {"다 3"}},
            {"bojo", {"어+있 0"}},
            {"ntail", {"에서\t에서/jca&1000"}},
            {"ptail", {"하다\tpvg|다/ef&100"}},
            {"btail", {"교에\t교/x+에/j&10"}},
            {"cn", {"정보검색\t정보_N 검색_N|정보검색_N"}}};
        for (const auto& [kind, lines] : kMinimal) {
            auto it = lists.find(kind);
            ASSERT_EQ(Write(kind, it != lists.end() ? it->second : lines), 0) << kind;
        }
    }
    bool Load() const {
        InitDicHeader();
        return LoadDictionary(dic_.c_str()) == 1;
    }

private:
    TempDir dir_;
    std::string dic_;
    int base_ = 0;
};

}  // namespace ma_test
