// Build-time writer of the analyser's dictionary files (not installed).
//
// Usage: ma_dicwriter <kind> <source.txt> <output directory>
//   kind: main josa eomi bojo ntail ptail btail cn
// Source lists are UTF-8, one entry a line, '#' starts a comment line:
//   main, josa, eomi   word code [code ...]        (class codes 1..255)
//   bojo               word 5                      (auxiliary ending alone)
//                      ending+stem class           (category class*10 + ending length)
//   ntail, ptail       tail<TAB>patterns&frequency (tail in reading order)
//   btail              pair<TAB>patterns&frequency (stem's last + tail's first syllable)
//   cn                 compound<TAB>text_tag text_tag|text_tag ...
// The file layout is documented in MorpAnal/dict/src/ma_dic.h. The writer
// refuses what the loaders or the analysis cannot use: a particle, ending
// or auxiliary slot over 1,000 bytes, a child group beyond the 20-bit
// distance, more than 19 noun codes for one word, a content over 255 bytes, a content
// without its "&frequency", an irregular stem not in the surface form its
// class expects, a malformed auxiliary category, an empty dictionary.
// Tails are stored reversed (last syllable first).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ma_dic.h"
#include "ma_trie_build.h"
#include "ma_util.h"
#include "share/iconv_str.h"

namespace {

// Turns a text list of words into the binary dictionary files the analyser loads. main picks the
// builder by kind: BuildNodeDic puts words and class codes into per-slot tries through
// TrieInsertWord, while BuildTailDic grows its own trie, pools the contents and flattens it
// breadth first. Both convert words through Codes, then pass their slot blocks to Layout for the
// offsets and to WriteFile. A refused entry goes through Fail, which reports g_source and g_line
// and ends the run, so the builders open their output only after the whole list has passed.
int g_line = 0;
const char* g_source = "";

[[noreturn]] void Fail(const std::string& msg) {
    fprintf(stderr, "%s:%d: %s\n", g_source, g_line, msg.c_str());
    exit(1);
}

// Whether the text ends inside a multi-byte sequence, where the conversion
// stops quietly.
bool EndsCutShort(const std::string& s) {
    // Counts the continuation bytes at the end and compares them with what the lead byte before
    // them asks for. A text ending in EA B0 has one, but EA needs two, so it is cut short; EA B0
    // 80 is complete.
    size_t i = s.size(), cont = 0;
    while (i > 0 && cont < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++cont;
    }
    if (i == 0) return false;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    const size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return need > cont;
}

std::string ToEucKr(const std::string& utf8) {
    char* out = nullptr;
    size_t n = 0;
    errno = 0;
    const bool ok = iconv_string("EUC-KR", "UTF-8", utf8.data(), utf8.data() + utf8.size(), &out, &n) == 0;
    // errno is read at once, before the string construction and free below can change it. EINVAL
    // here separates a converter that could not be opened from text that does not convert.
    const bool noConverter = !ok && errno == EINVAL;
    std::string ks(ok && out ? out : "", ok && out ? n : 0);
    free(out);
    if (noConverter) Fail("iconv_open failed");
    if (!ok || EndsCutShort(utf8)) Fail("not convertible to EUC-KR: " + utf8);
    return ks;
}

std::vector<HANGUL> Codes(const std::string& utf8, uint16_t* slot) {
    std::string ks = ToEucKr(utf8);
    // EUC-KR never needs fewer bytes than characters, so one element per byte plus one is room
    // enough; the buffer is then cut to the count MakeHanBuf returns.
    std::vector<HANGUL> buf(ks.size() + 1);
    int n = MakeHanBuf(ks.c_str(), buf.data(), slot, int(buf.size()));
    if (n == 0) Fail("word does not convert: " + utf8);
    buf.resize(size_t(n));
    return buf;
}

// Surface forms that the class steps of the analysis expect.
const char* SurfaceError(int code, const std::vector<HANGUL>& w) {
    // Classes outside 53..76 have no required form. Within the range the checks look at the last
    // character, and for class 63/64 also at the one before it, which is why the length is tested
    // first there.
    if (code < 53 || code > 76) return nullptr;
    uint16_t c = w.back().j_code;
    size_t L = w.size();
    if (!IsHan(c)) return "irregular stem must end in a syllable";
    switch (code) {
        case 53:
        case 54: return HasJong(c) ? "ㅅ-irregular stem is stored without its ㅅ" : nullptr;
        case 55: return Jong(c) != jh::FR ? "ㄷ-irregular stem is stored with ㄹ" : nullptr;
        case 56:
        case 57: return HasJong(c) ? "ㅂ-irregular stem is stored without its ㅂ" : nullptr;
        case 58:
        case 59:
            return L < 2 || HasJong(c) ? "ㅎ-irregular stem is stored in its changed form (two syllables or more)"
                                       : nullptr;
        case 60: return Cho(c) != jh::P || Jung(c) != jh::EO || HasJong(c) ? "class 60 stem ends in 퍼" : nullptr;
        case 61:
        case 62: return c != 0x9F61 ? "class 61/62 stem ends in 르" : nullptr;
        case 63:
        case 64:
            return L < 2 || Cho(c) != jh::R || (Jung(c) != jh::EO && Jung(c) != jh::A) || HasJong(c) ||
                           Jong(w[L - 2].j_code) != jh::FR
                       ? "르-irregular stem is stored in its 러/라 form (불러, 몰라)"
                       : nullptr;
        case 65:
        case 66:
            return HasJong(c) || (Jung(c) != jh::EO && Jung(c) != jh::A) ? "으-irregular stem is stored contracted (써)"
                                                                         : nullptr;
        case 67:
        case 68: return HasJong(c) ? "ㄹ-dropping stem is stored without its ㄹ" : nullptr;
        case 69:
        case 70:
        case 71: return c != 0xD081 ? "contracted 하 stem ends in 해" : nullptr;
        case 72:
            return HasJong(c) || (Jung(c) != jh::WA && Jung(c) != jh::WO) ? "class 72 stem ends in ㅘ or ㅝ" : nullptr;
        case 73:
        case 74: return HasJong(c) || Jung(c) != jh::YEO ? "class 73/74 stem ends in ㅕ" : nullptr;
        case 75:
        case 76: return HasJong(c) || Jung(c) != jh::WAE ? "class 75/76 stem ends in ㅙ" : nullptr;
    }
    return nullptr;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == sep) {
            out.push_back(cur);
            cur.clear();
        } else
            cur += ch;
    }
    // The last field is added even when empty, so "a||b" gives three parts and an empty text gives
    // one empty part. The content checks rely on this to notice a missing piece.
    out.push_back(cur);
    return out;
}

std::string Trim(const std::string& s) {
    // Carriage returns are stripped too, so lists with CRLF line ends read the same. A text of
    // blanks only has no first position and must be caught before the substr.
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// ---- 8-byte-node dictionaries ----

void WriteFile(const std::string& path, const DIC_HEADER* header, const std::vector<std::string>& groups) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write " + path);
    fwrite(header, sizeof(DIC_HEADER), kDicSlots, f);
    for (const std::string& g : groups) fwrite(g.data(), 1, g.size(), f);
    // fclose flushes what is still buffered, so a failure of that last write shows up in its
    // result.
    if (fclose(f) != 0) Fail("write failed: " + path);
}

// Places the non-empty slots one after another behind the header table, in slot order. With slot
// sizes 24, 0 and 16 the starts are kDicHeaderBytes, 0 and kDicHeaderBytes + 24. The groups must
// be pushed in this same order, because WriteFile writes them without looking at the offsets.
void Layout(DIC_HEADER* header, std::vector<std::string>& groups, const std::vector<std::string>& blocks) {
    uint32_t off = uint32_t(kDicHeaderBytes);
    for (int s = 0; s < kDicSlots; ++s) {
        header[s].start = header[s].size ? off : 0;
        off += header[s].size;
        if (header[s].size) groups.push_back(blocks[size_t(s)]);
    }
}

void BuildNodeDic(const std::string& kind, std::ifstream& in, const std::string& out_path) {
    // Static storage starts both tables zeroed, which is the empty state for every slot;
    // TrieInsertWord then fills them as words arrive.
    static DIC_HEADER header[kDicSlots];
    static DIC_NODE* roots[kDicSlots];
    bool priv = kind != "main";
    bool bojo = kind == "bojo";
    int entries = 0;
    std::map<std::string, int> noun_codes;
    std::string line;
    while (std::getline(in, line)) {
        ++g_line;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        std::vector<int> codes;
        std::string tok;
        while (ls >> tok) {
            char* end = nullptr;
            long v = strtol(tok.c_str(), &end, 10);
            // Zero passes here because it is a valid stem class for an auxiliary entry; for the
            // other kinds it is refused before insertion.
            if (*end || v < 0 || v > 255) Fail("bad class code: " + tok);
            codes.push_back(int(v));
        }
        if (codes.empty()) Fail("entry without a class code: " + word);
        if (bojo) {
            size_t plus = word.find('+');
            if (plus == std::string::npos) {
                if (codes.size() != 1 || codes[0] != 5)
                    Fail("an auxiliary entry without '+' is an ending alone (category 5)");
            } else {
                uint16_t s1 = 0;
                size_t e = Codes(word.substr(0, plus), &s1).size();
                // The two parts are converted only to count their characters and to refuse either
                // one alone if it does not convert. The slot used for insertion comes from the
                // joined word further down.
                size_t st = Codes(word.substr(plus + 1), &s1).size();
                if (codes.size() != 1 || codes[0] > 8) Fail("auxiliary stem class must be one number 0..8");
                // The ending length has to fit the last decimal digit of the category, hence 1..9.
                // Class 3 with a two-character ending gives 32, from which 32 / 10 and 32 % 10
                // recover both parts.
                if (e < 1 || e > 9 || st < 1)
                    Fail("auxiliary entry needs an ending part of 1..9 characters and a stem");
                int c = codes[0] * 10 + int(e);
                // Class 0 with a five-character ending would give 5, the code already taken by
                // entries without a plus sign.
                if (c == 5) Fail("category 5 would read as an ending alone");
                codes[0] = c;
                // The word is stored without the plus sign, so the boundary between ending and
                // stem survives only in the category.
                word = word.substr(0, plus) + word.substr(plus + 1);
            }
        }
        uint16_t slot = 0;
        std::vector<HANGUL> w = Codes(word, &slot);
        // A search result holds at most 19 noun codes of one entry.
        int& nouns = noun_codes[word];
        for (int c : codes) nouns += (c >= 30 && c <= 41) || (c >= 90 && c <= 94) ? 1 : 0;
        if (nouns > 19) Fail("more than 19 noun codes for one entry: " + word);
        for (int c : codes) {
            if (c == 0) Fail("class code 0 marks no entry");
            if (!bojo && !priv) {
                if (const char* err = SurfaceError(c, w)) Fail(std::string(err) + ": " + word);
            }
            // Each code is a separate insertion of the same word, so a word with three codes
            // passes through the trie three times.
            if (!TrieInsertWord(header, roots, w.data(), uint16_t(w.size()), slot, uint16_t(c)))
                Fail("trie insertion failed");
        }
        ++entries;
    }
    if (entries == 0) Fail("no entries: an empty dictionary is not written");
    std::vector<std::string> blocks(kDicSlots);
    for (int s = 0; s < kDicSlots; ++s) {
        if (!header[s].size) continue;
        // The limit can be tested only now, when all words of a slot are in. The line number is
        // set to 0 because the error belongs to the slot as a whole and not to the last line read.
        if (priv && header[s].size > kPrivateSlotLimit) {
            g_line = 0;
            Fail("slot " + std::to_string(s) + " holds " + std::to_string(header[s].size) +
                 " bytes; a particle, ending or auxiliary slot may hold at most 1000");
        }
        // The slot's trie is copied out as raw bytes, so the file holds the node layout exactly as
        // it stands in memory.
        blocks[size_t(s)].assign(reinterpret_cast<const char*>(roots[s]), header[s].size);
    }
    std::vector<std::string> groups;
    Layout(header, groups, blocks);
    WriteFile(out_path, header, groups);
}

// ---- 12-byte-node dictionaries (tails, compound nouns) ----

struct TNode {
    uint16_t han;
    // Children are indexes into TrieSet::nodes and not pointers, since the vector may move its
    // elements as it grows.
    std::vector<int> kids;
    // Content id, an index into the info list of BuildTailDic; -1 means that no entry ends at this
    // node.
    int content = -1;
};

struct TrieSet {
    std::vector<TNode> nodes;
    std::vector<std::vector<int>> top = std::vector<std::vector<int>>(kDicSlots);
};

// Finds the node for han among the siblings in level, or appends a new one, so siblings keep the
// order in which the list first names them. The level passed in must not live inside t.nodes,
// because the push_back may move that storage and leave the reference dangling.
int Child(TrieSet& t, std::vector<int>& level, uint16_t han) {
    for (int k : level)
        if (t.nodes[size_t(k)].han == han) return k;
    t.nodes.push_back(TNode{han, {}, -1});
    int id = int(t.nodes.size() - 1);
    level.push_back(id);
    return id;
}

void CheckTailContent(const std::string& kind, const std::string& content) {
    // The split is at the last ampersand, so an earlier one stays part of the patterns. Both sides
    // must be non-empty.
    size_t amp = content.rfind('&');
    if (amp == std::string::npos || amp == 0 || amp + 1 == content.size()) Fail("tail content is patterns&frequency");
    for (size_t i = amp + 1; i < content.size(); ++i)
        if (content[i] < '0' || content[i] > '9') Fail("tail frequency must be decimal");
    if (kind == "btail") return;
    // Patterns are separated by underscores and their pairs by plus signs: "a/X+b/Y_c/Z&12" holds
    // two patterns, the first with two pairs, and the frequency 12.
    for (const std::string& pat : Split(content.substr(0, amp), '_')) {
        std::string list = pat;
        if (kind == "ptail") {
            size_t bar = pat.find('|');
            if (bar == std::string::npos || bar == 0) Fail("predicate tail pattern is stemtag|morpheme/tag+...");
            // For a predicate tail the part before the bar is cut off first, so only the morpheme
            // list goes through the pair check.
            list = pat.substr(bar + 1);
        }
        for (const std::string& pair : Split(list, '+')) {
            size_t sl = pair.find('/');
            if (sl == std::string::npos || sl == 0 || sl + 1 == pair.size())
                Fail("pattern pair is morpheme/tag: " + pair);
        }
    }
}

void CheckCnContent(const std::string& content) {
    static const std::string kTags = "123456789ABCDEN";
    std::vector<std::string> analyses = Split(content, '|');
    if (analyses.size() > 100) Fail("more than 100 analyses");
    for (const std::string& a : analyses) {
        std::vector<std::string> morphs = Split(a, ' ');
        if (morphs.size() > 100) Fail("more than 100 morphemes");
        for (const std::string& m : morphs) {
            size_t us = m.find('_');
            if (us == std::string::npos || us == 0 || us + 1 >= m.size()) Fail("compound morpheme is text_tag: " + m);
            // The length is measured after conversion, where a Hangul syllable takes two bytes, so
            // 40 bytes hold 20 syllables.
            if (ToEucKr(m.substr(0, us)).size() > 40) Fail("compound morpheme over 40 bytes: " + m);
            if (kTags.find(m[us + 1]) == std::string::npos) Fail("unknown compound tag: " + m);
            uint16_t slot;
            // Called only for its check: Fail ends the run if the morpheme has no character codes,
            // and the result is dropped.
            Codes(m.substr(0, us), &slot);
        }
    }
}

void BuildTailDic(const std::string& kind, std::ifstream& in, const std::string& dic_path,
                  const std::string& con_path) {
    TrieSet t;
    std::string con;
    // Maps a converted content to its id, not to a byte offset; the offset is found through info.
    // Entries with equal contents share one copy in con.
    std::map<std::string, int> offsets;
    std::vector<std::pair<int, uint8_t>> info;  // content offset and length per content id
    int entries = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++g_line;
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) Fail("entry is word<TAB>content");
        std::string word = Trim(line.substr(0, tab)), content = Trim(line.substr(tab + 1));
        if (kind == "cn")
            CheckCnContent(content);
        else
            CheckTailContent(kind, content);
        std::string ks = ToEucKr(content);
        // The length is stored in one byte, which sets the upper bound. The lower bound keeps a
        // length of 0 free for nodes where no entry ends.
        if (ks.empty() || ks.size() > 255) Fail("content must hold 1..255 bytes");
        if (ks.find('\0') != std::string::npos) Fail("content holds a zero byte");
        uint16_t slot = 0;
        std::vector<HANGUL> w = Codes(word, &slot);
        if (kind == "cn" && w.size() < 4) Fail("a compound noun has four syllables or more: " + word);
        if (kind == "btail" && w.size() != 2) Fail("a boundary entry is a pair of syllables: " + word);
        if (kind != "cn") {
            // Reversal lets a lookup walk a word from its end towards the front. It comes after
            // the length checks and before the slot is chosen, so a tail is filed under its last
            // syllable.
            std::vector<HANGUL> rev(w.rbegin(), w.rend());
            w = rev;
        }
        int s = GetTailHeaderIndex(w[0].j_code);
        if (s < 0) Fail("first character has no slot: " + word);
        int n = Child(t, t.top[size_t(s)], w[0].j_code);
        for (size_t i = 1; i < w.size(); ++i) {
            // Child may grow t.nodes and move every node, so it works on a copy of the child list,
            // which is written back afterwards through a fresh index.
            std::vector<int> kids = t.nodes[size_t(n)].kids;
            int c = Child(t, kids, w[i].j_code);
            t.nodes[size_t(n)].kids = kids;
            n = c;
        }
        // A node has room for one content, so a second entry for the same word cannot be kept
        // beside the first.
        if (t.nodes[size_t(n)].content >= 0) Fail("entry listed twice: " + word);
        auto it = offsets.find(ks);
        int id;
        if (it == offsets.end()) {
            id = int(info.size());
            // The offset is taken before the content is appended. If the first content has 12
            // bytes, it gets id 0 at offset 0 and the next new one gets id 1 at offset 12; a
            // repeat of the first reuses id 0.
            info.emplace_back(int(con.size()), uint8_t(ks.size()));
            offsets[ks] = id;
            con += ks;
        } else {
            id = it->second;
        }
        t.nodes[size_t(n)].content = id;
        ++entries;
    }
    if (entries == 0) Fail("no entries: an empty dictionary is not written");
    static DIC_HEADER header[kDicSlots];
    std::vector<std::string> blocks(kDicSlots);
    for (int s = 0; s < kDicSlots; ++s) {
        if (t.top[size_t(s)].empty()) continue;
        std::vector<TAILDIC_NODE> out;
        std::vector<std::pair<std::vector<int>, int>> pending;  // group, parent position (-1: top)
        pending.emplace_back(t.top[size_t(s)], -1);
        // Groups are laid out breadth first, with pending growing as the loop runs, so siblings
        // lie side by side and a child group always comes after its parent. For top nodes A and B
        // where A has child C, the order is A at 0, B at 1, C at 2.
        for (size_t g = 0; g < pending.size(); ++g) {
            // Copied because the emplace_back below may move the elements of pending.
            std::vector<int> group = pending[g].first;
            int parent = pending[g].second;
            int start = int(out.size());
            // The link is the distance in nodes from the parent to its first child: 2 - 0 = 2 for
            // A above. It is at least 1, so 0 can stand for no children. It is or-ed in because
            // the parent may already carry the last-sibling bit.
            if (parent >= 0) out[size_t(parent)].node_info |= uint32_t(start - parent);
            for (size_t k = 0; k < group.size(); ++k) {
                const TNode& tn = t.nodes[size_t(group[k])];
                TAILDIC_NODE d{};
                d.han.j_code = tn.han;
                // The top bit marks the end of a sibling group, which has no stored length of its
                // own.
                if (k + 1 == group.size()) d.node_info = 0x80000000u;
                if (tn.content >= 0) {
                    d.InfoStart = uint32_t(info[size_t(tn.content)].first);
                    d.InfoLen = info[size_t(tn.content)].second;
                }
                out.push_back(d);
                if (!tn.kids.empty()) pending.emplace_back(tn.kids, start + int(k));
            }
        }
        header[s].items = uint32_t(out.size());
        header[s].size = uint32_t(out.size() * sizeof(TAILDIC_NODE));
        blocks[size_t(s)].assign(reinterpret_cast<const char*>(out.data()), header[s].size);
    }
    std::vector<std::string> groups;
    Layout(header, groups, blocks);
    WriteFile(dic_path, header, groups);
    // The contents go to their own file with no header, so InfoStart counts from its first byte.
    FILE* f = fopen(con_path.c_str(), "wb");
    if (!f) Fail("cannot write " + con_path);
    fwrite(con.data(), 1, con.size(), f);
    if (fclose(f) != 0) Fail("write failed: " + con_path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: ma_dicwriter <main|josa|eomi|bojo|ntail|ptail|btail|cn> <source.txt> <outdir>\n");
        return 2;
    }
    std::string kind = argv[1], dir = argv[3];
    g_source = argv[2];
    std::ifstream in(argv[2]);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    static const std::map<std::string, std::string> kFiles = {
        {"main", "DICMAIN"},   {"josa", "DICJOSA"},   {"eomi", "DICEOMI"},   {"bojo", "DICBOJO"},
        {"ntail", "DICNTAIL"}, {"ptail", "DICPTAIL"}, {"btail", "DICBTAIL"}, {"cn", "DICCN"}};
    auto it = kFiles.find(kind);
    if (it == kFiles.end()) {
        fprintf(stderr, "unknown dictionary kind %s\n", kind.c_str());
        return 2;
    }
    std::string base = dir + "/" + it->second;
    // The kind was already checked against kFiles, so whatever is not a node kind here is one of
    // the four tail or compound kinds. Those produce a second file, and the two belong together
    // because the nodes hold offsets into the contents.
    if (kind == "main" || kind == "josa" || kind == "eomi" || kind == "bojo")
        BuildNodeDic(kind, in, base + ".DIC");
    else
        BuildTailDic(kind, in, base + ".DIC", base + ".CON");
    return 0;
}
