// Hit positions of query terms in a section value: the byte matching, the
// mixed (character) matching over the indexer's highlight-mode analysis,
// the segmenting of long values and the merge of the hits.
#include "query/Highlight.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "protocol/ObjectClasses.h"
#include "share/diagnostics.h"
#include "share/iconv_str.h"
#include "share/string_util.h"

namespace {

// Character classes of the indexer's highlight mode.
constexpr std::uint16_t kLatin = 55;
constexpr std::uint16_t kIdeograph = 17;
constexpr std::uint16_t kPrivateUse = 71;

constexpr unsigned char kMixedCharRequest = 112;
// Hangul readings, and all three kinds of Hanja variant.
constexpr int kAllVariants = 1110;

constexpr int kDocumentRecords = 50000;
constexpr int kQueryRecords = 10000;
constexpr int kDocumentSlots = HL_MAX_WINDOW_CHARS;
constexpr int kQuerySlots = 1000;
constexpr int kSlotEntries = 21;

// An analysis area that grows to what a text can fill in a character table:
// a character and twenty alternatives per character.
struct RecordArea {
    explicit RecordArea(int initial) : records(new POSTINFO[initial]), capacity(initial) {}
    POSTINFO* fit(const std::string& text, int most) {
        // A text has at most one character a byte: when its bytes fit, its
        // characters are not counted.
        if (std::min<std::int64_t>(static_cast<std::int64_t>(text.size()) * kSlotEntries, most) <= capacity)
            return records.get();
        const std::int64_t need =
            std::min<std::int64_t>(std::int64_t{Highlight::lengthByUTF8(text)} * kSlotEntries, most);
        if (need > capacity) {
            records.reset(new POSTINFO[need]);
            capacity = static_cast<int>(need);
        }
        return records.get();
    }
    std::unique_ptr<POSTINFO[]> records;
    int capacity;
};

// The character table of an analysis, kept compact: each entry's text as
// a key that compares in one step, each character's entries in a run. The
// scan reads a few bytes a character where a slot of twenty-one records
// would be read.
struct CharTable {
    // Storage that keeps its largest size and is not cleared: every item
    // read is written first by the table's fill.
    template <typename T>
    struct Area {
        T* fit(std::size_t n) {
            if (n > capacity) {
                items.reset(new T[n]);
                capacity = n;
            }
            return items.get();
        }
        std::unique_ptr<T[]> items;
        std::size_t capacity = 0;
    };
    // Per entry: its key and its record (for texts too long for a key).
    Area<std::uint64_t> keys;
    Area<const POSTINFO*> records;
    // Per character: its first entry (one more, past the last), the class
    // of the character itself, and the key of its only entry (kNotOne for a
    // character of no entry or of alternatives). `singles` has one item
    // more, past the last character, where the scan's skip stops.
    Area<std::uint32_t> firsts;
    Area<std::uint16_t> types;
    Area<std::uint64_t> singles;
    std::int32_t chars = 0;
    std::int32_t characters() const { return chars; }
};

// The work areas of the mixed matching, one set per process, made on first
// use. Their pages are touched only as far as an analysis fills them.
struct WorkAreas {
    RecordArea document{kDocumentRecords};
    RecordArea query{kQueryRecords};
    CharTable docTable;
    CharTable queryTable;
};

WorkAreas& work() {
    static WorkAreas areas;
    return areas;
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// A record's text as the table holds it: at most IDX_KEY_SIZE - 1 bytes.
std::string_view text_of(const POSTINFO& r) {
    return std::string_view(r.key, std::min<std::size_t>(r.keyLen, IDX_KEY_SIZE - 1));
}

unsigned char ascii_lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A key: the byte length in the top byte, below it a text of up to seven
// bytes, ASCII lower-cased. Longer texts carry their length only and are
// compared byte by byte.
constexpr std::size_t kKeyBytes = 7;
std::uint64_t key_of(const POSTINFO& r, std::size_t length) {
    std::uint64_t key = std::uint64_t{length} << 56;
    if (length > kKeyBytes) return key;
    // The key array is far longer than eight bytes: the bytes past the text
    // are read and masked off.
    static constexpr std::uint64_t kept[kKeyBytes + 1] = {0,          0xFF,           0xFFFF,           0xFFFFFF,
                                                          0xFFFFFFFF, 0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFull};
    std::uint64_t v;
    std::memcpy(&v, r.key, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);  // first byte lowest
    v &= kept[length];
    // 'A' to 'Z' gain 0x20 in every byte at once; no byte carries into the next.
    constexpr std::uint64_t high = 0x8080808080808080ull, ones = 0x0101010101010101ull;
    const std::uint64_t low7 = v & ~high;
    const std::uint64_t atLeastA = low7 + ones * (0x80 - 'A');
    const std::uint64_t aboveZ = low7 + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~aboveZ & ~v & high;
    return key | v | (upper >> 2);
}

constexpr std::uint64_t one_byte_key(char c) { return (std::uint64_t{1} << 56) | static_cast<unsigned char>(c); }
constexpr std::uint64_t kOpenKey = one_byte_key('<'), kCloseKey = one_byte_key('>');
constexpr std::uint64_t kLineFeedKey = one_byte_key('\n'), kReturnKey = one_byte_key('\r'), kTabKey = one_byte_key('\t');

// No key has all its bits set: a key of 255 bytes carries no text.
constexpr std::uint64_t kNotOne = ~std::uint64_t{0};

bool same_text(std::uint64_t a, const POSTINFO* ra, std::uint64_t b, const POSTINFO* rb) {
    if (a != b) return false;
    return (a >> 56) <= kKeyBytes || equal_ignoring_ascii_case(text_of(*ra), text_of(*rb));
}

bool is_end_mark(const POSTINFO& r, std::size_t length) { return length == 4 && std::memcmp(r.key, "null", 4) == 0; }

// The highlight-mode analysis of a text: one record per character (its
// number in wordNum, from 0), its alternatives after it. The count written.
int analyse(const std::string& text, bool hanjaToHangul, POSTINFO* out, int capacity) {
    // The indexer reads a NUL-terminated copy it may write to; the copy's
    // storage is the process's, kept between calls like the work areas.
    static std::vector<char> buffer;
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    STRUCT_OPTION_IDX opt{};
    opt.highlight = 1;
    opt.hanja = kAllVariants;
    opt.hj_hg = hanjaToHangul ? 1 : 0;
    const int n = IDX_MainProcN(kMixedCharRequest, buffer.data(), out, capacity, 1, opt);
    return n < 0 ? 0 : n;
}

// The character table of an analysis: records of one character number make
// one character, the character itself first. A character's entries end at
// the first whose text is the end mark "null"; alternatives beyond twenty
// entries, and characters beyond `most`, are left out. When `ends` is
// given it gets the byte offset just past each character.
void fillTable(const POSTINFO* records, int count, int most, CharTable& table, std::vector<std::int32_t>* ends) {
    // Sized for the most the records can give; what they give is written.
    const std::size_t entries = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t chars = std::min<std::size_t>(entries, static_cast<std::size_t>(std::max(most, 0)));
    std::uint64_t* keys = table.keys.fit(entries);
    const POSTINFO** recs = table.records.fit(entries);
    std::uint32_t* firsts = table.firsts.fit(chars + 1);
    std::uint16_t* types = table.types.fit(chars);
    std::uint64_t* singles = table.singles.fit(chars + 1);
    if (ends != nullptr) ends->resize(chars);
    std::int32_t* end = ends != nullptr ? ends->data() : nullptr;
    std::size_t e = 0, c = 0;
    int entry = 0;
    bool ended = false;
    std::uint32_t number = 0;
    std::int32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const POSTINFO& r = records[i];
        const std::size_t length = std::min<std::size_t>(r.keyLen, IDX_KEY_SIZE - 1);
        if (c == 0 || r.wordNum != number) {
            if (c == chars) break;
            number = r.wordNum;
            entry = 0;
            ended = false;
            firsts[c] = static_cast<std::uint32_t>(e);
            types[c] = r.c_type;
            singles[c] = kNotOne;
            sum += static_cast<std::int32_t>(length);
            if (end != nullptr) end[c] = sum;
            ++c;
        }
        if (entry < kSlotEntries - 1 && !ended) {
            if (is_end_mark(r, length)) {
                ended = true;
            } else {
                keys[e] = key_of(r, length);
                recs[e] = &r;
                // The character's only entry so far, or one of several.
                singles[c - 1] = entry == 0 ? keys[e] : kNotOne;
                ++e;
            }
        }
        ++entry;
    }
    firsts[c] = static_cast<std::uint32_t>(e);
    table.chars = static_cast<std::int32_t>(c);
    if (ends != nullptr) ends->resize(c);
}

}  // namespace

void Highlight::setIndexType(std::string type, bool hanja, bool prefix) {
    indexType = std::move(type);
    hanjaToHangul = hanja;
    prefixMatch = prefix;
}

bool Highlight::mixed() const { return indexType == "INDEX_BY_MIX_CHAR" || indexType == "INDEX_BY_MIX_MA"; }

std::size_t Highlight::charBytes(const std::string& text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead <= 0xF7)
        n = 4;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xC0 && lead <= 0xDF)
        n = 2;
    return std::min(n, text.size() - at);
}

std::int32_t Highlight::lengthByUTF8(const std::string& text) {
    // The steps of charBytes, without its cut at the end: a last step past
    // the end is counted the same.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::int32_t n = 0;
    for (std::size_t i = 0; i < size; ++n) {
        const unsigned char lead = b[i];
        i += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    }
    return n;
}

std::uint32_t Highlight::findBeginByte(const std::string& text) {
    if (text.empty()) return 0;
    std::size_t i = text.size() - 1;
    while (i > 0) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 || c > 0xBF) break;
        --i;
    }
    return static_cast<std::uint32_t>(i);
}

std::vector<std::string> Highlight::segmentDocument(const std::string& document) const {
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (document.size() - at > HL_SEGMENT_BYTES) {
        // Looked at in place: only the segment cut from it is copied. The
        // last '>' is searched with the C library's backward byte search, as
        // a plain text has none and would be read byte by byte.
        const std::string_view head(document.data() + at, HL_SEGMENT_BYTES);
        const void* gt = ::memrchr(head.data(), '>', head.size());
        std::size_t cut = gt != nullptr ? static_cast<std::size_t>(static_cast<const char*>(gt) - head.data())
                                        : head.find_last_of(" .,;:");
        if (cut != std::string_view::npos) {
            ++cut;  // the segment ends after the mark
        } else {
            // No character is split. A head of continuation bytes only (no
            // UTF-8) is cut where it ends, so the cutting goes on.
            cut = findBeginByte(std::string(head));
            if (cut == 0) cut = head.size();
        }
        segments.emplace_back(head.substr(0, cut));
        at += cut;
    }
    segments.push_back(document.substr(at));
    return segments;
}

std::vector<_Position> Highlight::findWord(const std::string& text, const std::string& kind,
                                           const std::string& term) const {
    std::vector<_Position> found;
    std::string word = term;
    StringUtil::ToLowerCase(word);
    const std::size_t L = word.size();
    const bool oneChar = lengthByUTF8(word) == 1;
    const bool xml = kind == HL_XML_TYPE;
    // A term with a byte above 0x7F is found by its last such byte (a
    // continuation byte, one of 64 values, where a Hangul syllable's lead
    // byte stands before most characters of a Korean text): the C library's
    // byte scan stops only there, and the term is compared around it. Other
    // terms go through the C library's search for a byte string.
    std::size_t anchor = L;
    for (std::size_t i = L; i-- > 0;)
        if (static_cast<unsigned char>(word[i]) >= 0x80) {
            anchor = i;
            break;
        }
    const auto next = [&](std::size_t from) -> std::size_t {
        if (from > text.size()) return std::string::npos;
        if (L == 0) return from;  // as find: an empty word is at every place
        if (text.size() - from < L) return std::string::npos;
        if (anchor == L) {
            const void* hit = ::memmem(text.data() + from, text.size() - from, word.data(), L);
            return hit == nullptr ? std::string::npos
                                  : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        }
        // Starts from `from` to the last one that leaves room for the term.
        const char* const base = text.data();
        const char* p = base + from + anchor;
        const char* const last = base + (text.size() - L) + anchor;
        while (p <= last) {
            const void* hit = std::memchr(p, word[anchor], static_cast<std::size_t>(last - p) + 1);
            if (hit == nullptr) return std::string::npos;
            const char* const start = static_cast<const char*>(hit) - anchor;
            if (std::memcmp(start, word.data(), L) == 0) return static_cast<std::size_t>(start - base);
            p = static_cast<const char*>(hit) + 1;
        }
        return std::string::npos;
    };
    for (std::size_t at = next(0); at != std::string::npos; at = next(at + 1)) {
        const std::size_t end = at + L;
        if (xml) {
            // Inside markup: an open "<" before it, and a ">" after it
            // before any further "<".
            const std::size_t lt = text.rfind('<', at);
            if (lt != std::string::npos) {
                const std::size_t gtBefore = text.find('>', lt);
                const bool open = gtBefore == std::string::npos || gtBefore >= at;
                const std::size_t gtAfter = text.find('>', end), ltAfter = text.find('<', end);
                if (open && gtAfter != std::string::npos && (ltAfter == std::string::npos || gtAfter < ltAfter))
                    continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const unsigned char before = at == 0 ? ' ' : static_cast<unsigned char>(text[at - 1]);
        const unsigned char after = end >= text.size() ? ' ' : static_cast<unsigned char>(text[end]);
        if (is_letter(c)) {
            const bool left = !is_letter(before), right = !is_letter(after);
            if (!left || (!right && (oneChar || !prefixMatch))) continue;
        } else if (is_digit(c)) {
            if (is_digit(before) || is_digit(after)) continue;
        }
        found.push_back({static_cast<std::int32_t>(at), static_cast<std::int32_t>(L)});
    }
    return found;
}

bool Highlight::checkSpecialCase(std::int32_t p, std::int32_t termChars) const {
    const std::uint16_t* types = work().docTable.types.items.get();
    const std::uint16_t c = types[p];
    if (c == kLatin && p > 0 && types[p - 1] == kLatin) return false;
    if (termChars == 1 && c != kIdeograph && c != kPrivateUse) return false;
    return true;
}

void Highlight::makeDocArray(const std::string& segment) {
    WorkAreas& w = work();
    POSTINFO* records = w.document.fit(segment, kDocumentSlots * kSlotEntries);
    const int dn = analyse(segment, true, records, w.document.capacity);
    fillTable(records, dn, kDocumentSlots, w.docTable, &charEnds);
    docChars = w.docTable.characters();
}

std::vector<_Position> Highlight::findMixWord(const std::string& segment, const std::string& term, std::size_t) {
    std::vector<_Position> found;
    WorkAreas& w = work();
    const std::int32_t n = w.docTable.characters();
    POSTINFO* records = w.query.fit(term, kQuerySlots * kSlotEntries);
    const int qn = analyse(term, false, records, w.query.capacity);
    if (n == 0 || qn == 0) return found;
    // A term longer than the table would match by its first part only.
    if (qn == w.query.capacity || lengthByUTF8(term) > kQuerySlots) return found;
    CharTable& q = w.queryTable;
    fillTable(records, qn, kQuerySlots, q, nullptr);
    const std::int32_t tn = q.characters();

    // The scan: pairs (first, end) of character numbers. Each character's
    // entries are looked at in order, then its end mark; the first that
    // decides ends the character.
    std::vector<std::int32_t> pairs;
    std::int32_t m = 0, k = 0, s = 0;
    bool open = false, markup = false;
    std::vector<std::int32_t> lts, gts;
    // The term character k is compared with: entry 0 of its character.
    const std::uint64_t* termKeys = q.keys.items.get();
    const POSTINFO* const* termRecords = q.records.items.get();
    const std::uint32_t* termFirsts = q.firsts.items.get();
    std::uint64_t want = termKeys[termFirsts[0]];
    const POSTINFO* wantRecord = termRecords[termFirsts[0]];
    auto close = [&] {
        open = false;
        m = k = 0;
        markup = false;
        lts.clear();
        gts.clear();
        want = termKeys[termFirsts[0]];
        wantRecord = termRecords[termFirsts[0]];
    };
    const CharTable& d = w.docTable;
    const std::uint64_t* keys = d.keys.items.get();
    const POSTINFO* const* docRecords = d.records.items.get();
    const std::uint32_t* firsts = d.firsts.items.get();
    std::uint64_t* singles = d.singles.items.get();
    // The term's first character stops the skip below at the end.
    singles[n] = want;
    const std::uint64_t start = want;
    for (std::int32_t p = 0; p < n; ++p) {
        if (!open && !markup) {
            // Looking for a start outside markup, a character of one entry
            // decides nothing unless it is the term's first character or
            // opens markup: a line end or ">" is skipped, any other ends a
            // match that is not open.
            while (singles[p] != start && singles[p] != kOpenKey && singles[p] != kNotOne) ++p;
            if (p == n) break;
        }
        const std::uint32_t last = firsts[p + 1];
        std::uint32_t e = firsts[p];
        for (; e < last; ++e) {
            const std::uint64_t key = keys[e];
            if (key == kOpenKey) {
                if (open) lts.push_back(p);
                markup = true;
                break;
            }
            if (key == kCloseKey) {
                if (open) gts.push_back(p);
                markup = false;
                break;
            }
            if (markup || key == kLineFeedKey || key == kReturnKey || key == kTabKey) break;
            if (!same_text(key, docRecords[e], want, wantRecord)) continue;
            if (open) {
                ++m;
                ++k;
            } else if (checkSpecialCase(p, tn)) {
                open = true;
                s = p;
                m = k = 1;
            } else {
                continue;
            }
            if (k < tn) {
                want = termKeys[termFirsts[k]];
                wantRecord = termRecords[termFirsts[k]];
            }
            break;
        }
        // The end mark: inside markup the character is skipped; outside it
        // matches nothing and an open match is given up. Closed, nothing is
        // left to undo.
        if (e == last && !markup && open) {
            p -= m;
            close();
        }
        if (open && m == tn) {
            pairs.push_back(s);
            if (lts.size() == gts.size())
                for (std::size_t i = 0; i < lts.size(); ++i) {
                    pairs.push_back(lts[i]);
                    pairs.push_back(gts[i] + 1);
                }
            pairs.push_back(p + 1);
            close();
        }
    }

    const std::int32_t size = static_cast<std::int32_t>(segment.size());
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const std::int32_t first = pairs[i], last = pairs[i + 1];
        if (last <= first) continue;  // markup right after markup: nothing between
        const std::int32_t offset = first == 0 ? 0 : charEnds[first - 1];
        const std::int32_t length = charEnds[last - 1] - offset;
        // An analysis that re-encoded a character differently cannot place
        // a position outside the segment.
        if (offset + length > size) continue;
        found.push_back({offset, length});
    }
    return found;
}

void Highlight::rearrange(const std::string& text, std::vector<_Position>& positions) const {
    std::vector<_Position> merged;
    for (const _Position& p : positions) {
        if (merged.empty()) {
            merged.push_back(p);
            continue;
        }
        _Position& a = merged.back();
        const std::int32_t E = a.offset + a.length, F = p.offset + p.length;
        if (p.offset > E) {
            const bool blanks = std::all_of(text.begin() + E, text.begin() + p.offset, [](char c) { return c == ' '; });
            if (!blanks) {
                merged.push_back(p);
                continue;
            }
            a.length = F - a.offset;
        } else if (F > E) {
            a.length = F - a.offset;
        }
    }
    positions.swap(merged);
}

std::vector<_Position> Highlight::highlightByPos(const std::string& piece, const std::string& kind,
                                                 const std::vector<std::string>& terms, bool& allFound) {
    std::vector<_Position> positions;
    if (piece.empty()) return positions;
    // The piece is analysed (or lower-cased) once for all its terms.
    std::string lowered;
    if (mixed()) {
        makeDocArray(piece);
    } else {
        lowered = StringUtil::LowerCased(piece);
    }
    std::size_t hitTerms = 0, asked = 0;
    for (std::size_t j = 0; j < terms.size(); ++j) {
        // An empty term would match at every byte.
        if (terms[j].empty()) continue;
        ++asked;
        const std::vector<_Position> found =
            mixed() ? findMixWord(piece, terms[j], j) : findWord(lowered, kind, terms[j]);
        if (!found.empty()) ++hitTerms;
        positions.insert(positions.end(), found.begin(), found.end());
    }
    if (hitTerms == asked) allFound = true;
    if (positions.size() > 1) {
        std::sort(positions.begin(), positions.end(), sortByPos);
        rearrange(piece, positions);
    }
    return positions;
}

std::vector<_Position> Highlight::highlightByPos(const std::string& document, const std::string& kind,
                                                 const std::vector<std::string>& terms) {
    // A document of one segment is matched as it stands, without a copy.
    if (document.size() <= HL_SEGMENT_BYTES) {
        bool allFound = false;
        return highlightByPos(document, kind, terms, allFound);
    }
    std::vector<_Position> positions;
    std::int32_t base = 0;
    for (const std::string& segment : segmentDocument(document)) {
        bool allFound = false;
        for (_Position p : highlightByPos(segment, kind, terms, allFound)) {
            p.offset += base;
            positions.push_back(p);
        }
        base += static_cast<std::int32_t>(segment.size());
    }
    return positions;
}

std::string Highlight::insertTag(const std::string& document, const std::string& beginTag, const std::string& endTag,
                                 const std::vector<_Position>& positions) {
    // Tagged as the answer's section record tags its passages; what lies
    // outside the value is dropped.
    std::vector<std::uint32_t> offsets, lengths;
    offsets.reserve(positions.size());
    lengths.reserve(positions.size());
    for (const _Position& p : positions) {
        if (p.offset < 0 || p.length < 0) continue;
        offsets.push_back(static_cast<std::uint32_t>(p.offset));
        lengths.push_back(static_cast<std::uint32_t>(p.length));
    }
    return Csection_t::tagPassages(document, offsets, lengths, beginTag, endTag);
}

std::string Highlight::highlightByTag(const std::string& document, const std::string& kind,
                                      const std::vector<std::string>& terms, const std::string& beginTag,
                                      const std::string& endTag) {
    const std::vector<_Position> positions = highlightByPos(document, kind, terms);
    if (positions.empty()) return document;
    return insertTag(document, beginTag, endTag, positions);
}

std::string Highlight::highlightByTag(std::string&& document, const std::string& kind,
                                      const std::vector<std::string>& terms, const std::string& beginTag,
                                      const std::string& endTag) {
    const std::vector<_Position> positions = highlightByPos(document, kind, terms);
    if (positions.empty()) return std::move(document);
    return insertTag(document, beginTag, endTag, positions);
}

void Highlight::printUTF8_CHAR(const POSTINFO& r) {
    DiagnoseLine(DiagStream::Out, "[" + std::string(text_of(r)) + "] len=" + std::to_string(r.keyLen) +
                                      " psg=" + std::to_string(r.psgNum) + " word=" + std::to_string(r.wordNum) +
                                      " type=" + std::to_string(r.c_type));
}

void Highlight::printDocArray(std::int32_t characters) {
    const CharTable& table = work().docTable;
    for (std::int32_t p = 0; p < std::min(characters, table.characters()); ++p) {
        std::string line = std::to_string(p) + ":";
        for (std::uint32_t e = table.firsts.items[p]; e < table.firsts.items[p + 1]; ++e)
            line += " " + std::string(text_of(*table.records.items[e]));
        DiagnoseLine(DiagStream::Out, line);
    }
}

std::string Highlight::CONVCODE(const std::string& text, const std::string& from, const std::string& to) {
    char* out = nullptr;
    std::size_t len = 0;
    if (iconv_string(to.c_str(), from.c_str(), text.data(), text.data() + text.size(), &out, &len) < 0) {
        std::perror("hl_iconv_string");
        return std::string();
    }
    std::string result(out, len);
    std::free(out);
    return result;
}
