// Hanja readings, variants and the initial-sound rule (see idx_hanja.h).
#include "idx_hanja.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "idx_terms.h"

namespace {

// Readings table: row (code - Table_InitVal), NUL-terminated text.
std::vector<char> Hj2Hg_Table;  // HANJA_TABLE_ROWS * 50 bytes once loaded
// Code point of row 0, taken from the first line of the readings file.
uint32_t Table_InitVal = 0;
// Offset of the last stored row, not a count: a lookup accepts a row equal to it.
uint32_t TableSize = 0;
bool g_readingsLoaded = false;

// Kept in file order and not sorted here, so the file must list its codes in ascending order for
// the binary search to find them.
std::vector<HVARIANT> HVariant_Tbl;

// A table named by IDX_DeferHanjaTables and not read yet: its file is read
// by the first lookup that needs it, so a process whose sections never meet
// a Hanja option never reads it. `pending` is set only under the mutex and
// is the one thing a lookup checks without it.
struct Deferred {
    std::atomic<bool> pending{false};
    std::string path;
};
std::mutex g_deferMutex;
Deferred g_readingsFile, g_variantsFile;

// An explicit load or a clear calls this first; otherwise a later lookup would still read the
// deferred file and replace the tables.
void cancel(Deferred& d) {
    std::lock_guard<std::mutex> lock(g_deferMutex);
    d.pending.store(false, std::memory_order_release);
    d.path.clear();
}

// Reads the deferred table d with `load`, once.
void resolve(Deferred& d, int (*load)(const char*)) {
    // Pairs with the release store at the end: a lookup that sees false here also sees the
    // finished table.
    if (!d.pending.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_deferMutex);
    // Another thread may have read the table while this one waited for the mutex.
    if (!d.pending.load(std::memory_order_relaxed)) return;
    const std::string path = std::move(d.path);
    d.path.clear();
    // Runs with the mutex held, so `load` must be one of the plain readers; LoadHanjaTable and
    // LoadHanjaVariantTable call cancel, which would lock the same mutex again.
    load(path.c_str());
    // Cleared only after the read, so other lookups wait at the mutex instead of using a
    // half-filled table. A failed read clears it too and is not tried again.
    d.pending.store(false, std::memory_order_release);
}

constexpr int kRow = HANJA_READING_MAX + 1;
constexpr int kLineMax = 8192;

// Leaves *out alone on failure. A NUL is not a hex digit, so a short string stops the loop at its
// end.
int hexAt(const char* s, int digits, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return 0;
        v = v * 16 + d;
    }
    *out = v;
    return 1;
}

// Stores one readings text in its row; rows outside the table and texts
// longer than the row are skipped.
void storeRow(uint32_t code, const char* text, size_t len, uint32_t* last) {
    if (code < Table_InitVal || code - Table_InitVal >= static_cast<uint32_t>(HANJA_TABLE_ROWS)) return;
    if (len > static_cast<size_t>(HANJA_READING_MAX)) return;
    // Rows have a fixed width of kRow bytes, so the code two above Table_InitVal starts at 2 *
    // kRow.
    char* row = &Hj2Hg_Table[static_cast<size_t>(code - Table_InitVal) * kRow];
    std::memcpy(row, text, len);
    row[len] = '\0';
    *last = code;
}

// c starts as the unit itself, so a unit the strict conversion rejects, such as a lone surrogate,
// comes back unchanged.
uint32_t utf16Code(uint32_t unit) {
    UTF16 u = static_cast<UTF16>(unit);
    const UTF16* s = &u;
    UTF32 c = unit;
    UTF32* d = &c;
    ConvertUTF16toUTF32(&s, &u + 1, &d, &c + 1, strictConversion);
    return c;
}

// The initial-sound rule: a reading beginning with ㄴ or ㄹ before these
// vowels is read with ㅇ, ㄹ elsewhere with ㄴ, at the start of a word.
const char* const kDuem[55][2] = {
    {"냥", "양"}, {"녀", "여"}, {"녁", "역"}, {"년", "연"}, {"녈", "열"}, {"념", "염"}, {"녑", "엽"}, {"녕", "영"},
    {"녜", "예"}, {"뇨", "요"}, {"뉴", "유"}, {"뉵", "육"}, {"니", "이"}, {"닉", "익"}, {"닌", "인"}, {"닐", "일"},
    {"라", "나"}, {"락", "낙"}, {"란", "난"}, {"랄", "날"}, {"람", "남"}, {"랍", "납"}, {"랑", "낭"}, {"래", "내"},
    {"랭", "냉"}, {"략", "약"}, {"량", "양"}, {"려", "여"}, {"력", "역"}, {"련", "연"}, {"렬", "열"}, {"렴", "염"},
    {"렵", "엽"}, {"령", "영"}, {"례", "예"}, {"로", "노"}, {"록", "녹"}, {"론", "논"}, {"롱", "농"}, {"뢰", "뇌"},
    {"료", "요"}, {"룡", "용"}, {"루", "누"}, {"류", "유"}, {"륙", "육"}, {"륜", "윤"}, {"률", "율"}, {"륭", "융"},
    {"륵", "늑"}, {"름", "늠"}, {"릉", "능"}, {"리", "이"}, {"린", "인"}, {"림", "임"}, {"립", "입"}};

}  // namespace

// Rewrites three-byte characters only, and only with replacements that also take three bytes, so
// the length and all later offsets hold. If HjHgMap maps U+5B78 to U+D559, the bytes E5 AD B8
// become ED 95 99.
void IDX_Hanja2HangulInPlace(char* text, size_t len) {
    unsigned char* s = reinterpret_cast<unsigned char*>(text);
    size_t i = 0;
    while (i < len) {
        int n = IDX_UTF8SeqLen(s[i]);
        if (n == 3 && i + 3 <= len && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            UTF32 c = (s[i] & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
            UTF32 h = HjHgMap[c];
            if (h != c && h >= 0x800) {
                s[i] = static_cast<unsigned char>(0xE0 | (h >> 12));
                s[i + 1] = static_cast<unsigned char>(0x80 | ((h >> 6) & 0x3F));
                s[i + 2] = static_cast<unsigned char>(0x80 | (h & 0x3F));
            }
            i += 3;
        } else {
            // A sequence that would run past the end is stepped over one byte at a time, which
            // keeps i within len.
            i += (n <= static_cast<int>(len - i)) ? n : 1;
        }
    }
}

// dest needs room for the text and its NUL; it may overlap src or be the same buffer, since
// memmove copies first.
void Hanja2Hangul_UTF8(const char* src, char* dest) {
    size_t len = std::strlen(src);
    std::memmove(dest, src, len + 1);
    IDX_Hanja2HangulInPlace(dest, len);
}

void Hanja2Hangul_UCS4(const UTF32* src, int count, UTF32* dest) {
    // HjHgMap is indexed by 16-bit codes; larger code points pass through unchanged.
    for (int i = 0; i < count; ++i) dest[i] = src[i] <= 0xFFFF ? HjHgMap[src[i]] : src[i];
}

// Resets the state before opening the file, so a missing file leaves lookups without readings
// rather than with the old ones. The first line fixes the code of row 0, and later lines are
// placed relative to it.
static int readHanjaTable(const char* path) {
    if (Hj2Hg_Table.empty()) Hj2Hg_Table.resize(static_cast<size_t>(HANJA_TABLE_ROWS) * kRow);
    // A fresh table is already zeroed by resize; only a reload has to wipe old rows that the new
    // file might not overwrite.
    if (g_readingsLoaded) std::fill(Hj2Hg_Table.begin(), Hj2Hg_Table.end(), '\0');
    g_readingsLoaded = false;
    TableSize = 0;
    Table_InitVal = 0;
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    g_readingsLoaded = true;
    std::vector<char> line(kLineMax);
    bool first = true;
    uint32_t last = 0;
    bool any = false;
    while (std::fgets(line.data(), kLineMax, f)) {
        const char* l = line.data();
        size_t len = std::strlen(l);
        uint32_t unit;
        if (first) {
            first = false;
            size_t codeAt = 2, textAt = 7;
            if (!(l[0] == 'U' || (len > 1 && l[1] == '+'))) {
                codeAt = 5;  // three leading bytes (a byte-order mark) before "U+"
                textAt = 10;
            }
            if (len < textAt + 4 || !hexAt(l + codeAt, 4, &unit)) continue;
            Table_InitVal = utf16Code(unit);
            // The first line loses its last four bytes instead of being cut at the last dollar
            // sign: a length of 20 with text at 7 stores 9 bytes.
            storeRow(Table_InitVal, l + textAt, len - 4 - textAt, &last);
            any = true;
            continue;
        }
        if (len < 7 || !hexAt(l + 2, 4, &unit)) continue;
        const char* dollar = std::strrchr(l, '$');
        // A dollar sign right at the text start is accepted and stores an empty row, which
        // GetHangulChars reports as no reading.
        if (!dollar || dollar < l + 7) continue;
        storeRow(utf16Code(unit), l + 7, static_cast<size_t>(dollar - (l + 7)), &last);
        any = true;
    }
    std::fclose(f);
    TableSize = any ? last - Table_InitVal : 0;
    return 1;
}

// Copies the whole row, so `out` must hold kRow bytes; the readings in it are separated by spaces.
// Returns 0 and leaves `out` untouched when there is none.
int GetHangulChars(UTF32 code, char* out) {
    resolve(g_readingsFile, readHanjaTable);
    if (!g_readingsLoaded || Hj2Hg_Table.empty()) return 0;
    // A code below Table_InitVal wraps to a huge unsigned value and fails the range test that
    // follows.
    uint32_t row = code - Table_InitVal;
    if (row > TableSize) return 0;
    const char* r = &Hj2Hg_Table[static_cast<size_t>(row) * kRow];
    if (!*r) return 0;
    std::memcpy(out, r, kRow);
    return 1;
}

int LoadHanjaTable(const char* path) {
    cancel(g_readingsFile);
    return readHanjaTable(path);
}

static int readHanjaVariantTable(const char* path) {
    HVariant_Tbl.clear();
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    HVariant_Tbl.reserve(HVARIANT_MAX);
    std::vector<char> line(kLineMax);
    uint32_t* lists[3];  // S, V, T of the entry being read
    int* counts[3];
    int sel = -1;  // the selected list carries over from line to line
    while (std::fgets(line.data(), kLineMax, f)) {
        char* save = nullptr;
        char* tok = strtok_r(line.data(), " \t\n", &save);
        if (!tok) break;  // a line without tokens ends the table
        if (static_cast<int>(HVariant_Tbl.size()) >= HVARIANT_MAX) break;
        HVARIANT e{};
        // Skips the two-character prefix before the hex digits.
        e.h_code = static_cast<uint32_t>(std::strtoul(tok + (std::strlen(tok) >= 2 ? 2 : 0), nullptr, 16));
        int n[3] = {0, 0, 0};
        lists[0] = e.S_val;
        lists[1] = e.V_val;
        lists[2] = e.T_val;
        for (int i = 0; i < 3; ++i) counts[i] = &n[i];
        while ((tok = strtok_r(nullptr, " \t\n", &save))) {
            if (std::strcmp(tok, "$S") == 0)
                sel = 0;
            else if (std::strcmp(tok, "$V") == 0)
                sel = 1;
            else if (std::strcmp(tok, "$T") == 0)
                sel = 2;
            else if (sel >= 0 && *counts[sel] < 9 && std::strlen(tok) > 2)
                lists[sel][(*counts[sel])++] = static_cast<uint32_t>(std::strtoul(tok + 2, nullptr, 16));
        }
        // At most nine codes are stored per list, which leaves the tenth place for the end mark.
        for (int i = 0; i < 3; ++i) lists[i][n[i]] = HVARIANT_END;
        HVariant_Tbl.push_back(e);
    }
    std::fclose(f);
    return 1;
}

int LoadHanjaVariantTable(const char* path) {
    cancel(g_variantsFile);
    return readHanjaVariantTable(path);
}

// Finds the first entry not below the code, then checks that it matches. The pointer leads into
// the table and is valid until that is reloaded or cleared.
const HVARIANT* GetHanjaVariantInfo(UTF32 code) {
    resolve(g_variantsFile, readHanjaVariantTable);
    size_t lo = 0, hi = HVariant_Tbl.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (HVariant_Tbl[mid].h_code < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < HVariant_Tbl.size() && HVariant_Tbl[lo].h_code == code) return &HVariant_Tbl[lo];
    return nullptr;
}

int AppendHanjaVariableToPostInfo(UTF32 code, POSTINFO* at, uint32_t wordNum, int option, int room) {
    const HVARIANT* e = GetHanjaVariantInfo(code);
    if (!e) return 0;
    // The decimal digits of option choose the lists: tens for S, hundreds for V, thousands for T.
    // With 1010 the S and T variants are added and V is left out.
    const uint32_t* lists[3] = {(option / 10) % 10 ? e->S_val : nullptr, (option / 100) % 10 ? e->V_val : nullptr,
                                (option / 1000) % 10 ? e->T_val : nullptr};
    int n = 0;
    for (const uint32_t* l : lists) {
        for (int i = 0; l && i < 10 && l[i] != HVARIANT_END; ++i) {
            if (n >= room) return n;
            char u[5];
            int len = IDX_PutUTF8(l[i], u);
            if (len == 0) continue;
            IDX_PutTerm(&at[n++], u, len, 0, wordNum);
        }
    }
    return n;
}

// Matches the whole reading, so longer readings are not changed. dest needs four bytes for a
// syllable and its NUL, and is not written when nothing matches.
int DuemConv(const char* reading, char* dest) {
    for (const auto& p : kDuem) {
        if (std::strcmp(reading, p[0]) == 0) {
            std::strcpy(dest, p[1]);
            return 1;
        }
    }
    return 0;
}

// Adds readings with psgNum 1000 and variants with 0, all at the character's own word number,
// which lets IDX_AddIndexBigram pair them with neighbours. It stops when `room` is used up and
// returns the number written.
int MixedHanjaProc(UTF32 code, uint32_t charWordNum, POSTINFO* at, int room, int hanjaFlag, int option) {
    int n = 0;
    char readings[kRow];
    if (hanjaFlag && GetHangulChars(code, readings)) {
        char* save = nullptr;
        for (char* r = strtok_r(readings, " ", &save); r; r = strtok_r(nullptr, " ", &save)) {
            if (n >= room) return n;
            IDX_PutTerm(&at[n++], r, std::strlen(r), 1000, charWordNum);
            char d[8];
            // The initial-sound form is added beside the reading, not in its place: 녀 is followed
            // by 여.
            if (DuemConv(r, d)) {
                if (n >= room) return n;
                IDX_PutTerm(&at[n++], d, std::strlen(d), 1000, charWordNum);
            }
        }
    }
    // Options up to 9 have no tens, hundreds or thousands digit and so choose no variant list.
    if (option > 9 && n < room) n += AppendHanjaVariableToPostInfo(code, at + n, charWordNum, option, room - n);
    return n;
}

void IDX_LoadHanjaTables(const char* dicDir) {
    std::string dir(dicDir);
    LoadHanjaVariantTable((dir + "/hv_table").c_str());
    LoadHanjaTable((dir + "/HANJA2HANGUL.TBL").c_str());
}

void IDX_DeferHanjaTables(const char* dicDir) {
    // Must run before the lock below, since it takes the same mutex itself.
    IDX_ClearHanjaTables();
    const std::string dir(dicDir);
    std::lock_guard<std::mutex> lock(g_deferMutex);
    g_variantsFile.path = dir + "/hv_table";
    g_readingsFile.path = dir + "/HANJA2HANGUL.TBL";
    // Set after both paths are in place, because a set flag sends lookups on to read them.
    g_variantsFile.pending.store(true, std::memory_order_release);
    g_readingsFile.pending.store(true, std::memory_order_release);
}

int IDX_HanjaVariantCount() {
    // Counting the entries needs the table, so this triggers the deferred read.
    resolve(g_variantsFile, readHanjaVariantTable);
    return static_cast<int>(HVariant_Tbl.size());
}

void IDX_ClearHanjaTables() {
    // Deferred reads are cancelled first, so the next lookup finds empty tables instead of loading
    // them again.
    cancel(g_variantsFile);
    cancel(g_readingsFile);
    std::vector<char>().swap(Hj2Hg_Table);
    g_readingsLoaded = false;
    TableSize = 0;
    Table_InitVal = 0;
    HVariant_Tbl.clear();
}
