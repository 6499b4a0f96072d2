// Indexer entry points: initialisation, request dispatch, the term-array
// allocation helper. The options of the last request stay in g_req, which
// the routines of the other files receive by reference.
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "idx/IDX_user.h"
#include "idx_extract.h"
#include "idx_hanja.h"
#include "idx_morph.h"
#include "idx_stopword.h"

namespace {

constexpr size_t kDicDirMax = 511;
constexpr size_t kNameField = 256;

IDX_Request g_req;

// The set name of requests 201-203: the first 256 bytes of data, ended at
// the first blank or NUL (never read beyond them).
std::string setName(const char* data) {
    size_t n = 0;
    while (n < kNameField && data[n] && data[n] != ' ') ++n;
    return std::string(data, n);
}

// One term of raw bytes, cut nowhere but at `n` (at most IDX_KEY_SIZE).
void putBytes(POSTINFO& t, const char* s, size_t n, uint32_t wordNum) {
    std::memcpy(t.key, s, n);
    if (n < static_cast<size_t>(IDX_KEY_SIZE)) t.key[n] = '\0';
    t.keyLen = static_cast<uint32_t>(n);
    t.psgNum = 0;
    t.wordNum = wordNum;
}

int hanjaToHangulPieces(const char* data, POSTINFO* terms, int cap) {
    static std::string conv;
    conv.assign(data);
    IDX_Hanja2HangulInPlace(&conv[0], conv.size());
    const size_t len = conv.size();
    const size_t key = static_cast<size_t>(IDX_KEY_SIZE);
    if (len <= key) {
        putBytes(terms[0], conv.data(), len, 1);
        return 1;
    }
    // Pieces of 256 bytes cut at byte boundaries, then the rest (possibly
    // empty), numbered from 0.
    int n = 0;
    size_t at = 0;
    while (n < cap) {
        const size_t piece = len - at >= key ? key : len - at;
        putBytes(terms[n], conv.data() + at, piece, static_cast<uint32_t>(n));
        ++n;
        at += piece;
        if (piece < key) break;
    }
    return n;
}

}  // namespace

int IDX_InitIDX(const char* root) {
    InitStopWordSet();
    if (!root) {
        IDX_ClearHanjaTables();
        return -5300;
    }
    std::string dir(root);
    if (dir.empty() || dir.back() != '/') dir += '/';
    dir += "lib/q_dic";
    if (dir.size() > kDicDirMax || IDX_MorphInit(root) != 0) {
        IDX_ClearHanjaTables();  // a failed initialisation leaves no tables behind
        return -5300;
    }
    IDX_DeferHanjaTables(dir.c_str());
    return 0;
}

int IDX_CloseIDX() {
    IDX_MorphClose();
    CloseStopWordSet();
    return 0;
}

int IDX_MainProcN(unsigned char req, char* data, POSTINFO* PostInfo, int capacity, int startWordNum,
                  STRUCT_OPTION_IDX opt) {
    g_req.req = req;
    g_req.startWordNum = startWordNum;
    g_req.opt = opt;
    // Without an active set no word is a stop word: the index-type routines
    // then skip the test for each of their words.
    g_req.isStopWord = IDX_StopWordSetActive() ? IDX_FindStopWord : nullptr;
    if (req != IDX_REQ_BY_TOKEN || (opt.dels && !*opt.dels)) g_req.opt.dels = nullptr;
    if (req != IDX_REQ_AS_IS) {
        g_req.opt.off_num = 0;
    } else if (g_req.opt.off_num > 10) {
        g_req.opt.off_num = 10;
    }
    if (req == IDX_REQ_SW_DEACTIVATE) return DeActivateStopWordSets();
    if (!data) return 0;
    if (req >= IDX_REQ_SW_REGISTER && req <= IDX_REQ_SW_ACTIVATE) {
        std::string name = setName(data);
        if (req == IDX_REQ_SW_REGISTER) return RegisterStopWordSet(data + kNameField, name.c_str()) ? 1 : 0;
        if (req == IDX_REQ_SW_DISCARD) return DiscardStopWordSet(name.c_str());
        return ActivateStopWordSet(name.c_str());
    }
    if (!PostInfo || capacity <= 0) return 0;
    const IDX_Request& rq = g_req;
    int n = 0;
    bool pairs = false;
    switch (req) {
        case IDX_REQ_AS_IS: n = IDX_IndexAsIs(data, PostInfo, capacity, rq); break;
        case IDX_REQ_AS_NUMERIC: n = IDX_IndexAsNumeric(data, PostInfo, capacity, rq); break;
        case IDX_REQ_BY_TOKEN:
            n = IDX_IndexByToken(data, PostInfo, capacity, rq);
            pairs = true;
            break;
        case IDX_REQ_BY_CHAR:
            n = IDX_IndexByChar(data, PostInfo, capacity, rq);
            pairs = true;
            break;
        case IDX_REQ_BY_MA:
            n = IDX_MorphTerms(rq, data, PostInfo, capacity);
            pairs = true;
            break;
        case IDX_REQ_AS_IS_MA: {
            n = IDX_IndexAsIs(data, PostInfo, capacity, rq);
            if (n == 0) return 0;
            IDX_Request ma = rq;
            ma.req = IDX_REQ_BY_MA;
            n += IDX_MorphTerms(ma, data, PostInfo + n, capacity - n);
            break;
        }
        case IDX_REQ_BY_MIX_CHAR:
            n = IDX_IndexByMixChar(data, PostInfo, capacity, rq);
            pairs = true;
            break;
        case IDX_REQ_BY_MIX_MA:
            n = IDX_MorphTerms(rq, data, PostInfo, capacity);
            pairs = true;
            break;
        case IDX_REQ_DNA:
        case IDX_REQ_TRDNA: n = IDX_IndexDNA(data, PostInfo, capacity, rq); break;
        case IDX_REQ_PROTEIN: n = IDX_IndexProtein(data, PostInfo, capacity, rq); break;
        case IDX_REQ_HANJA2HANGUL: return hanjaToHangulPieces(data, PostInfo, capacity);
        default: return 0;
    }
    if (pairs && opt.idx_bigram) n = IDX_AddIndexBigram(PostInfo, n, capacity);
    return n;
}

int IDX_MainProc(unsigned char req, char* data, POSTINFO* PostInfo, int startWordNum, STRUCT_OPTION_IDX opt) {
    return IDX_MainProcN(req, data, PostInfo, IDX_MAX_TERMS, startWordNum, opt);
}

POSTINFO* IDX_AllocPostInfo(size_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(POSTINFO)) return nullptr;
    void* p = mmap(nullptr, count * sizeof(POSTINFO), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<POSTINFO*>(p);
}

void IDX_FreePostInfo(POSTINFO* terms, size_t count) {
    if (terms && count) munmap(terms, count * sizeof(POSTINFO));
}
