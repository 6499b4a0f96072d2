// Build-time generator of the indexer's Hanja data from open data:
//   libhangul's hanja.txt ("reading:hanja:meaning" lines, BSD licence),
//   Unihan_Readings (kHangul), Unihan_Variants (simplified, semantic and
//   traditional variants) and UnicodeData (compatibility decompositions).
// Writes the compiled-in map HjHgMap (C++ source), "HANJA2HANGUL.TBL" and
// "hv_table" in the formats documented in idx_hanja.h, and the analyser's
// HanjaTbl (C++ source: the KS X 1001 code of the reading of each KS X 1001
// Hanja, see ma_codetables.h), so that both follow one reading rule.
//
// The usual reading of a Hanja of KS X 1001 is the reading under which the
// standard files it (its Hanja rows are ordered by reading); the reading of
// each row position follows from the readings of its characters (iconv
// gives the positions). Other Hanja take their first Unihan reading, then
// libhangul's, then the reading of the character they decompose to.
//
// A KS X 1001 row position without reading data takes the reading of the
// position before it (the rows are in reading order).
//
// Usage: hanja_gen HANJA_TXT UNIHAN_READINGS(.bz2) UNIHAN_VARIANTS(.bz2)
//                  UNICODE_DATA OUT_MAP_CPP OUT_TBL OUT_HV OUT_KS_TBL_CPP
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "share/iconv_str.h"

namespace {

constexpr int kTableRows = 70000;
constexpr size_t kReadingMax = 49;
constexpr size_t kVariantMax = 11877;
constexpr size_t kListMax = 9;

bool inHanjaRanges(uint32_t c) {
    return (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xF900 && c <= 0xFA2D);
}

bool isSyllable(uint32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Decodes one UTF-8 character at s[i]; advances i. 0 on a bad sequence.
uint32_t decode(const std::string& s, size_t& i) {
    unsigned char b = s[i];
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + n > s.size()) {
        i = s.size();
        return 0;
    }
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return c;
}

std::string encode(uint32_t c) {
    std::string o;
    if (c < 0x80) {
        o += static_cast<char>(c);
    } else if (c < 0x800) {
        o += static_cast<char>(0xC0 | (c >> 6));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        o += static_cast<char>(0xE0 | (c >> 12));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (c >> 18));
        o += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

// Whole text of a file; a name ending in ".bz2" is read through
// `bzip2 -dc` (fork and exec, no shell).
bool readAll(const std::string& path, std::string& out) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bz2") == 0) {
        int fd[2];
        if (pipe(fd) != 0) return false;
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(fd[1], 1);
            close(fd[0]);
            close(fd[1]);
            const char* argv[] = {"bzip2", "-dc", path.c_str(), nullptr};
            execvp("bzip2", const_cast<char* const*>(argv));
            _exit(127);
        }
        close(fd[1]);
        char buf[65536];
        ssize_t n;
        while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, n);
        close(fd[0]);
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

uint32_t hexCode(const std::string& s) {  // "U+XXXX..."
    return static_cast<uint32_t>(std::strtoul(s.c_str() + 2, nullptr, 16));
}

void addUnique(std::vector<uint32_t>& v, uint32_t c) {
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
}

struct Data {
    std::map<uint32_t, std::vector<uint32_t>> unihan;     // kHangul order
    std::map<uint32_t, std::vector<uint32_t>> libhangul;  // file order
    std::map<uint32_t, uint32_t> decomposition;
    std::map<uint32_t, std::vector<uint32_t>> lists[3];  // S, V, T
};

void parseLibhangul(const std::string& text, Data& d) {
    for (const std::string& l : lines(text)) {
        if (l.empty() || l[0] == '#') continue;
        size_t a = l.find(':');
        if (a == std::string::npos) continue;
        size_t b = l.find(':', a + 1);
        if (b == std::string::npos) continue;
        std::string reading = l.substr(0, a), hanja = l.substr(a + 1, b - a - 1);
        size_t i = 0, j = 0;
        uint32_t r = decode(reading, i), h = decode(hanja, j);
        if (i != reading.size() || j != hanja.size() || !isSyllable(r) || !inHanjaRanges(h)) continue;
        addUnique(d.libhangul[h], r);
    }
}

void parseUnihanReadings(const std::string& text, Data& d) {
    for (const std::string& l : lines(text)) {
        if (l.compare(0, 2, "U+") != 0) continue;
        size_t t1 = l.find('\t'), t2 = l.find('\t', t1 + 1);
        if (t2 == std::string::npos || l.compare(t1 + 1, t2 - t1 - 1, "kHangul") != 0) continue;
        uint32_t c = hexCode(l);
        std::istringstream in(l.substr(t2 + 1));
        for (std::string item; in >> item;) {
            size_t i = 0;
            uint32_t r = decode(item, i);
            if (isSyllable(r)) addUnique(d.unihan[c], r);
        }
    }
}

void parseUnihanVariants(const std::string& text, Data& d) {
    const char* kinds[3] = {"kSimplifiedVariant", "kSemanticVariant", "kTraditionalVariant"};
    for (const std::string& l : lines(text)) {
        if (l.compare(0, 2, "U+") != 0) continue;
        size_t t1 = l.find('\t'), t2 = l.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        std::string kind = l.substr(t1 + 1, t2 - t1 - 1);
        for (int k = 0; k < 3; ++k) {
            if (kind != kinds[k]) continue;
            uint32_t c = hexCode(l);
            std::istringstream in(l.substr(t2 + 1));
            for (std::string item; in >> item;) {
                uint32_t v = hexCode(item.substr(0, item.find('<')));
                if (v != c) addUnique(d.lists[k][c], v);
            }
        }
    }
}

void parseUnicodeData(const std::string& text, Data& d) {
    for (const std::string& l : lines(text)) {
        std::vector<std::string> f;
        std::istringstream in(l);
        for (std::string x; std::getline(in, x, ';');) f.push_back(x);
        if (f.size() < 6 || f[5].empty() || f[5][0] == '<' || f[5].find(' ') != std::string::npos) continue;
        uint32_t c = static_cast<uint32_t>(std::strtoul(f[0].c_str(), nullptr, 16));
        if (c >= 0xF900 && c <= 0xFAFF)
            d.decomposition[c] = static_cast<uint32_t>(std::strtoul(f[5].c_str(), nullptr, 16));
    }
}

std::vector<uint32_t> allReadings(const Data& d, uint32_t c) {
    std::vector<uint32_t> r;
    auto u = d.unihan.find(c);
    if (u != d.unihan.end())
        for (uint32_t x : u->second) addUnique(r, x);
    auto h = d.libhangul.find(c);
    if (h != d.libhangul.end())
        for (uint32_t x : h->second) addUnique(r, x);
    if (r.empty()) {
        auto dc = d.decomposition.find(c);
        if (dc != d.decomposition.end() && dc->second != c) return allReadings(d, dc->second);
    }
    return r;
}

// Two-byte KS X 1001 (EUC-KR) code of a character, or -1.
int ksCode(uint32_t c) {
    const uint32_t in = c;  // UTF-32LE on x86-64
    const char* ip = reinterpret_cast<const char*>(&in);
    char* out = nullptr;
    size_t n = 0;
    int code = -1;
    if (iconv_string("EUC-KR", "UTF-32LE", ip, ip + sizeof in, &out, &n) == 0 && n == 2)
        code = static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]);
    free(out);
    return code;
}

// Row position of a Hanja in the KS X 1001 Hanja rows (0xCA-0xFD), or -1.
int ksPosition(uint32_t c) {
    const int ks = ksCode(c);
    const int hi = ks >> 8, lo = ks & 0xFF;
    if (ks < 0 || hi < 0xCA || hi > 0xFD || lo < 0xA1 || lo > 0xFE) return -1;
    return (hi - 0xCA) * 94 + (lo - 0xA1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr,
                     "usage: %s HANJA_TXT UNIHAN_READINGS UNIHAN_VARIANTS UNICODE_DATA "
                     "OUT_MAP_CPP OUT_TBL OUT_HV OUT_KS_TBL_CPP\n",
                     argv[0]);
        return 2;
    }
    Data d;
    std::string text;
    const char* names[4] = {argv[1], argv[2], argv[3], argv[4]};
    void (*parsers[4])(const std::string&, Data&) = {parseLibhangul, parseUnihanReadings, parseUnihanVariants,
                                                     parseUnicodeData};
    for (int i = 0; i < 4; ++i) {
        text.clear();
        if (!readAll(names[i], text)) {
            std::fprintf(stderr, "hanja_gen: cannot read %s\n", names[i]);
            return 1;
        }
        parsers[i](text, d);
    }

    std::vector<uint16_t> map(65536);
    for (uint32_t c = 0; c < 65536; ++c) map[c] = static_cast<uint16_t>(c);
    std::map<uint32_t, std::vector<uint32_t>> readings;
    for (uint32_t c = 0x3400; c <= 0xFA2D; ++c) {
        if (!inHanjaRanges(c)) continue;
        std::vector<uint32_t> r = allReadings(d, c);
        if (r.empty()) continue;
        readings[c] = r;
        map[c] = static_cast<uint16_t>(r[0]);
    }

    // KS X 1001: the reading group of each row position.
    if (ksCode(0xAC00) < 0) {  // 가
        std::fprintf(stderr, "hanja_gen: no EUC-KR converter\n");
        return 1;
    }
    std::vector<uint32_t> atPos(94 * 52, 0);
    for (const auto& [c, r] : readings) {
        int p = ksPosition(c);
        if (p >= 0 && !atPos[p]) atPos[p] = c;
    }
    uint32_t group = 0xAC00;  // 가, the first reading of the rows
    std::vector<uint32_t> groupAt(atPos.size());
    for (size_t p = 0; p < atPos.size(); ++p) {
        const uint32_t c = atPos[p];
        if (c) {
            const std::vector<uint32_t>& r = readings[c];
            if (std::find(r.begin(), r.end(), group) == r.end()) {
                uint32_t next = 0;
                for (uint32_t x : r)
                    if (x > group && (!next || x < next)) next = x;
                if (next) group = next;
            }
            if (std::find(r.begin(), r.end(), group) != r.end()) map[c] = static_cast<uint16_t>(group);
        }
        groupAt[p] = group;
    }

    // The analyser's table: the reading group of every row position, as the
    // KS X 1001 code of its syllable.
    {
        std::ofstream o(argv[8]);
        o << "// Generated by hanja_gen from libhangul's hanja.txt and Unihan; do not edit.\n"
             "#include <cstdint>\n\nextern const uint16_t HanjaTbl[4888];\n"
             "const uint16_t HanjaTbl[4888] = {\n";
        for (size_t p = 0; p < 4888; ++p) {
            const int ks = ksCode(groupAt[p]);
            if (ks < 0) {
                std::fprintf(stderr, "hanja_gen: reading U+%04X is not a KS X 1001 syllable\n", groupAt[p]);
                return 1;
            }
            o << ks << (p % 16 == 15 ? ",\n" : ",");
        }
        o << "};\n";
        if (!o) return 1;
    }

    // The compiled-in map.
    {
        std::ofstream o(argv[5]);
        o << "// Generated by hanja_gen from libhangul's hanja.txt and Unihan; do not edit.\n"
             "#include <cstdint>\n\nextern const uint16_t HjHgMap[65536];\n"
             "const uint16_t HjHgMap[65536] = {\n";
        for (uint32_t c = 0; c < 65536; ++c) o << map[c] << (c % 16 == 15 ? ",\n" : ",");
        o << "};\n";
        if (!o) return 1;
    }

    // Readings table: the usual reading first, the others in Hangul order.
    {
        std::ofstream o(argv[6], std::ios::binary);
        bool first = true;
        uint32_t firstCode = 0;
        for (const auto& [c, r] : readings) {
            if (first) firstCode = c;
            if (c - firstCode >= static_cast<uint32_t>(kTableRows)) break;
            std::vector<uint32_t> rest;
            for (uint32_t x : r)
                if (x != map[c]) rest.push_back(x);
            std::sort(rest.begin(), rest.end());
            std::string t = encode(map[c]);
            for (uint32_t x : rest) {
                std::string s = " " + encode(x);
                if (t.size() + s.size() > kReadingMax) break;
                t += s;
            }
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X\t", c);
            o << code << t << (first ? "$$$\n" : "$\n");
            first = false;
        }
        if (!o) return 1;
    }

    // Variant table: the Hanja with at least one list, ascending; the table's
    // limit keeps the lowest codes (all of the BMP, then the first of the
    // supplementary planes).
    {
        std::set<uint32_t> codes;
        for (const auto& l : d.lists)
            for (const auto& e : l) codes.insert(e.first);
        std::ofstream o(argv[7], std::ios::binary);
        size_t n = 0;
        const char* marks[3] = {"$S", "$V", "$T"};
        for (uint32_t c : codes) {
            if (n++ >= kVariantMax) break;
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", c);
            o << buf;
            for (int k = 0; k < 3; ++k) {
                auto it = d.lists[k].find(c);
                if (it == d.lists[k].end()) continue;
                o << ' ' << marks[k];
                for (size_t i = 0; i < it->second.size() && i < kListMax; ++i) {
                    std::snprintf(buf, sizeof buf, "U+%04X", it->second[i]);
                    o << ' ' << buf;
                }
            }
            o << '\n';
        }
        if (!o) return 1;
    }
    return 0;
}
