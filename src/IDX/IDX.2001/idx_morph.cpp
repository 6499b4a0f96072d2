// Morphological analysis of index values: dictionary loading and the terms
// of INDEX_BY_MA (106, also the second half of INDEX_AS_IS_MA 107) and
// INDEX_BY_MIX_MA (113).
#include "idx_morph.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "idx_hanja.h"
#include "idx_stem.h"
#include "idx_terms.h"
#include "idx_tokenizer.h"
#include "ma_dic.h"
#include "ma_result.h"
#include "ma_util.h"
#include "ma_wordmemo.h"

namespace {

constexpr uint32_t kSurfaceKind = 7777;
constexpr uint32_t kOtherWordKind = 1;
constexpr int kMaxHangulWord = 42;
constexpr size_t kMaxWordBytes = 256;

bool g_loaded = false;

// The work areas are never cleared (every use writes before it reads), so
// their pages are touched only as far as tokens reach.
UTF32* TokenBuf() {
    static const std::unique_ptr<UTF32[]> buf(new UTF32[IDX_TOKEN_MAX]);
    return buf.get();
}

// UTF-8 of len code points into out (cap bytes with the NUL).
int ToUtf8(const UTF32* cp, int len, char* out, int cap) { return IDX_UTF32toUTF8(cp, len, out, cap); }

// UTF-8 of a token (process-wide buffer, valid until the next call).
const char* Utf8(const UTF32* tok, int len, size_t* bytes) {
    constexpr size_t kBytes = size_t(IDX_TOKEN_MAX) * 4 + 1;
    static const std::unique_ptr<char[]> buf(new char[kBytes]);
    *bytes = size_t(ToUtf8(tok, len, buf.get(), int(kBytes)));
    return buf.get();
}

bool IsStop(const IDX_Request& rq, const char* w) { return rq.isStopWord && rq.isStopWord(w) == 1; }

struct Writer {
    POSTINFO* terms;
    int cap;
    int n = 0;
    bool Full() const { return n >= cap; }
    void Put(const char* s, size_t len, uint32_t psg, uint32_t word) {
        if (Full()) return;
        IDX_PutTerm(&terms[n++], s, len, psg, word);
    }
    // Put, then A-Z lowered in the written key.
    void PutLowered(const char* s, size_t len, uint32_t psg, uint32_t word) {
        if (Full()) return;
        IDX_PutTerm(&terms[n], s, len, psg, word);
        strlower(terms[n].key, terms[n].keyLen);
        ++n;
    }
};

// Index words of Hangul words, as the analyser chose them, remembered per
// word (key: its code points): text repeats its words, and analysing one
// costs far more than looking it up.
//
// Value: 1 when the word was analysed, its number of index words (those
// without characters included), then per index word with characters its
// kind (1 byte), character count (1 byte), UTF-8 length (2 bytes,
// little-endian) and UTF-8 bytes with a NUL.
WordMemo& TheMemo() {
    static WordMemo memo(1 << 15, 8 << 20);
    return memo;
}

std::string_view IndexWordsOf(const UTF32* tok, int len) {
    WordMemo& memo = TheMemo();
    std::string_view key(reinterpret_cast<const char*>(tok), sizeof(UTF32) * size_t(len));
    std::string_view value;
    if (memo.Find(key, &value)) return value;
    static std::string entry;
    entry.assign(2, '\0');
    JO_CHAR jo[kScratch];
    for (int i = 0; i < len; ++i) jo[i].j_code = ucs2_to_johab(tok[i]);
    static JO_INDEX_WORD iw;
    if (GetIndexFromOneWord(jo, len, &iw, 1) > 0) {
        entry[0] = 1;
        entry[1] = char(iw.nIndex);
        for (int e = 0; e < iw.nIndex; ++e) {
            const JO_INDEX_ITEM& it = iw.IDX[e];
            if (it.str_len == 0) continue;
            UTF32 cp[128];
            for (int i = 0; i < it.str_len; ++i) cp[i] = johab_to_ucs2(it.str[i].j_code);
            char text[128 * 4 + 1];
            int tb = ToUtf8(cp, it.str_len, text, int(sizeof text));
            const char head[4] = {char(it.loc), char(it.str_len), char(tb & 0xFF), char(tb >> 8)};
            entry.append(head, sizeof head);
            entry.append(text, size_t(tb) + 1);
        }
    }
    return memo.Add(key, entry);
}

// Whether a Hangul token of len syllables that follows a bracket, digits,
// Latin letters or another mark without a blank (아이콘)를, 100%로,
// 독(dock)의) is wholly a particle or an ending of the analyser's
// dictionaries: the rest of a word whose stem the cut took away, which is
// no index word of its own. Digits and Latin letters are a noun's, which
// takes particles, not endings: after them 기 and 대 are counters (2기, 2대).
// Help text also sets a particle off by a blank after a Latin word or a
// closing mark (NPER 은, 항목 n 은(는), (A1) 은); that too is the rest of
// the word before it, but a word as written: it keeps its surface form (and
// 이 there may be the determiner of 이 이벤트). After digits a
// blank-separated word is left to the analysis, as it may be a counter
// (90 도).
enum class Rest { kNone, kCut, kSetOff };
Rest CutParticleOrEnding(const UTF32* tok, int len) {
    constexpr int kLongestRest = 4;
    if (len > kLongestRest) return Rest::kNone;
    UTF32 before = IDX_GluedBefore(len);
    bool particle_only = false;
    if (before == 0) {
        // Only the end of a word: after a full stop or a comma the blank
        // begins a new phrase (…. 이 대화 상자).
        static constexpr std::u32string_view kClosing = U")]}\"'%\u201D\u2019";
        before = IDX_BeforeBlank(len);
        if (before == 0 || (GetCodeType(before) != CLS_LATIN && kClosing.find(char32_t(before)) == kClosing.npos))
            return Rest::kNone;
        particle_only = true;
    }
    const int cls = GetCodeType(before);
    const bool ending_too = !particle_only && cls != CLS_DIGIT && cls != CLS_LATIN;
    // The searches read the word from the character before the particle.
    HANGUL w[kLongestRest + 2] = {};
    w[0].j_code = 0x8441;  // a filler syllable: no agreement is tested here
    for (int i = 0; i < len; ++i) w[i + 1].j_code = ucs2_to_johab(tok[i]);
    JEDIC_RESULT r[kMaxJeResults];
    uint16_t n = 0;
    if (SearchJosaDic(w, uint16_t(len), 0, r, &n) == 1 ||
        (ending_too && SearchEomiDic(w, uint16_t(len), 0, r, &n) == 1))
        return particle_only ? Rest::kSetOff : Rest::kCut;
    return Rest::kNone;
}

// Terms of one analysed Hangul word: its index words numbered per candidate
// from the word's number, then (when asked) the surface form, the word's
// UTF-8 text `written` of `wbytes` bytes.
void KoreanTerms(const IDX_Request& rq, Writer& out, const UTF32* tok, int len, uint32_t& word, bool stop_test,
                 const char* written, size_t wbytes) {
    const bool surface = written != nullptr;
    const std::string_view iw = IndexWordsOf(tok, len);
    if (iw[0] == 0) return;
    const int nIndex = static_cast<unsigned char>(iw[1]);
    const uint32_t start_word = word;
    const int first_term = out.n;
    uint32_t max_used = 0, kind = 0;
    bool first = true;
    const auto* p = reinterpret_cast<const unsigned char*>(iw.data()) + 2;
    const auto* end = reinterpret_cast<const unsigned char*>(iw.data()) + iw.size();
    while (p < end && !out.Full()) {
        const uint32_t loc = p[0];
        const int chars = p[1];
        const size_t tb = size_t(p[2]) | size_t(p[3]) << 8;
        const char* text = reinterpret_cast<const char*>(p + 4);
        p += 4 + tb + 1;
        if (stop_test && chars >= 2 && nIndex == 1 && IsStop(rq, text)) continue;
        if (first) {
            kind = loc;
            first = false;
        } else if (loc != kind) {
            word = start_word;
            kind = loc;
        }
        if (word > max_used) max_used = word;
        out.Put(text, tb, loc, word++);
    }
    if (max_used != 0) word = max_used + 1;
    if (!surface) return;
    bool same = false;
    for (int t = first_term; t < out.n && !same; ++t)
        same = out.terms[t].keyLen == wbytes && memcmp(out.terms[t].key, written, wbytes) == 0;
    if (!same && !out.Full()) {
        bool none = out.n == first_term;
        out.Put(written, wbytes, kSurfaceKind, start_word);
        if (none) ++word;
    }
}

// A Hangul word of the text: a cut-off particle or ending keeps only its
// place (so that later words keep theirs), one set off by a blank only its
// surface form; any other word is analysed.
void HangulWord(const IDX_Request& rq, Writer& out, const UTF32* tok, int len, uint32_t& word, const char* w,
                size_t bytes) {
    switch (CutParticleOrEnding(tok, len)) {
        case Rest::kCut: ++word; break;
        case Rest::kSetOff: out.Put(w, bytes, kSurfaceKind, word++); break;
        case Rest::kNone: KoreanTerms(rq, out, tok, len, word, true, w, bytes); break;
    }
}

void OtherWord(Writer& out, const char* w, size_t bytes, uint32_t& word) {
    if (bytes > kMaxWordBytes) return;
    out.Put(w, bytes, kOtherWordKind, word++);
}

void LatinWord(const IDX_Request& rq, Writer& out, const char* w, size_t bytes, uint32_t& word) {
    if (bytes > kMaxWordBytes) return;
    if (rq.opt.stem != 1) {
        // Unstemmed, the word is lowered where it is written.
        out.PutLowered(w, bytes, kOtherWordKind, word++);
        return;
    }
    char buf[kMaxWordBytes + 1];
    memcpy(buf, w, bytes);
    buf[bytes] = 0;
    int len = int(bytes);
    IDX_strip_affixes(buf, &len);
    if (len <= 0) return;
    strlower(buf, size_t(len));
    out.Put(buf, size_t(len), kOtherWordKind, word++);
}

int ByMA(const IDX_Request& rq, char* value, Writer& out) {
    InitTokenizer(value, nullptr);
    UTF32* tok = TokenBuf();
    int len = 0;
    uint32_t word = uint32_t(rq.startWordNum);
    for (int type; !out.Full() && (type = GetNextWord(tok, &len, 0)) != TOK_END;) {
        if (type == CLS_JAPANESE || type == CLS_PRIVATE) continue;
        if (type != CLS_HANGUL && type != CLS_HANJA && type != CLS_CYRILLIC && type != CLS_DIGIT && type != CLS_LATIN)
            continue;
        if (len > kMaxHangulWord) continue;
        if (type == CLS_LATIN && !rq.isStopWord && rq.opt.stem != 1) {
            // An ASCII word that no stop-word test and no stemming needs as
            // text: lowered into its key from its code points, as LatinWord
            // writes it.
            POSTINFO& t = out.terms[out.n];
            if (IDX_PutAsciiTerm(&t, tok, len, true, nullptr)) {
                t.psgNum = kOtherWordKind;
                t.wordNum = word++;
                ++out.n;
                continue;
            }
        }
        size_t bytes = 0;
        const char* w = Utf8(tok, len, &bytes);
        if (IsStop(rq, w)) continue;
        switch (type) {
            case CLS_HANGUL: HangulWord(rq, out, tok, len, word, w, bytes); break;
            case CLS_HANJA:
                if (rq.opt.hj_hg == 1) {
                    Hanja2Hangul_UCS4(tok, len, tok);
                    KoreanTerms(rq, out, tok, len, word, false, nullptr, 0);
                } else {
                    OtherWord(out, w, bytes, word);
                }
                break;
            case CLS_CYRILLIC:
            case CLS_DIGIT: OtherWord(out, w, bytes, word); break;
            case CLS_LATIN: LatinWord(rq, out, w, bytes, word); break;
        }
    }
    return out.n;
}

int ByMixMA(const IDX_Request& rq, char* value, Writer& out) {
    InitTokenizer(value, nullptr);
    UTF32* tok = TokenBuf();
    int len = 0;
    uint32_t word = uint32_t(rq.startWordNum);
    for (int type; !out.Full() && (type = GetNextToken(tok, &len, 0)) != TOK_END;) {
        if (type == TOK_SEPARATOR) {
            ++word;
            continue;
        }
        if (type == CLS_HANJA || type == CLS_JAPANESE || type == CLS_PRIVATE) {
            for (int i = 0; i < len && !out.Full(); ++i) {
                char ch[8];
                int b = IDX_PutUTF8(tok[i], ch);
                uint32_t char_word = word++;
                out.Put(ch, size_t(b), 0, char_word);
                if (type != CLS_JAPANESE)
                    out.n += MixedHanjaProc(tok[i], char_word, out.terms + out.n, out.cap - out.n, 1, rq.opt.hanja);
            }
            continue;
        }
        if (type != CLS_HANGUL && type != CLS_CYRILLIC && type != CLS_DIGIT && type != CLS_LATIN) continue;
        size_t bytes = 0;
        const char* w = Utf8(tok, len, &bytes);
        if (type == CLS_HANGUL) {
            if (len > kMaxHangulWord || IsStop(rq, w)) continue;
            int prev = IDX_PrevToken(-1), before = IDX_PrevToken(-2), third = IDX_PrevToken(-3);
            if (prev == TOK_SEPARATOR && before == CLS_HANGUL && (third == TOK_SEPARATOR || third == -1) && word > 0)
                --word;
            HangulWord(rq, out, tok, len, word, w, bytes);
            continue;
        }
        if (bytes > kMaxWordBytes || IsStop(rq, w)) continue;
        if (type == CLS_LATIN)
            LatinWord(rq, out, w, bytes, word);
        else
            OtherWord(out, w, bytes, word);
    }
    return out.n;
}

}  // namespace

int IDX_MorphInit(const char* root) {
    if (g_loaded) {
        ClearDic();
        g_loaded = false;
    }
    std::string dir = root ? root : "";
    if (dir.empty() || dir.back() != '/') dir += '/';
    dir += "lib/q_dic";
    InitDicHeader();
    if (!LoadDictionary(dir.c_str())) {
        UTIL_Diagnose(DiagStream::Out, "[ERROR] IDX was not initialized: the dictionaries in %s cannot be loaded\n",
                      dir.c_str());
        return -5300;
    }
    g_loaded = true;
    TheMemo().Prepare();
    return 0;
}

void IDX_MorphClose() {
    if (!g_loaded) return;
    TheMemo().Release();
    ClearDic();
    g_loaded = false;
}

int IDX_MorphTerms(const IDX_Request& rq, char* value, POSTINFO* terms, int capacity) {
    if (!g_loaded || capacity <= 0 || !value) return 0;
    Writer out{terms, capacity};
    return rq.req == IDX_REQ_BY_MIX_MA ? ByMixMA(rq, value, out) : ByMA(rq, value, out);
}
