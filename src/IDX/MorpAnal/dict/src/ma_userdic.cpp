// The user dictionary "USERDIC.DIC": one EUC-KR noun per line, built into
// a private 8-byte-node trie at load time (class code 39 for every word).
#include <cstdio>
#include <cstring>

#include "ma_dic.h"
#include "ma_trie_build.h"
#include "ma_util.h"

DIC_HEADER UserDic_Header[kDicSlots];
DIC_NODE* UserDic_Roots[kDicSlots];
int isDicExist = 0;

namespace {
constexpr int kMaxUserWordCodes = 128;
constexpr uint16_t kUserNounCode = 39;
}  // namespace

void InitUserDicHeader() {
    DicChanged();
    // Blocks of an earlier load are released here, so that a process that
    // initialises the analyser several times does not keep old copies.
    for (int s = 0; s < kDicSlots; ++s) {
        MemoryDestroy(UserDic_Roots[s]);
        UserDic_Roots[s] = nullptr;
    }
    memset(UserDic_Header, 0, sizeof UserDic_Header);
    isDicExist = 0;
}

int UD_InsertWordInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, uint16_t info) {
    DicChanged();
    return TrieInsertWord(UserDic_Header, UserDic_Roots, h_word, len, h_idx, info);
}

int UD_InsertWord(const char* word, uint16_t info) {
    HANGUL buf[kMaxUserWordCodes];
    uint16_t slot = 0;
    int n = MakeHanBuf(word, buf, &slot, kMaxUserWordCodes);
    if (n == 0) return 0;
    UD_InsertWordInTrieDic(buf, uint16_t(n), slot, info);
    return 1;
}

int LoadUserDic(const char* dic_dir) {
    char path[512];
    int n = snprintf(path, sizeof path, "%s/USERDIC.DIC", dic_dir);
    isDicExist = 0;
    if (n < 0 || size_t(n) >= sizeof path) return 0;
    FILE* f = nullptr;
    if (!UTIL_FileOpen(path, UTIL_READ, 0, UTIL_TEXT, &f)) return 0;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        char* save = nullptr;
        char* tok = strtok_r(line, " \t\r\n", &save);
        if (tok) UD_InsertWord(tok, kUserNounCode);
    }
    isDicExist = 1;
    UTIL_FileClose(f);
    return 1;
}

int UD_SearchCharInCurrentLevel(uint16_t one_char, uint16_t g_idx, int* index) {
    return LevelScan(UserDic_Header, UserDic_Roots, one_char, g_idx, index);
}

int UD_SearchWordInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx) {
    return MainTrieSearch(UserDic_Header, UserDic_Roots, h_word, len, h_idx, result, res_idx);
}

int SearchUserDic(HANGUL* h_word, uint16_t h_word_len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx) {
    if (!isDicExist) return 0;
    *res_idx = 0;
    return UD_SearchWordInTrieDic(h_word, h_word_len, h_idx, result, res_idx);
}
