// Build-time generator of the analyser's constant code tables.
//
// Writes one C++ source holding conv_tbl, cnvt_tbl_jaso, jo2wan, NoJongIdx
// and HanjaTbl (declared in MorpAnal/dict/src/ma_codetables.h).
//   conv_tbl      KS X 1001 syllable -> Johab, from iconv (EUC-KR -> JOHAB)
//   cnvt_tbl_jaso KS X 1001 jamo -> the analyser's own jamo codes: a
//                 consonant is a final-only code (0x8440 + Johab final), a
//                 vowel a medial-only code (0x8401 + vowel << 5); ㄸ ㅃ ㅉ,
//                 which have no final form, get 0
//   jo2wan        inverse of the two tables over 0x8442..0xD3B7
//   NoJongIdx     per syllable with a final: the slot of the closest
//                 preceding syllable without one
//   HanjaTbl      reading of each KS X 1001 Hanja; iconv gives no readings,
//                 so they come from libhangul's hanja.txt and Unihan kHangul,
//                 choosing for each Hanja the smallest of its readings that
//                 keeps the table in reading order (KS X 1001 sorts its
//                 Hanja by reading)
// Usage: gen_codetables <out.cpp> <hanja.txt> [Unihan_Readings.txt.bz2]
#include <bzlib.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Conv(const char* from, const char* to, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return {};
  std::string out(in.size() * 4 + 8, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == (size_t)-1) return {};
  out.resize(out.size() - ol);
  return out;
}

uint32_t DecodeUtf8(const std::string& s, size_t& i) {
  unsigned char c = s[i];
  if (c < 0x80) { i += 1; return c; }
  int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  uint32_t cp = c & (0x3F >> n);
  for (int k = 1; k <= n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
  i += n + 1;
  return cp;
}

bool ReadBz2(const char* path, std::string& out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  int err = 0;
  BZFILE* b = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
  if (err != BZ_OK) { fclose(f); return false; }
  char buf[65536];
  while (err == BZ_OK) {
    int n = BZ2_bzRead(&err, b, buf, sizeof buf);
    if (n > 0) out.append(buf, n);
  }
  BZ2_bzReadClose(&err, b);
  fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: gen_codetables <out.cpp> <hanja.txt> [Unihan_Readings.txt.bz2]\n");
    return 2;
  }
  // conv_tbl
  std::vector<uint16_t> ks(2350), jo(2350);
  for (int i = 0; i < 2350; ++i) {
    int hi = 0xB0 + i / 94, lo = 0xA1 + i % 94;
    std::string in{char(hi), char(lo)};
    std::string o = Conv("EUC-KR", "JOHAB", in);
    if (o.size() != 2) { fprintf(stderr, "iconv JOHAB failed at %02X%02X\n", hi, lo); return 1; }
    ks[i] = uint16_t(hi << 8 | lo);
    jo[i] = uint16_t((unsigned char)o[0] << 8 | (unsigned char)o[1]);
  }
  if (jo[0] != 0x8861 || jo[2349] != 0xD3B7) { fprintf(stderr, "unexpected Johab table\n"); return 1; }
  // cnvt_tbl_jaso: KS X 1001 jamo order A4A1..A4D3.
  static const int kConsFinal[30] = {2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 15,
                                     16, 17, 19, 0, 20, 21, 22, 23, 24, 0, 25, 26, 27, 28, 29};
  static const int kVowel[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
  uint16_t jaso[51][2];
  for (int i = 0; i < 51; ++i) {
    jaso[i][0] = uint16_t(0xA4A1 + i);
    if (i < 30) jaso[i][1] = kConsFinal[i] ? uint16_t(0x8440 + kConsFinal[i]) : 0;
    else jaso[i][1] = uint16_t(0x8401 + (kVowel[i - 30] << 5));
  }
  // jo2wan
  const int kJoFirst = 0x8442, kJoLast = 0xD3B7;
  std::vector<uint16_t> jw_ks(kJoLast - kJoFirst + 1, 0), jw_slot(kJoLast - kJoFirst + 1, 50000);
  for (int i = 0; i < 2350; ++i) { jw_ks[jo[i] - kJoFirst] = ks[i]; jw_slot[jo[i] - kJoFirst] = uint16_t(i + 51); }
  for (int i = 0; i < 51; ++i)
    if (jaso[i][1]) { jw_ks[jaso[i][1] - kJoFirst] = jaso[i][0]; jw_slot[jaso[i][1] - kJoFirst] = uint16_t(i); }
  // NoJongIdx
  std::vector<uint16_t> nojong(2350, 0);
  int last_open = 0;
  for (int i = 0; i < 2350; ++i) {
    if ((jo[i] & 0x1F) == 1) { last_open = i + 51; continue; }
    nojong[i] = uint16_t(last_open);
  }
  // HanjaTbl
  std::map<uint32_t, std::set<uint16_t>> readings;  // code point -> KS X 1001 syllable codes
  std::map<uint32_t, uint16_t> uni2ks;
  for (int i = 0; i < 2350; ++i) {
    std::string u = Conv("EUC-KR", "UTF-8", std::string{char(ks[i] >> 8), char(ks[i] & 0xFF)});
    size_t p = 0;
    uni2ks[DecodeUtf8(u, p)] = ks[i];
  }
  {
    std::ifstream in(argv[2]);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      size_t c1 = line.find(':');
      if (c1 == std::string::npos) continue;
      size_t c2 = line.find(':', c1 + 1);
      if (c2 == std::string::npos) continue;
      std::string hg = line.substr(0, c1), hj = line.substr(c1 + 1, c2 - c1 - 1);
      size_t a = 0, b = 0;
      if (hg.empty() || hj.empty()) continue;
      uint32_t g = DecodeUtf8(hg, a), j = DecodeUtf8(hj, b);
      if (a != hg.size() || b != hj.size()) continue;
      auto it = uni2ks.find(g);
      if (it != uni2ks.end()) readings[j].insert(it->second);
    }
  }
  if (argc > 3) {
    std::string data;
    if (ReadBz2(argv[3], data)) {
      std::istringstream in(data);
      std::string line;
      while (std::getline(in, line)) {
        if (line.compare(0, 2, "U+") != 0) continue;
        size_t t1 = line.find('\t');
        if (t1 == std::string::npos || line.compare(t1 + 1, 8, "kHangul\t") != 0) continue;
        uint32_t cp = std::stoul(line.substr(2, t1 - 2), nullptr, 16);
        std::string v = line.substr(t1 + 9);
        size_t p = 0;
        while (p < v.size()) {
          uint32_t g = DecodeUtf8(v, p);
          auto it = uni2ks.find(g);
          if (it != uni2ks.end()) readings[cp].insert(it->second);
          while (p < v.size() && v[p] != ' ') ++p;
          while (p < v.size() && v[p] == ' ') ++p;
        }
      }
    }
  }
  std::vector<uint16_t> hanja(4888, 0);
  uint16_t prev = 0xB0A1;
  int guessed = 0;
  for (int i = 0; i < 4888; ++i) {
    int hi = 0xCA + i / 94, lo = 0xA1 + i % 94;
    std::string u = Conv("EUC-KR", "UTF-8", std::string{char(hi), char(lo)});
    uint16_t pick = 0;
    if (!u.empty()) {
      size_t p = 0;
      uint32_t cp = DecodeUtf8(u, p);
      auto it = readings.find(cp);
      if (it != readings.end()) {
        auto r = it->second.lower_bound(prev);
        if (r != it->second.end()) pick = *r;
      }
    }
    if (!pick) { pick = prev; ++guessed; }
    hanja[i] = pick;
    prev = pick;
  }
  FILE* out = fopen(argv[1], "w");
  if (!out) { perror(argv[1]); return 1; }
  fprintf(out, "// Generated by gen_codetables; do not edit.\n#include \"ma_codetables.h\"\n\n");
  fprintf(out, "const uint16_t conv_tbl[2350][2] = {\n");
  for (int i = 0; i < 2350; ++i) fprintf(out, "{0x%04X,0x%04X},%s", ks[i], jo[i], i % 6 == 5 ? "\n" : "");
  fprintf(out, "};\n\nconst uint16_t cnvt_tbl_jaso[51][2] = {\n");
  for (int i = 0; i < 51; ++i) fprintf(out, "{0x%04X,0x%04X},%s", jaso[i][0], jaso[i][1], i % 6 == 5 ? "\n" : "");
  fprintf(out, "};\n\nconst uint16_t jo2wan[20342][3] = {\n");
  for (size_t i = 0; i < jw_ks.size(); ++i)
    fprintf(out, "{0x%04X,0x%04X,%u},%s", unsigned(i + kJoFirst), jw_ks[i], jw_slot[i], i % 5 == 4 ? "\n" : "");
  fprintf(out, "};\n\nconst uint16_t NoJongIdx[2350] = {\n");
  for (int i = 0; i < 2350; ++i) fprintf(out, "%u,%s", nojong[i], i % 12 == 11 ? "\n" : "");
  fprintf(out, "};\n\nconst uint16_t HanjaTbl[4888] = {\n");
  for (int i = 0; i < 4888; ++i) fprintf(out, "0x%04X,%s", hanja[i], i % 10 == 9 ? "\n" : "");
  fprintf(out, "};\n");
  fclose(out);
  if (guessed) fprintf(stderr, "gen_codetables: %d Hanja without reading data took the preceding reading\n", guessed);
  return 0;
}
