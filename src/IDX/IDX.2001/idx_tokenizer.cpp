// Tokenizer and character classes (see idx_tokenizer.h).
#include "idx_tokenizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

const BLOCKNAMES_T BlockName[90] = {{0, "Alphabetic Presentation Forms"},
                                    {1, "Arabic"},
                                    {2, "Armenian"},
                                    {3, "Arrows"},
                                    {4, "Block Elements"},
                                    {5, "Spaces"},
                                    {6, "Byzantine Musical Symbols"},
                                    {7, "Bengali"},
                                    {8, "Bopomofo"},
                                    {9, "Braile Patterns"},
                                    {10, "Box Drawing"},
                                    {11, "Canadian Syllabics"},
                                    {12, "CJK Compatibility Ideographs"},
                                    {13, "CJK Compatibility"},
                                    {14, "Combining Diactrical Marks"},
                                    {15, "Cherokee"},
                                    {16, "Combining Half Marks"},
                                    {17, "CJK Ideographs"},
                                    {18, "Combining Marks for Symbols"},
                                    {19, "Coptic"},
                                    {20, "Control Pictures"},
                                    {21, "CJK Symbols and Punctuation"},
                                    {22, "Control Characters"},
                                    {23, "Currency Symbols"},
                                    {24, "Cyrillic(Russian)"},
                                    {25, "Dingbats"},
                                    {26, "Devanagari"},
                                    {27, "Digits"},
                                    {28, "Deseret"},
                                    {29, "Enclosed Alphanumberics"},
                                    {30, "Enclosed CJK Letters and Months"},
                                    {31, "Ethiopic"},
                                    {32, "Georgian"},
                                    {33, "Geometric Shapes"},
                                    {34, "General Punctuations"},
                                    {35, "Greek"},
                                    {36, "Gothic"},
                                    {37, "Gujarati"},
                                    {38, "Gurmukhi"},
                                    {39, "Hangul"},
                                    {40, "Hebrew"},
                                    {41, "Halfwidth and Fullwidth Forms"},
                                    {42, "High Surrogates"},
                                    {43, "High Special-purpose Surrogates"},
                                    {44, "Ideographic Description Characters"},
                                    {45, "Ill-formed or Ill-encoded"},
                                    {46, "IPA Extensions"},
                                    {47, "Japanese Hiragana"},
                                    {48, "Japanese Katakana"},
                                    {49, "Japanese"},
                                    {50, "Kannada"},
                                    {51, "Kanbun"},
                                    {52, "Khmer"},
                                    {53, "Kaxi Radicals"},
                                    {54, "Lao"},
                                    {55, "Latin"},
                                    {56, "Letterlike Symbols"},
                                    {57, "Low Surrogates"},
                                    {58, "Malayalam"},
                                    {59, "Mathematical Alphanumeric Symbols"},
                                    {60, "Mongolian"},
                                    {61, "Mathmematical Operators"},
                                    {62, "Miscellanous Symbols"},
                                    {63, "Miscellanous Technical"},
                                    {64, "Musical Symbols"},
                                    {65, "Myanmar"},
                                    {66, "Number Forms"},
                                    {67, "Optical Character Recognition"},
                                    {68, "Ogham"},
                                    {69, "Old Italic"},
                                    {70, "Oriya"},
                                    {71, "Private Use"},
                                    {72, "Reserved"},
                                    {73, "Arabic Presentation Forms"},
                                    {74, "Runic"},
                                    {75, "Small Form Variants"},
                                    {76, "Sinhala"},
                                    {77, "Spacing Modifier Letters"},
                                    {78, "Superscripts and Subscripts"},
                                    {79, "Special Characters"},
                                    {80, "Surrogates"},
                                    {81, "Symbols"},
                                    {82, "Syriac"},
                                    {83, "Tags"},
                                    {84, "Tamil"},
                                    {85, "Telugu"},
                                    {86, "Thai"},
                                    {87, "Thaana"},
                                    {88, "Tibetan"},
                                    {89, "Yi Syllables"}};

namespace {

struct Range {
    UTF32 lo, hi;
    int block;
};

// Blocks above U+00FF, ascending; a code point in no range is 72.
const Range kRanges[] = {
    {0x0100, 0x024F, 55},    {0x0250, 0x02AF, 46},   {0x02B0, 0x02FF, 77},   {0x0300, 0x036F, 14},
    {0x0370, 0x03FF, 35},    {0x0400, 0x04FF, 24},   {0x0530, 0x058F, 2},    {0x0590, 0x05FF, 40},
    {0x0600, 0x06FF, 1},     {0x0700, 0x074F, 82},   {0x0780, 0x07BF, 87},   {0x0900, 0x097F, 26},
    {0x0980, 0x09FF, 7},     {0x0A00, 0x0A7F, 38},   {0x0A80, 0x0AFF, 37},   {0x0B00, 0x0B7F, 70},
    {0x0B80, 0x0BFF, 84},    {0x0C00, 0x0C7F, 85},   {0x0C80, 0x0CFF, 50},   {0x0D00, 0x0D7F, 58},
    {0x0D80, 0x0DFF, 76},    {0x0E00, 0x0E7F, 86},   {0x0E80, 0x0EFF, 54},   {0x0F00, 0x0FFF, 88},
    {0x1000, 0x109F, 65},    {0x10A0, 0x10FF, 32},   {0x1200, 0x137F, 31},   {0x13A0, 0x13FF, 15},
    {0x1400, 0x167F, 11},    {0x1680, 0x169F, 68},   {0x16A0, 0x16FF, 74},   {0x1780, 0x17FF, 52},
    {0x1800, 0x18AF, 60},    {0x1E00, 0x1EFF, 55},   {0x1F00, 0x1FFF, 35},   {0x2000, 0x206F, 34},
    {0x2070, 0x209F, 78},    {0x20A0, 0x20CF, 23},   {0x20D0, 0x20FF, 18},   {0x2100, 0x214F, 56},
    {0x2150, 0x218F, 66},    {0x2190, 0x21FF, 3},    {0x2200, 0x22FF, 61},   {0x2300, 0x23FF, 63},
    {0x2400, 0x243F, 20},    {0x2440, 0x245F, 67},   {0x2460, 0x24FF, 29},   {0x2500, 0x257F, 10},
    {0x2580, 0x259F, 4},     {0x25A0, 0x25FF, 33},   {0x2600, 0x26FF, 62},   {0x2700, 0x27BF, 25},
    {0x2800, 0x28FF, 9},     {0x2E80, 0x2FDF, 17},   {0x2FF0, 0x2FFF, 44},   {0x3000, 0x303F, 21},
    {0x3040, 0x309F, 47},    {0x30A0, 0x30FF, 48},   {0x3100, 0x312F, 8},    {0x3190, 0x319F, 51},
    {0x31A0, 0x31BF, 8},     {0x3200, 0x32FF, 30},   {0x3300, 0x33FF, 13},   {0x3400, 0x4DB5, 17},
    {0x4E00, 0x9FFF, 17},    {0xA000, 0xA4CF, 89},   {0xAC00, 0xD7A3, 39},   {0xD800, 0xDB7F, 42},
    {0xDB80, 0xDBFF, 43},    {0xDC00, 0xDFFF, 57},   {0xE000, 0xF8FF, 71},   {0xF900, 0xFAFF, 12},
    {0xFB00, 0xFB4F, 0},     {0xFB50, 0xFDFF, 73},   {0xFE20, 0xFE2F, 16},   {0xFE30, 0xFE4F, 13},
    {0xFE50, 0xFE6F, 75},    {0xFE70, 0xFEFE, 73},   {0xFEFF, 0xFEFF, 22},   {0xFF00, 0xFFEF, 41},
    {0xFFF0, 0xFFFD, 22},    {0x10300, 0x1032F, 69}, {0x10330, 0x1034F, 36}, {0x10400, 0x1044F, 28},
    {0x1D000, 0x1D0FF, 6},   {0x1D100, 0x1D1FF, 64}, {0x1D400, 0x1D7FF, 59}, {0x20000, 0x2A6D6, 17},
    {0x2A700, 0x2AB0E, 17},  {0x2F800, 0x2FA1F, 12}, {0xE0000, 0xE007F, 83}, {0xF0000, 0xFFFFD, 71},
    {0x100000, 0x10FFFD, 71}};

struct Latin1Table {
    unsigned char t[256];
    Latin1Table() {
        for (int c = 0; c < 256; ++c) {
            int b;
            if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
                b = 22;
            else if (c == 0x20 || c == 0xA0)
                b = 5;
            else if (c >= '0' && c <= '9')
                b = 27;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                b = 55;
            else if (c >= 0xC0 && c != 0xD7 && c != 0xF7)
                b = 55;
            else
                b = 79;
            t[c] = static_cast<unsigned char>(b);
        }
        t[0x0A] = 5;
        t[0x0D] = 5;
    }
};
const Latin1Table kLatin1;

// Class after collapsing, by block number.
struct Collapse {
    unsigned char to[90];
    Collapse() {
        for (int i = 0; i < 90; ++i) to[i] = static_cast<unsigned char>(i);
        for (int s : {0,  3,  4,  8,  9,  10, 13, 14, 16, 18, 20, 21, 23, 25, 29, 30, 33,
                      34, 41, 44, 46, 51, 56, 59, 61, 62, 63, 66, 67, 73, 75, 77, 78, 83})
            to[s] = 81;
        to[12] = to[53] = 17;
        for (int s : {42, 43, 57, 72, 80}) to[s] = 45;
        to[47] = to[48] = 49;
    }
};
const Collapse kCollapse;

// Tokenizer state: one value at a time.
std::vector<UTF32> g_val;  // grown to the longest value so far, at most IDX_VALUE_MAX
int g_len = 0;
UTF32 g_dels[IDX_DELS_MAX];
int g_dlen = 0;
int g_pos = 0;
int g_hist[5];
int g_histIdx = -1;  // newest entry, -1 none
int g_histNum = 0;

void record(int type) {
    // A compare, not a signed modulo: this runs once per token.
    g_histIdx = g_histIdx == 4 ? 0 : g_histIdx + 1;
    g_hist[g_histIdx] = type;
    if (g_histNum < 5) ++g_histNum;
}

bool isDelimiter(UTF32 c) {
    for (int i = 0; i < g_dlen; ++i)
        if (g_dels[i] == c) return true;
    return false;
}

// Whether a class begins a word, by class: one load where the scan
// passes over every separator.
struct WordClasses {
    bool is[128] = {};
    WordClasses() {
        for (int c : {CLS_HANJA, CLS_CYRILLIC, CLS_DIGIT, CLS_HANGUL, CLS_JAPANESE, CLS_LATIN, CLS_PRIVATE}) is[c] = true;
    }
};
const WordClasses kWordClasses;

inline bool isWordClass(int cls) { return kWordClasses.is[cls]; }

// The class that joins a run of class `first` besides its own: with opt 1
// digits and Latin letters belong to one run.
int joined(int first, int opt) {
    if (opt == 1 && first == CLS_DIGIT) return CLS_LATIN;
    if (opt == 1 && first == CLS_LATIN) return CLS_DIGIT;
    return first;
}

}  // namespace

int getCodeType(UTF32 c) {
    if (c <= 0xFF) return kLatin1.t[c];
    if (c > 0x10FFFF) return 45;
    int lo = 0, hi = static_cast<int>(sizeof kRanges / sizeof kRanges[0]) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (c < kRanges[mid].lo)
            hi = mid - 1;
        else if (c > kRanges[mid].hi)
            lo = mid + 1;
        else
            return kRanges[mid].block;
    }
    return 72;
}

namespace {

// Collapsed classes of the Basic Multilingual Plane, so that the tokenizer
// classifies a code point with one load. Filled range by range, as
// getCodeType reads its tables: this runs at the start of every program
// that links the tokenizer, and a search per code point cost it a
// millisecond.
struct BmpClasses {
    unsigned char t[0x10000];
    BmpClasses() {
        for (UTF32 c = 0; c <= 0xFF; ++c) t[c] = kCollapse.to[kLatin1.t[c]];
        std::fill(t + 0x100, t + 0x10000, kCollapse.to[72]);
        for (const Range& r : kRanges) {
            if (r.lo >= 0x10000) break;
            const UTF32 hi = r.hi < 0x10000 ? r.hi : 0xFFFF;
            std::fill(t + r.lo, t + hi + 1, kCollapse.to[r.block]);
        }
    }
};
const BmpClasses kBmp;

// The tokenizer's own copy of GetCodeType, inlined into its scans.
inline int classOf(UTF32 c) { return c < 0x10000 ? kBmp.t[c] : kCollapse.to[getCodeType(c)]; }

}  // namespace

int GetCodeType(UTF32 c) { return classOf(c); }

bool is_TPX_SpecialChar(UTF32 c) {
    switch (c) {
        case 0x28:
        case 0x29:
        case 0x2B:
        case 0x2C:
        case 0x2F:
        case 0x3F:
        case 0x5B:
        case 0x5D:
        case 0x7B:
        case 0x7D:
        case 0xB7:
        case 0x25BC:
        case 0x25C6:
        case 0x25CB:
        case 0x2605:
        case 0x3002:
        case 0x3008:
        case 0x3009: return true;
        default: return false;
    }
}

void InitTokenizer(const char* value, const char* dels) {
    g_len = 0;
    g_pos = 0;
    g_histIdx = -1;
    g_histNum = 0;
    if (value) {
        // A code point takes at least one byte, so the value's length bounds
        // its code points: the buffer grows to what the values need (at most
        // IDX_VALUE_MAX) instead of being filled to its full size at the
        // first short query word of a process.
        const size_t bytes = std::strlen(value);
        const size_t room = std::min(bytes, static_cast<size_t>(IDX_VALUE_MAX));
        if (g_val.size() < room) g_val.resize(room);
        const UTF8* s = reinterpret_cast<const UTF8*>(value);
        UTF32* d = g_val.data();
        ConvertUTF8toUTF32(&s, s + bytes, &d, d + room, strictConversion, &g_len);
    }
    g_dlen = 0;
    if (dels && *dels) g_dlen = IDX_UTF8toUTF32(dels, g_dels, IDX_DELS_MAX);
}

namespace {

// The tokenizer's step. With kSkipSeparators a run of separators is
// recorded in the history as a token of its own, as GetNextToken returns
// it, and the scan goes on to the token after it.
template <bool kSkipSeparators, int opt>
inline int nextToken(UTF32* tok, int* len) {
    // Locals: stores through tok could otherwise alias the position.
    const UTF32* v = g_val.data();
    const int end = g_len;
    const int room = static_cast<int>(g_val.size());
    int pos = g_pos;
    int type = TOK_END;
    if (g_dlen > 0) {
        while (pos < end && isDelimiter(v[pos])) ++pos;
        if (pos < end) {
            int n = 0;
            // A token longer than the caller's buffer keeps its first
            // IDX_TOKEN_MAX code points; the rest up to the delimiter is dropped.
            while (pos < end && !isDelimiter(v[pos])) {
                if (n < IDX_TOKEN_MAX) tok[n++] = v[pos];
                ++pos;
            }
            *len = n;
            type = TOK_DELIMITED;
        }
    } else {
        for (;;) {
            int seps = 0;
            int cls = 0;
            while (pos < end) {
                cls = classOf(v[pos]);
                if (isWordClass(cls)) break;
                if (opt == 2 && is_TPX_SpecialChar(v[pos])) {
                    cls = TOK_SPECIAL;
                    break;
                }
                ++seps;
                ++pos;
            }
            // Separators that run to the end are no token.
            if (pos >= end) break;
            if (seps > 0) {
                if (kSkipSeparators) {
                    record(TOK_SEPARATOR);
                } else {
                    type = TOK_SEPARATOR;
                    break;
                }
            }
            if (cls == TOK_SPECIAL) {
                tok[0] = v[pos++];
                *len = 1;
                type = TOK_SPECIAL;
                break;
            }
            const int first = cls;
            const int other = joined(first, opt);
            const int limit = (first == CLS_DIGIT || first == CLS_LATIN) ? 257 : IDX_TOKEN_MAX;
            // The run is measured first and copied whole.
            int runEnd = pos;
            while (runEnd < end) {
                const int c = classOf(v[runEnd]);
                if (c != first && c != other) break;
                ++runEnd;
            }
            if (runEnd - pos <= limit) {
                // A short run (most words) is copied as eight code points in
                // two moves where the value holds eight from its start; the
                // caller reads only the first *len.
                if (runEnd - pos <= 8 && pos + 8 <= room)
                    std::memcpy(tok, v + pos, 8 * sizeof(UTF32));
                else
                    std::memcpy(tok, v + pos, static_cast<size_t>(runEnd - pos) * sizeof(UTF32));
                *len = runEnd - pos;
                pos = runEnd;
                type = first;
                break;
            }
            // Drop the run: from its code point past the limit on, the code
            // points of its first class are skipped, and the scan goes on.
            pos += limit;
            while (pos < end && classOf(v[pos]) == first) ++pos;
        }
    }
    g_pos = pos;
    if (type != TOK_END) record(type);
    return type;
}

// The option is a constant of each scan: no test of it per code point.
template <bool kSkipSeparators>
int nextTokenOf(UTF32* tok, int* len, int opt) {
    switch (opt) {
        case 1: return nextToken<kSkipSeparators, 1>(tok, len);
        case 2: return nextToken<kSkipSeparators, 2>(tok, len);
        default: return nextToken<kSkipSeparators, 0>(tok, len);  // any other: plain
    }
}

}  // namespace

int GetNextToken(UTF32* tok, int* len, int opt) { return nextTokenOf<false>(tok, len, opt); }

int GetNextWord(UTF32* tok, int* len, int opt) { return nextTokenOf<true>(tok, len, opt); }

int GetNextTokenChar(UTF32* tok) {
    if (g_pos >= g_len) return TOK_END;
    *tok = g_val[g_pos++];
    return GetCodeType(*tok);
}

namespace {
bool IsWhite(UTF32 c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace

UTF32 IDX_GluedBefore(int len) {
    const int before = g_pos - len - 1;
    if (before < 0 || before >= g_len) return 0;
    const UTF32 c = g_val[size_t(before)];
    return IsWhite(c) ? 0 : c;
}

UTF32 IDX_BeforeBlank(int len) {
    int before = g_pos - len - 1;
    if (before < 0 || before >= g_len || !IsWhite(g_val[size_t(before)])) return 0;
    while (before >= 0 && IsWhite(g_val[size_t(before)])) --before;
    return before < 0 ? 0 : g_val[size_t(before)];
}

int IDX_PrevToken(int k) {
    if (k > 0 || k < -4 || -k >= g_histNum) return -1;
    return g_hist[(g_histIdx + k + 5) % 5];
}

UTF32 johab_to_ucs2(uint16_t code) {
    unsigned ini = ((code >> 10) & 0x1F) - 2;
    unsigned m = (code >> 5) & 0x1F, med;
    if (m >= 3 && m <= 7)
        med = m - 3;
    else if (m >= 10 && m <= 15)
        med = m - 5;
    else if (m >= 18 && m <= 23)
        med = m - 7;
    else
        med = m - 9;
    unsigned f = code & 0x1F;
    unsigned fin = f <= 17 ? f - 1 : f - 2;
    return 0xAC00 + 588 * ini + 28 * med + fin;
}
