// Term extraction by index type (see idx_extract.h).
#include "idx_extract.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "idx_hanja.h"
#include "idx_terms.h"
#include "idx_tokenizer.h"

namespace {

constexpr size_t kWholeMax = 255;  // whole-value, numeric and range terms

// Work areas, made once and reused; never cleared (every use writes before
// it reads), so their pages are touched only as far as tokens reach.
UTF32* tokenBuf() {
    static const std::unique_ptr<UTF32[]> b(new UTF32[IDX_TOKEN_MAX]);
    return b.get();
}
// UTF-8 text of n code points (n <= IDX_TOKEN_MAX), NUL-terminated, in a
// reused buffer; *len receives its byte length.
char* toUTF8(const UTF32* cps, int n, size_t* len) {
    // Four bytes is the longest UTF-8 sequence, so a full token and its NUL fit. The next call
    // overwrites the returned text, so a caller finishes with one token before converting another.
    constexpr size_t kBytes = static_cast<size_t>(IDX_TOKEN_MAX) * 4 + 1;
    static const std::unique_ptr<char[]> b(new char[kBytes]);
    *len = static_cast<size_t>(IDX_UTF32toUTF8(cps, n, b.get(), static_cast<int>(kBytes)));
    return b.get();
}

// Without a stop-word callback nothing is a stop word, and words over 255 bytes are kept without
// asking it.
bool isStop(const IDX_Request& rq, const char* w, size_t len) {
    return rq.isStopWord && len <= 255 && rq.isStopWord(w);
}

// Stop-word test of a whole token without converting tokens that are too
// long to be stop words.
bool tokenIsStop(const IDX_Request& rq, const UTF32* tok, int n) {
    // An encoded code point takes at least one byte, so more than 255 of them already exceed the
    // limit in isStop.
    if (!rq.isStopWord || n > 255) return false;
    size_t len;
    const char* w = toUTF8(tok, n, &len);
    return isStop(rq, w, len);
}

// Just the value 1 converts whole texts; IDX_IndexByMixChar passes hj_hg on as it is, and
// MixedHanjaProc takes any nonzero value as on.
bool hjhg(const IDX_Request& rq) { return rq.opt.hj_hg == 1; }

bool removesBytes(const IDX_Request& rq) { return rq.opt.dCode != nullptr && rq.opt.dCode[0] != '\0'; }

// Tokens of at most this many code points fit a key field whole as UTF-8.
constexpr int kDirectMax = (IDX_KEY_SIZE - 1) / 4;

void putChar(POSTINFO* t, UTF32 c, uint32_t psg, uint32_t wordNum, bool lower) {
    char u[5];
    int n = IDX_PutUTF8(c, u);
    IDX_PutTerm(t, u, n, psg, wordNum);
    if (lower) strlower(t->key, t->keyLen);
}

}  // namespace

// Ranges count code points, not bytes, and those that do not fit are skipped, so fewer terms than
// off_num may come back. With 6 code points, start 2 and length 4 gives a term (2 + 4 = 6), start
// 3 and length 4 none.
int RangeIndex(const char* value, POSTINFO* terms, int cap, const IDX_Request& rq) {
    static std::vector<UTF32> cps;
    size_t bytes = std::strlen(value);
    // A value never has more code points than bytes, so the byte length, capped at IDX_VALUE_MAX,
    // is room enough for the converted text.
    size_t room = bytes < static_cast<size_t>(IDX_VALUE_MAX) ? bytes : IDX_VALUE_MAX;
    if (cps.size() < room + 1) cps.resize(room + 1);
    int len = IDX_UTF8toUTF32(value, cps.data(), static_cast<int>(room));
    int n = 0;
    for (int r = 0; r < rq.opt.off_num && r < 10 && n < cap; ++r) {
        int start = rq.opt.idx_offset[r].start, cnt = rq.opt.idx_offset[r].len;
        // A range ending on the last code point is indexed too.
        if (cnt == 0 || start + cnt > len) continue;
        char u8[1025];
        int b = IDX_UTF32toUTF8(cps.data() + start, cnt, u8, sizeof u8);
        if (b == 0) continue;
        IDX_PutTerm(&terms[n], u8, b, 0, 0, kWholeMax);
        strlower(terms[n].key, terms[n].keyLen);
        ++n;
    }
    return n;
}

// Trims the caller's value in place and removes the dCode bytes first, so ranges count from what
// is left. Once ranges are set, they replace the whole-value term even when none of them fits.
int IDX_IndexAsIs(char* value, POSTINFO* terms, int cap, const IDX_Request& rq) {
    if (cap <= 0) return 0;
    IDX_FilterSecVal(value);
    size_t len = IDX_RemoveBytes(value, std::strlen(value), rq.opt.dCode);
    if (rq.opt.off_num > 0) return RangeIndex(value, terms, cap, rq);
    if (len == 0) return 0;
    // The term is converted, the value stays as trimmed (107 analyses it).
    IDX_PutTerm(&terms[0], value, len, 0, 0, kWholeMax);
    // The conversion swaps three-byte characters for three-byte ones, so keyLen stays right.
    if (hjhg(rq)) IDX_Hanja2HangulInPlace(terms[0].key, terms[0].keyLen);
    strlower(terms[0].key, terms[0].keyLen);
    return 1;
}

// The value is not parsed as a number: it becomes one text term, and the request's options have no
// effect.
int IDX_IndexAsNumeric(char* value, POSTINFO* terms, int cap, const IDX_Request& /*rq*/) {
    if (cap <= 0) return 0;
    IDX_FilterSecVal(value);
    size_t len = std::strlen(value);
    if (len == 0) return 0;
    IDX_PutTerm(&terms[0], value, len, 0, 0, kWholeMax);
    strlower(terms[0].key, terms[0].keyLen);
    return 1;
}

// Gives every character of an accepted token its own term and word number. A separator uses up a
// number too, so characters on its two sides are not neighbours: tokens "ab", separator, "c" from
// start number 1 give a=1, b=2, c=4. The Hanja conversion works on a copy and leaves the caller's
// value alone.
int IDX_IndexByChar(char* value, POSTINFO* terms, int cap, const IDX_Request& rq) {
    static std::string conv;
    const char* v = value;
    if (hjhg(rq)) {
        conv.assign(value);
        IDX_Hanja2HangulInPlace(&conv[0], conv.size());
        v = conv.c_str();
    }
    InitTokenizer(v, nullptr);
    UTF32* tok = tokenBuf();
    int len = 0, n = 0;
    uint32_t word = rq.startWordNum;
    for (int type; n < cap && (type = GetNextToken(tok, &len, 0)) != TOK_END;) {
        if (type == TOK_SEPARATOR) {
            ++word;
            continue;
        }
        if (type != CLS_HANJA && type != CLS_CYRILLIC && type != CLS_DIGIT && type != CLS_HANGUL && type != CLS_LATIN)
            continue;
        // A stop word is dropped whole and uses no word numbers, so its neighbours close up unless
        // a separator lies between.
        if (tokenIsStop(rq, tok, len)) continue;
        for (int i = 0; i < len && n < cap; ++i) putChar(&terms[n++], tok[i], 0, word++, type == CLS_LATIN);
    }
    return n;
}

// Writes one term per word by one of three routes: plain ASCII, straight into the key field, or
// through the shared buffer for long words. psgNum carries the token type, which
// IDX_AddIndexBigram compares before it joins two words. Skipped tokens use no word number.
int IDX_IndexByToken(char* value, POSTINFO* terms, int cap, const IDX_Request& rq) {
    InitTokenizer(value, rq.opt.dels);
    UTF32* tok = tokenBuf();
    int len = 0, n = 0;
    uint32_t word = rq.startWordNum;
    for (int type; n < cap && (type = GetNextWord(tok, &len, 1)) != TOK_END;) {
        if (len > 128) continue;
        bool lower = true, stopTest = true;
        // A Hanja token is not lowercased, and it is tested as a stop word only when it is not
        // about to be converted to Hangul.
        if (type == CLS_HANJA) {
            lower = false;
            stopTest = !hjhg(rq);
        } else if (type != CLS_CYRILLIC && type != CLS_DIGIT && type != CLS_HANGUL && type != CLS_JAPANESE &&
                   type != CLS_LATIN && type != CLS_PRIVATE && type != TOK_DELIMITED) {
            continue;
        }
        // Source and destination may be the same buffer here. The type stays that of the token
        // before conversion, so psgNum still says Hanja.
        if (hjhg(rq)) Hanja2Hangul_UCS4(tok, len, tok);
        // The ASCII shortcut does not call IDX_RemoveBytes, so it is taken only when there are no
        // bytes to remove.
        if (!removesBytes(rq)) {
            char text[kAsciiTermMax + 1];
            if (IDX_PutAsciiTerm(&terms[n], tok, len, lower, text)) {
                // The slot is already written at this point; leaving n as it is lets the next
                // token overwrite it.
                if (stopTest && isStop(rq, text, static_cast<size_t>(len))) continue;
                terms[n].psgNum = static_cast<uint32_t>(type);
                terms[n].wordNum = word++;
                ++n;
                continue;
            }
        }
        if (len <= kDirectMax) {
            // The whole text fits the key field with its NUL: written there
            // at once, the record the steps below give.
            POSTINFO& t = terms[n];
            const size_t wlen = static_cast<size_t>(IDX_UTF32toUTF8(tok, len, t.key, IDX_KEY_SIZE));
            // The test comes before byte removal and lowercasing, so the callback sees the word as
            // it was tokenized.
            if (stopTest && isStop(rq, t.key, wlen)) continue;
            t.keyLen = static_cast<uint32_t>(IDX_RemoveBytes(t.key, wlen, rq.opt.dCode));
            t.psgNum = static_cast<uint32_t>(type);
            t.wordNum = word++;
            if (lower) strlower(t.key, t.keyLen);
            ++n;
            continue;
        }
        size_t wlen;
        char* w = toUTF8(tok, len, &wlen);
        if (stopTest && isStop(rq, w, wlen)) continue;
        size_t b = IDX_RemoveBytes(w, wlen, rq.opt.dCode);
        IDX_PutTerm(&terms[n], w, b, static_cast<uint32_t>(type), word++);
        if (lower) strlower(terms[n].key, terms[n].keyLen);
        ++n;
    }
    return n;
}

// Writes a term per character, followed by the readings and variants of a Hanja character under
// the same word number, so either form is found at one position. Latin runs stay whole words,
// except in highlight mode, which numbers every character from 0 and ignores startWordNum.
int IDX_IndexByMixChar(char* value, POSTINFO* terms, int cap, const IDX_Request& rq) {
    InitTokenizer(value, nullptr);
    int n = 0;
    const int flag = rq.opt.hj_hg, option = rq.opt.hanja;
    if (rq.opt.highlight) {
        uint32_t word = 0;
        UTF32 c;
        for (int cls; n < cap && (cls = GetNextTokenChar(&c)) != TOK_END;) {
            uint32_t w = word++;
            putChar(&terms[n], c, 0, w, false);
            terms[n++].c_type = static_cast<uint16_t>(cls);
            // n already points past the character's own term; when that filled the last slot the
            // room is 0 and nothing is added.
            if (cls == CLS_HANJA || cls == CLS_PRIVATE) n += MixedHanjaProc(c, w, terms + n, cap - n, flag, option);
        }
        return n;
    }
    UTF32* tok = tokenBuf();
    int len = 0;
    uint32_t word = rq.startWordNum;
    for (int type; n < cap && (type = GetNextToken(tok, &len, 2)) != TOK_END;) {
        if (type == TOK_SEPARATOR) {
            ++word;
        } else if (type == CLS_LATIN) {
            size_t wlen;
            const char* w = toUTF8(tok, len, &wlen);
            if (wlen > 256) continue;
            IDX_PutTerm(&terms[n], w, wlen, 0, word++);
            strlower(terms[n].key, terms[n].keyLen);
            ++n;
        } else if (type == CLS_HANJA || type == CLS_CYRILLIC || type == CLS_DIGIT || type == CLS_HANGUL ||
                   type == CLS_JAPANESE || type == CLS_PRIVATE || type == TOK_SPECIAL) {
            for (int i = 0; i < len && n < cap; ++i) {
                uint32_t w = word++;
                putChar(&terms[n++], tok[i], 0, w, false);
                // The class is taken again per character, because the token's type does not settle
                // which of its characters need readings.
                int cls = GetCodeType(tok[i]);
                if (cls == CLS_HANJA || cls == CLS_PRIVATE)
                    n += MixedHanjaProc(tok[i], w, terms + n, cap - n, flag, option);
            }
        }
    }
    return n;
}

namespace {

// Slides a window over the ASCII letters, lowercased; other bytes are passed over without breaking
// it. Width 5 over "MK-TAYI" gives mktay with word number 1 and ktayi with 2. Fewer letters than
// the width give no term. The width must not exceed the 16 bytes of win.
int windows(const char* value, POSTINFO* terms, int cap, size_t width, uint32_t psg) {
    char win[16];
    size_t have = 0;
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p && n < cap; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') continue;
        if (have == width) {
            std::memmove(win, win + 1, width - 1);
            --have;
        }
        win[have++] = static_cast<char>(c);
        if (have == width) {
            IDX_PutTerm(&terms[n], win, width, psg, static_cast<uint32_t>(n + 1));
            ++n;
        }
    }
    return n;
}

}  // namespace

int IDX_IndexDNA(char* value, POSTINFO* terms, int cap, const IDX_Request&) {
    return windows(value, terms, cap, 11, 0);
}

int IDX_IndexProtein(char* value, POSTINFO* terms, int cap, const IDX_Request&) {
    return windows(value, terms, cap, 5, 1);
}

// Pairs each term with earlier ones whose word number is one lower. Terms must come in rising word
// order; several may share a number, as a Hanja character and its readings do, so the open
// left-hand terms are kept in a list. Pairs go behind the first n terms and are not paired again.
int IDX_AddIndexBigram(POSTINFO* terms, int n, int cap) {
    if (n <= 1) return n;
    int list[128];
    int listNum = 0;
    list[listNum++] = 0;
    int total = n;
    for (int i = 1; i < n; ++i) {
        const POSTINFO& ti = terms[i];
        for (int k = 0; k < listNum; ++k) {
            if (total >= cap) return total;
            const POSTINFO& tp = terms[list[k]];
            // Characters carry 0 and Hanja readings 1000, so a reading may also pair with a
            // neighbouring plain character.
            bool kinds = tp.psgNum == ti.psgNum || (tp.psgNum == 0 && ti.psgNum == 1000) ||
                         (tp.psgNum == 1000 && ti.psgNum == 0);
            if (!kinds || ti.wordNum != tp.wordNum + 1) continue;
            // The joined text is cut at a character boundary to fit the key.
            char joined[2 * IDX_KEY_SIZE + 1];
            std::memcpy(joined, tp.key, tp.keyLen);
            joined[tp.keyLen] = '^';
            std::memcpy(joined + tp.keyLen + 1, ti.key, ti.keyLen);
            // The complemented psgNum sets pairs apart from single terms: two words of type 0 give
            // 0xFFFFFFFF. The pair takes the left word's position.
            IDX_PutTerm(&terms[total], joined, tp.keyLen + 1 + ti.keyLen, ~ti.psgNum, tp.wordNum);
            ++total;
        }
        // Drops left-hand terms that can pair no more: word 3 stays while word 4 is read, since
        // more terms may share 4, and goes at word 5. The last entry fills the gap, so k stays put
        // to examine it.
        for (int k = 0; k < listNum;) {
            const POSTINFO& tp = terms[list[k]];
            if (tp.psgNum == ti.psgNum && tp.wordNum + 1 < ti.wordNum)
                list[k] = list[--listNum];
            else
                ++k;
        }
        // With 128 terms open, a further one is not kept as a left-hand word, though it has been
        // tried as a right-hand one.
        if (listNum < 128) list[listNum++] = i;
    }
    return total;
}
