// Build-time converter of an open Korean vocabulary into the main
// dictionary's source list (not installed).
//
// Usage: ma_hunspell_conv <ko.aff> <ko.dic> <main.txt> <out.txt> [<hanja.txt>]
// Reads Debian's hunspell-ko (hunspell-dict-ko: MPL-1.1, GPL-2+ or
// LGPL-2.1+), which is installed by the setup and never copied into the
// repository, merges it with the hand-written list main.txt and writes one
// list in ma_dicwriter's "main" format (word code [code ...]). The
// hand-written entries win: a word of that list keeps its codes (a word
// listed without codes drops the source's nouns of that spelling), and the
// source's noun readings of the same spelling are dropped (가, 이 are no
// nouns for the analyser); only the source's predicate, adverb and
// determiner readings are added to it (주 of 줍다 beside the hand-written 주
// of 주다). With hanja.txt (Debian's libhangul-data, LGPL-2.1+, read where
// the package installs it) the Sino-Korean words of the Hanja table that the
// vocabulary lacks are added as nouns (AddHanjaWords). A summary goes to
// standard output.
//
// ma_hunspell_conv --word-lists <ko.aff> <ko.dic> <main.txt> <dir> <out.cpp>
// writes the retrieval engine's built-in word lists instead (a C++ source
// for varivuz/word_lists.h), from the same reading of the source merged
// with the hand-written lists <dir>/<name>.txt, whose words always stay in:
//   - verbs: every predicate of the source in dictionary form and with the
//     forms that its own affix rules give for the common endings
//     (CommonEnding below);
//   - adverbs: the source's adverbs;
//   - verbal_nouns: every noun N of the source (two syllables or more) with
//     a predicate N하다 of the source, whatever the hand-written list says;
//   - manual_stopwords: the pronouns (37) and numerals (36) without another
//     noun reading;
//   - stem_usages: all the forms of the predicates that the hand-written
//     usages are forms of.
// A spelling that the main vocabulary reads as a noun (가게, 사고, 높이) goes
// into neither the verbs nor the adverbs.
//
// The source stores words as conjoining jamo and gives each entry an affix
// alias (AF); the classes are told apart by the affix flags:
//   - ONLYINCOMPOUND and FORBIDDENWORD entries (compound pieces such as
//     가감하여, misspellings) are skipped.
//   - Nouns carry the particle classes (a flag with the rules 0 -> 이 or
//     0 -> 가). Their compound flags give the subclass: 6 or 7 (pronouns)
//     37; 23 to 29 (numerals) 36; 13 (unit nouns) 32 and 31, so that a unit
//     noun such as 단계 or 센티미터 is still an index word; any other noun 32.
//   - A noun N that has a predicate N하다 gets 33 when N하다 is a verb (its
//     flags add 는 to the stem) and 34 when it is an adjective; N스럽다 or
//     N롭다 give 34 (those suffixes need a stative noun). N하다, N당하다,
//     N스럽다 and N롭다 are then not stored as predicates, nor are N되다,
//     N시키다, N답다, N없다, N있다 and N같다 after any noun: the analyser reads
//     them as the noun and its predicate-forming suffix, which keeps the
//     noun as an index word. A noun of one syllable is left out of this
//     (원하다, 피하다, 약하다 are no 원, 피, 약 + 하다), and N하다 stays a
//     predicate when N has neither 33 nor 34.
//   - Predicates (dictionary form ending in 다, flags that strip 다): the
//     stem without 다 as 52 (verb) or 50 (adjective), and the surface forms
//     that the analyser's irregular and contracted classes expect. The class
//     is read from the source's own connective form (the rule that gives
//     stem + 아서/어서): comparing that 아/어 form F with the stem S tells
//     돕다 (도와: ㅂ) from 잡다 (잡아: regular), which the spelling cannot.
//        F = S + 어/아/여, or F = S             regular only
//        ㄷ final -> ㄹ + 어 (들어)              55, F without 어 (들)
//        ㅅ final dropped + 어 (지어)           53 verb / 54 adjective (지)
//        ㅂ final dropped + 워/와 (도와)          56 verb / 57 adjective (도)
//        S + 러 (이르러)                       62 verb / 61 adjective (이르), no 52/50
//        ...ㅣ -> ...ㅕ (마셔)                  73 / 74 (마셔)
//        ...ㅗ/ㅜ -> ...ㅘ/ㅝ (봐, 줘)           72 (봐)
//        푸 -> 퍼                              60 (퍼)
//        ...ㅚ -> ...ㅙ (돼)                    75 / 76 (돼)
//        ...하 -> ...해                         70 / 69 (해)
//        ...ㅡ -> ...ㅓ/ㅏ (써, 바빠, 따라)       65 / 66 (써)
//        ...ㅎ -> ...ㅐ/ㅒ/ㅖ (파래, 하얘)        58 (파래) and 58 without ㅎ (파라)
//        ..르 -> ..ㄹ라/ㄹ러 (불러)              64 / 63 (불러)
//     A stem ending in ㄹ also gets its form without ㄹ as 67 / 68 (사 for
//     살다), before ㄴ, ㅂ, ㅅ and 오.
//   - Adverbs (only the particle flags of 도, 만 ...): 1.
//   - Entries without flags are determiners and interjections, which the
//     source does not tell apart: 20. Skipped when the word is a noun,
//     predicate or adverb elsewhere in the source (가공적, the determiner
//     twin of the noun), or when it splits into nouns of two syllables or
//     more (사업자등록번호): the analyser decomposes those itself.
// Words with a syllable outside the 2,350 KS X 1001 syllables (or with
// digits, letters, lone jamo) cannot be stored and are skipped; the summary
// counts them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "share/iconv_str.h"

namespace {

using U32 = std::u32string;

[[noreturn]] void Fail(const std::string& msg) {
    fprintf(stderr, "ma_hunspell_conv: %s\n", msg.c_str());
    exit(1);
}

// ---- text ----

U32 FromUtf8(const std::string& s) {
    U32 out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        out += cp;
        i += size_t(n);
    }
    return out;
}

std::string ToUtf8(const U32& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
int ChoOf(char32_t c) { return int(c - 0xAC00) / 588; }
int JungOf(char32_t c) { return int(c - 0xAC00) % 588 / 28; }
int JongOf(char32_t c) { return int(c - 0xAC00) % 28; }
char32_t Syl(int cho, int jung, int jong) { return char32_t(0xAC00 + (cho * 21 + jung) * 28 + jong); }
char32_t WithJong(char32_t c, int jong) { return Syl(ChoOf(c), JungOf(c), jong); }

// Unicode vowel and final indexes used below.
enum Jung {
    A = 0,
    AE = 1,
    YA = 2,
    YAE = 3,
    EO = 4,
    E = 5,
    YEO = 6,
    YE = 7,
    O = 8,
    WA = 9,
    WAE = 10,
    OE = 11,
    U = 13,
    WO = 14,
    EU = 18,
    I = 20
};
enum Jong { NONE = 0, FD = 7, FR = 8, FB = 17, FS = 19, FH = 27 };
constexpr int kChoP = 17;

// Conjoining jamo to syllables; false when something is left over (a lone
// jamo, a digit or letter: nothing the analyser could look up).
bool Compose(const U32& in, U32* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        char32_t c = in[i];
        if (IsSyllable(c)) {
            // A stored syllable may still take a final jamo.
            if (i + 1 < in.size() && in[i + 1] >= 0x11A8 && in[i + 1] <= 0x11C2 && JongOf(c) == 0) {
                out->push_back(WithJong(c, int(in[i + 1] - 0x11A7)));
                i += 2;
            } else {
                out->push_back(c);
                ++i;
            }
            continue;
        }
        if (c < 0x1100 || c > 0x1112 || i + 1 >= in.size() || in[i + 1] < 0x1161 || in[i + 1] > 0x1175) return false;
        int jong = 0;
        if (i + 2 < in.size() && in[i + 2] >= 0x11A8 && in[i + 2] <= 0x11C2) jong = int(in[i + 2] - 0x11A7);
        out->push_back(Syl(int(c - 0x1100), int(in[i + 1] - 0x1161), jong));
        i += jong ? 3 : 2;
    }
    return !out->empty();
}

// Syllables to conjoining jamo: the source mixes both in its affixes.
U32 Decompose(const U32& in) {
    U32 out;
    for (char32_t c : in) {
        if (!IsSyllable(c)) {
            out += c;
            continue;
        }
        out += char32_t(0x1100 + ChoOf(c));
        out += char32_t(0x1161 + JungOf(c));
        if (JongOf(c)) out += char32_t(0x11A7 + JongOf(c));
    }
    return out;
}

bool EndsWith(const U32& s, const U32& suf) {
    return s.size() >= suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0;
}

// An append (in jamo) that makes the connective 아서/어서: 서 after a vowel of
// the 아/어 family or right after the stem (가서), not 고서, 면서 ...
bool Connective(const U32& app) {
    static const U32 kVowels = U"\u1165\u1161\u1167\u1162\u116A\u116F\u116B\u1164\u1168\u1166";
    return EndsWith(app, U"\u1109\u1165") && (app.size() == 2 || kVowels.find(app[app.size() - 3]) != U32::npos);
}

// The affix class of the connective: every rule gives it, alone or with
// 는, 도, 요 after it (어서는, 어선, 어서도, 어서요).
bool ConnectiveClass(U32 app) {
    for (const U32& tail : {U32(U"\u1102\u1173\u11AB"), U32(U"\u1103\u1169"), U32(U"\u110B\u116D")})
        if (EndsWith(app, tail)) {
            app.resize(app.size() - tail.size());
            break;
        }
    if (!app.empty() && app.back() == 0x11AB) app.pop_back();  // 선
    return Connective(app);
}

// Every syllable is one of the 2,350 of KS X 1001: the whole word converts
// to EUC-KR. The word is complete UTF-8, so a conversion failing with EINVAL
// means that there is no converter at all.
bool Storable(const U32& w) {
    const std::string in = ToUtf8(w);
    size_t n = 0;
    errno = 0;
    if (iconv_string("EUC-KR", "UTF-8", in.data(), in.data() + in.size(), nullptr, &n) == 0) return true;
    if (errno == EINVAL) Fail("iconv_open EUC-KR failed");
    return false;
}

// ---- the affix file ----

struct CondTok {
    bool any = false, neg = false;
    U32 set;  // one character, or the members of [...]
};
struct Rule {
    U32 strip, append;
    std::vector<CondTok> cond;
};

std::vector<CondTok> ParseCond(const U32& c) {
    std::vector<CondTok> out;
    for (size_t i = 0; i < c.size(); ++i) {
        CondTok t;
        if (c[i] == U'.') {
            t.any = true;
        } else if (c[i] == U'[') {
            size_t j = c.find(U']', i);
            if (j == U32::npos) Fail("bad affix condition");
            size_t b = i + 1;
            if (b < j && c[b] == U'^') {
                t.neg = true;
                ++b;
            }
            t.set = c.substr(b, j - b);
            i = j;
        } else {
            t.set = c.substr(i, 1);
        }
        out.push_back(t);
    }
    return out;
}

bool CondMatches(const std::vector<CondTok>& cond, const U32& w) {
    if (cond.size() > w.size()) return false;
    size_t base = w.size() - cond.size();
    for (size_t k = 0; k < cond.size(); ++k) {
        const CondTok& t = cond[k];
        if (t.any) continue;
        bool in = t.set.find(w[base + k]) != U32::npos;
        if (in == t.neg) return false;
    }
    return true;
}

struct Affixes {
    std::unordered_map<int, std::vector<Rule>> sfx;
    std::vector<std::vector<int>> aliases;  // AF n: index n - 1
    int only_in_compound = -1, forbidden = -1;
};

std::vector<int> ParseFlags(const std::string& s) {
    std::vector<int> out;
    std::stringstream ss(s);
    for (std::string t; std::getline(ss, t, ',');)
        if (!t.empty()) out.push_back(atoi(t.c_str()));
    return out;
}

Affixes ReadAffixes(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path + " (Debian's hunspell-ko: run scripts/install-deps.sh)");
    Affixes a;
    bool af_header = true;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string kw;
        ls >> kw;
        if (kw == "AF") {
            std::string v;
            ls >> v;
            if (af_header)
                af_header = false;  // the first AF line gives the count
            else
                a.aliases.push_back(ParseFlags(v));
        } else if (kw == "ONLYINCOMPOUND") {
            ls >> a.only_in_compound;
        } else if (kw == "FORBIDDENWORD") {
            ls >> a.forbidden;
        } else if (kw == "SFX") {
            std::string flag, strip, append, cond;
            ls >> flag >> strip >> append >> cond;
            if (cond.empty()) continue;  // the class header
            size_t slash = append.find('/');
            if (slash != std::string::npos) append.resize(slash);
            Rule r;
            r.strip = strip == "0" ? U32() : Decompose(FromUtf8(strip));
            r.append = append == "0" ? U32() : Decompose(FromUtf8(append));
            r.cond = ParseCond(FromUtf8(cond));
            a.sfx[atoi(flag.c_str())].push_back(std::move(r));
        }
    }
    if (a.sfx.empty() || a.aliases.empty()) Fail(path + " holds no affix classes");
    return a;
}

// ---- the converted vocabulary ----

constexpr char32_t kDa = U'다';

struct Entry {
    std::vector<int> codes;
};

struct Vocabulary {
    std::map<U32, Entry> words;  // sorted output
    void Add(const U32& w, int code) {
        std::vector<int>& c = words[w].codes;
        if (std::find(c.begin(), c.end(), code) == c.end()) c.push_back(code);
    }
};

bool IsNounCode(int c) { return (c >= 30 && c <= 41) || (c >= 90 && c <= 94); }

struct Predicate {
    U32 stem;
    bool verb = false;
    std::vector<U32> forms;  // the source's 아/어 forms
};

struct Counts {
    int entries = 0, compound_only = 0, not_hangul = 0, not_ks = 0, nouns = 0, predicates = 0, suffix_read = 0,
        adverbs = 0, determiners = 0, determiner_twins = 0, determiner_compounds = 0, unclassified = 0, surface = 0,
        hand = 0, hand_over = 0, hanja = 0;
};

// The surface entries of one predicate, by comparing its 아/어 form F with S.
void AddPredicate(const Predicate& p, Vocabulary* v, Counts* n) {
    const U32& S = p.stem;
    char32_t s = S.back();
    bool regular = true, known = p.forms.empty();
    auto add = [&](const U32& w, int verb_code, int adj_code) {
        if (!Storable(w)) {
            ++n->not_ks;  // 아뢔 of 아뢰다: no KS X 1001 syllable
            return;
        }
        v->Add(w, p.verb ? verb_code : adj_code);
        ++n->surface;
    };
    for (const U32& F : p.forms) {
        char32_t f = F.back();
        U32 head = S.substr(0, S.size() - 1);
        if ((F.size() == S.size() + 1 && F.compare(0, S.size(), S) == 0 && (f == U'아' || f == U'어' || f == U'여')) ||
            F == S) {
            known = true;
            continue;
        }
        if (F.size() == S.size() + 1 && F.compare(0, head.size(), head) == 0 &&
            (f == U'어' || f == U'아' || f == U'워' || f == U'와')) {
            char32_t g = F[F.size() - 2];
            U32 base = F.substr(0, F.size() - 1);
            if (JongOf(s) == FD && g == WithJong(s, FR) && f != U'워' && f != U'와') {
                add(base, 55, 55);
            } else if (JongOf(s) == FS && g == WithJong(s, NONE) && f != U'워' && f != U'와') {
                add(base, 53, 54);
            } else if (JongOf(s) == FB && g == WithJong(s, NONE) && (f == U'워' || f == U'와')) {
                add(base, 56, 57);
            } else {
                continue;
            }
            known = true;
            continue;
        }
        if (F.size() == S.size() + 1 && F.compare(0, S.size(), S) == 0 && f == U'러') {
            add(S, 62, 61);
            regular = false;
            known = true;
            continue;
        }
        if (F.size() == S.size() && F.compare(0, head.size(), head) == 0 && IsSyllable(f) && ChoOf(f) == ChoOf(s) &&
            JongOf(f) == NONE) {
            int sv = JungOf(s), fv = JungOf(f);
            bool bare = JongOf(s) == NONE;
            if (bare && sv == I && fv == YEO)
                add(F, 73, 74);
            else if (bare && ((sv == O && fv == WA) || (sv == U && fv == WO)))
                add(F, 72, 72);
            else if (bare && sv == U && fv == EO && ChoOf(s) == kChoP)
                add(F, 60, 60);
            else if (bare && sv == OE && fv == WAE)
                add(F, 75, 76);
            else if (bare && s == U'하' && f == U'해')
                add(F, 70, 69);
            else if (bare && sv == EU && (fv == EO || fv == A))
                add(F, 65, 66);
            else if (JongOf(s) == FH && S.size() >= 2 && (fv == AE || fv == YAE || fv == YE)) {
                add(F, 58, 58);
                add(head + WithJong(s, NONE), 58, 58);
            } else {
                continue;
            }
            known = true;
            continue;
        }
        if (S.size() >= 2 && F.size() == S.size() && s == U'르' && (f == U'라' || f == U'러') &&
            F.compare(0, S.size() - 2, S, 0, S.size() - 2) == 0 && JongOf(S[S.size() - 2]) == NONE &&
            F[F.size() - 2] == WithJong(S[S.size() - 2], FR)) {
            add(F, 64, 63);
            known = true;
            continue;
        }
    }
    if (!known) ++n->unclassified;
    if (regular) v->Add(S, p.verb ? 52 : 50);
    if (JongOf(s) == FR) add(S.substr(0, S.size() - 1) + WithJong(s, NONE), 67, 68);
    ++n->predicates;
}

// Splits w into nouns of two syllables or more (at least two of them).
bool SplitsIntoNouns(const U32& w, const std::set<U32>& nouns, size_t from = 0, int parts = 0) {
    if (from == w.size()) return parts >= 2;
    for (size_t len = w.size() - from; len >= 2; --len)
        if (nouns.count(w.substr(from, len)) && SplitsIntoNouns(w, nouns, from + len, parts + 1)) return true;
    return false;
}

bool IsHanja(char32_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

// The Sino-Korean words of libhangul's Hanja table (reading:hanja:gloss a
// line) as common nouns (32), for the words the rest of the vocabulary
// lacks. Only readings of two or three syllables written wholly in Hanja
// are taken, and none that the analyser would otherwise read as something
// shorter with an ending or particle: a reading is left out when the
// vocabulary already has it in any reading, when all but its last syllable
// is a word or predicate stem of the vocabulary (색의 is 색 + 의, 하여 and
// 위한 are forms of 하다 and 위하다), or when it splits into nouns.
void AddHanjaWords(const std::string& path, const std::map<U32, Predicate>& preds,
                   const std::map<U32, std::vector<int>>& hand, Vocabulary* voc, Counts* n) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path + " (Debian's libhangul-data: run scripts/install-deps.sh)");
    std::set<U32> nouns, taken;
    for (const auto& [w, e] : voc->words)
        if (std::any_of(e.codes.begin(), e.codes.end(), IsNounCode)) nouns.insert(w);
    for (const auto& [w, c] : hand)
        if (std::any_of(c.begin(), c.end(), IsNounCode)) nouns.insert(w);
    auto known = [&](const U32& w) { return voc->words.count(w) || hand.count(w) || preds.count(w); };
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const U32 reading = FromUtf8(line.substr(0, a)), hanja = FromUtf8(line.substr(a + 1, b - a - 1));
        if (reading.size() < 2 || reading.size() > 3 || hanja.size() != reading.size()) continue;
        if (!std::all_of(reading.begin(), reading.end(), IsSyllable) ||
            !std::all_of(hanja.begin(), hanja.end(), IsHanja) || taken.count(reading))
            continue;
        if (known(reading) || known(reading.substr(0, reading.size() - 1)) || SplitsIntoNouns(reading, nouns) ||
            !Storable(reading))
            continue;
        taken.insert(reading);
    }
    for (const U32& w : taken) voc->Add(w, 32);
    n->hanja = int(taken.size());
}

void ReadHand(const std::string& path, std::map<U32, std::vector<int>>* hand) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word) || word[0] == '#') continue;
        // A word on several lines gathers the codes of all of them, each once:
        // a code listed twice would be a second, identical reading.
        std::vector<int>& codes = (*hand)[FromUtf8(word)];
        for (int c; ls >> c;)
            if (std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
    }
}

// ---- the retrieval engine's word lists (--word-lists) ----

struct PredEntry {
    U32 raw;   // as the source stores it, in jamo
    U32 word;  // the dictionary form
    std::vector<int> flags;
};

bool IsChoJamo(char32_t c) { return c >= 0x1100 && c <= 0x1112; }

std::set<U32> JamoSet(std::initializer_list<const char32_t*> words) {
    std::set<U32> out;
    for (const char32_t* w : words) out.insert(Decompose(w));
    return out;
}

// Whether an affix rule's append (jamo) gives one of the common endings: the
// plain (는다, 었다), polite (습니다, ㅂ니다, 어요, 었어요), connective (고, 어서,
// 으며, 으면, 으려면, 으려고, 지만, 어, 어도, 어야, 게, 지, 기), past and
// adnominal (는, 은, 을, 던, 었던) forms. Honorific, future and stacked endings (가셨다, 먹겠다,
// 먹었다가) stay out. An append may begin with the jamo that change the
// stem's last syllable (the 해 of 하다, the 들 of 듣다); what follows them
// is the ending proper.
bool CommonEnding(const U32& app) {
    static const std::vector<U32> kPast = {U"었", U"았", U"였", U"웠", U"왔"};
    static const std::vector<U32> kLink = {U"어", U"아", U"여", U"워", U"와"};
    static const std::set<U32> kRest = [] {
        std::set<U32> out;
        auto add = [&](const U32& tail, std::initializer_list<const std::vector<U32>*> links, bool bare) {
            if (bare) out.insert(Decompose(tail));
            for (const std::vector<U32>* l : links)
                for (const U32& x : *l) out.insert(Decompose(x + tail));
        };
        const std::vector<U32> neun = {U"는"}, eu = {U"으"};
        add(U"", {&kLink}, true);
        add(U"다", {&neun, &kPast}, true);
        for (const char32_t* t : {U"습니다", U"고", U"지만", U"던"}) add(t, {&kPast}, true);
        add(U"어요", {&kPast}, false);
        for (const char32_t* t : {U"요", U"서", U"도", U"야"}) add(t, {&kLink}, true);
        for (const char32_t* t : {U"며", U"면", U"려면", U"려고"}) add(t, {&eu}, true);
        for (const char32_t* t : {U"게", U"지", U"기", U"는", U"은", U"운", U"을", U"울"}) add(t, {}, true);
        return out;
    }();
    static const std::set<U32> kAfterPast = JamoSet({U"다", U"습니다", U"어요", U"고", U"던", U"지만"});
    static const std::set<U32> kAfterVowel = JamoSet({U"", U"서", U"요", U"도", U"야"});
    size_t i = 0;
    while (i < app.size() && !IsChoJamo(app[i])) ++i;
    const U32 rest = app.substr(i);
    if (i == 0) return kRest.count(rest) != 0;
    switch (app[i - 1]) {
        case 0x11BB:  // ㅆ: a past stem (했, 갔)
            return kAfterPast.count(rest) != 0;
        case 0x11AB:  // ㄴ: 한, 간다
            return rest.empty() || rest == Decompose(U"다");
        case 0x11B8:  // ㅂ: 합니다
            return rest.empty() || rest == Decompose(U"니다");
        case 0x11AF:  // ㄹ: 할, or the ㄷ-irregular 들어
            return rest.empty() || (rest[0] == 0x110B && kRest.count(rest));
        case 0x11B7:  // ㅁ: 함
            return rest.empty();
        default:
            if (app[i - 1] >= 0x1161 && app[i - 1] <= 0x1175) return kAfterVowel.count(rest) != 0;  // 해, 봐서
            return rest.empty() || kRest.count(rest) != 0;
    }
}

// Whether a rule keeps every syllable of the stem: one that strips a whole
// syllable must give it back changed (부르다 -> 불러), else the form is a
// contraction that looks like another word (탐색하다 -> 탐색기).
bool KeepsStem(const Rule& r) {
    U32 s = r.strip;
    if (EndsWith(s, U"\u1103\u1161")) s.resize(s.size() - 2);  // the jamo of 다
    if (std::none_of(s.begin(), s.end(), IsChoJamo)) return true;
    return !r.append.empty() && !IsChoJamo(r.append[0]);
}

std::set<std::string> ReadWordList(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::set<std::string> out;
    for (std::string line; std::getline(in, line);) {
        size_t b = line.find_first_not_of(" \t\r"), e = line.find_last_not_of(" \t\r");
        if (b == std::string::npos || line[b] == '#') continue;
        std::string w = line.substr(b, e - b + 1);
        for (unsigned char c : w)
            if (c < 0x20 || c == '"' || c == '\\') Fail(path + ": a word holds a quote, backslash or control byte: " + w);
        out.insert(w);
    }
    return out;
}

// One list as a sorted array of fixed-width slots (std::string orders its
// bytes as unsigned, as strcmp does), the slot one byte wider than the
// longest word.
size_t WriteList(std::ostream& out, const std::string& name, const std::set<std::string>& words) {
    if (words.empty()) Fail("the word list " + name + " is empty");
    size_t width = 1;
    for (const std::string& w : words) width = std::max(width, w.size() + 1);
    out << "namespace {\nconst char " << name << "_slots[][" << width << "] = {\n";
    for (const std::string& w : words) out << '"' << w << "\",\n";
    out << "};\n}  // namespace\nconst WordList " << name << " = {" << name << "_slots[0], " << words.size() << ", "
        << width << "};\n";
    return width;
}

void WriteWordLists(const Affixes& aff, const std::vector<PredEntry>& entries, const std::map<U32, Predicate>& preds,
                    const Vocabulary& voc, const std::set<U32>& source_nouns, const std::set<U32>& adverbs,
                    const std::string& dir, const std::string& path) {
    static const char* const kNames[] = {"verbs", "adverbs", "manual_stopwords", "verbal_nouns", "stem_usages"};
    std::map<std::string, std::set<std::string>> hand_lists, lists;
    for (const char* name : kNames) hand_lists[name] = ReadWordList(dir + "/" + name + ".txt");

    auto noun_codes = [](const std::vector<int>& codes) {
        std::vector<int> out;
        for (int c : codes)
            if (IsNounCode(c)) out.push_back(c);
        return out;
    };
    std::set<std::string> nouns;  // of the main vocabulary, the hand-written entries merged
    for (const auto& [w, e] : voc.words) {
        const std::vector<int> codes = noun_codes(e.codes);
        if (codes.empty()) continue;
        nouns.insert(ToUtf8(w));
        // Pronouns and numerals that have no other noun reading.
        if (std::all_of(codes.begin(), codes.end(), [](int c) { return c == 36 || c == 37; }))
            lists["manual_stopwords"].insert(ToUtf8(w));
    }

    // The rules of each flag that give a common ending.
    std::unordered_map<int, std::vector<const Rule*>> common;
    size_t kept = 0;
    for (const auto& [flag, rules] : aff.sfx)
        for (const Rule& r : rules)
            if (CommonEnding(r.append) && KeepsStem(r)) {
                common[flag].push_back(&r);
                ++kept;
            }
    // Dictionary forms and their surface forms; a spelling that the main
    // vocabulary reads as a noun (가게 of 가다, 사고 of 사다) is the noun's.
    // (Half a million forms: collected in a vector, sorted once.)
    const std::set<std::string>& hand_usages = hand_lists["stem_usages"];
    const std::unordered_set<std::string> noun_set(nouns.begin(), nouns.end());
    std::vector<std::string> verbs, forms;
    U32 form;
    for (const PredEntry& e : entries) {
        forms.assign(1, ToUtf8(e.word));
        for (int f : e.flags) {
            auto it = common.find(f);
            if (it == common.end()) continue;
            for (const Rule* r : it->second) {
                if (!EndsWith(e.raw, r->strip) || !CondMatches(r->cond, e.raw)) continue;
                if (Compose(e.raw.substr(0, e.raw.size() - r->strip.size()) + r->append, &form) &&
                    std::all_of(form.begin(), form.end(), IsSyllable))
                    forms.push_back(ToUtf8(form));
            }
        }
        std::sort(forms.begin(), forms.end());
        forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
        std::erase_if(forms, [&](const std::string& w) { return noun_set.count(w) != 0; });
        verbs.insert(verbs.end(), forms.begin(), forms.end());
        // The predicates whose usages the hand-written list gives (하다,
        // 되다, 있다, 없다): all their forms.
        size_t listed = 0;
        for (const std::string& f : forms) listed += hand_usages.count(f);
        if (hand_usages.count(ToUtf8(e.word)) || listed >= 2) lists["stem_usages"].insert(forms.begin(), forms.end());
    }
    std::sort(verbs.begin(), verbs.end());
    verbs.erase(std::unique(verbs.begin(), verbs.end()), verbs.end());
    lists["verbs"].insert(verbs.begin(), verbs.end());
    // Adverbs that the main vocabulary also reads as nouns (높이, 가로, 현재)
    // are the nouns'.
    for (const U32& w : adverbs)
        if (!nouns.count(ToUtf8(w))) lists["adverbs"].insert(ToUtf8(w));
    // Every noun N of two syllables or more that the source pairs with a
    // predicate N하다, whatever codes the hand-written main list gives it:
    // those codes order the analyser's readings (설정 32 33 is read as a noun
    // first), while the term listing asks only whether N takes 하다.
    size_t source_pairs = 0;
    for (const auto& [stem, p] : preds) {
        if (stem.size() < 3 || stem.back() != U'하') continue;
        const U32 noun = stem.substr(0, stem.size() - 1);
        if (!source_nouns.count(noun)) continue;
        lists["verbal_nouns"].insert(ToUtf8(noun));
        ++source_pairs;
    }

    std::ofstream out(path);
    if (!out) Fail("cannot write " + path);
    // No path in the text, so that every build tree compiles the same source.
    out << "// Generated by ma_hunspell_conv from hunspell-ko and the hand-written lists: do not edit.\n"
        << "#include \"varivuz/word_lists.h\"\n\n";
    printf("ma_hunspell_conv: word lists from %zu predicates (%zu affix rules of common endings):", entries.size(),
           kept);
    for (const char* name : kNames) {
        const size_t source = lists[name].size();
        std::set<std::string>& words = lists[name];
        words.insert(hand_lists[name].begin(), hand_lists[name].end());
        const size_t width = WriteList(out, name, words);
        printf(" %s %zu (%zu only hand-written, slot %zu)", name, words.size(), words.size() - source, width);
    }
    printf("; %zu nouns of the source with N하다\n", source_pairs);
    out.close();
    if (!out) Fail("write failed: " + path);
}

}  // namespace

int main(int argc, char** argv) {
    // --word-lists: the engine's word lists instead of the main list; the
    // arguments after it are those of the main list with the folder of the
    // hand-written word lists before the output.
    const bool word_lists = argc == 7 && std::string(argv[1]) == "--word-lists";
    if (argc != 5 && argc != 6 && !word_lists) {
        fprintf(stderr,
                "usage: ma_hunspell_conv <ko.aff> <ko.dic> <main.txt> <out.txt> [<hanja.txt>]\n"
                "       ma_hunspell_conv --word-lists <ko.aff> <ko.dic> <main.txt> <varivuz dir> <out.cpp>\n");
        return 2;
    }
    const std::string hanja_path = argc == 6 ? argv[5] : "";
    if (word_lists) ++argv;
    Affixes aff = ReadAffixes(argv[1]);
    std::map<U32, std::vector<int>> hand;
    ReadHand(argv[3], &hand);

    // What each affix flag says about the entries that carry it.
    // bit 1 particles, 2 도, 4 strips 다, 8 adds 는 to a stem, 16 gives a form in 서
    std::unordered_map<int, int> kind;
    const U32 kI = U"이", kGa = U"가", kDo = U"도", kNeun = U"는";
    for (auto& [flag, rules] : aff.sfx) {
        int k = 0;
        bool connective = true;
        for (const Rule& r : rules) {
            U32 app;
            bool composed = Compose(r.append, &app);
            if (r.strip.empty() && composed && (app == kI || app == kGa)) k |= 1;
            if (r.strip.empty() && composed && app == kDo) k |= 2;
            if (EndsWith(r.strip, U"\u1103\u1161")) k |= 4;  // the jamo of 다
            if (!r.strip.empty() && composed && app == kNeun) k |= 8;
            connective &= ConnectiveClass(r.append);
        }
        if (connective) k |= 16;
        kind[flag] = k;
    }

    std::ifstream dic(argv[2]);
    if (!dic) Fail(std::string("cannot read ") + argv[2]);
    Counts n;
    Vocabulary voc;
    std::map<U32, Predicate> preds;
    std::set<U32> adverbs, flagless, seen, source_nouns;
    std::vector<PredEntry> pred_entries;
    std::string line;
    std::getline(dic, line);  // the entry count
    while (std::getline(dic, line)) {
        if (line.empty()) continue;
        ++n.entries;
        size_t slash = line.find('/');
        U32 raw = Decompose(FromUtf8(line.substr(0, slash)));
        std::vector<int> flags;
        if (slash != std::string::npos) {
            std::string f = line.substr(slash + 1);
            std::vector<int> listed = ParseFlags(f);
            if (listed.size() == 1 && listed[0] >= 1 && size_t(listed[0]) <= aff.aliases.size())
                flags = aff.aliases[size_t(listed[0]) - 1];
            else
                flags = listed;
        }
        auto has = [&](int f) { return std::find(flags.begin(), flags.end(), f) != flags.end(); };
        if (has(aff.only_in_compound) || has(aff.forbidden)) {
            ++n.compound_only;
            continue;
        }
        U32 w;
        if (!Compose(raw, &w) || !std::all_of(w.begin(), w.end(), IsSyllable)) {
            ++n.not_hangul;
            continue;
        }
        if (!Storable(w)) {
            ++n.not_ks;
            continue;
        }
        int k = 0;
        for (int f : flags) k |= kind.count(f) ? kind[f] : 0;
        if (flags.empty()) {
            flagless.insert(w);
            continue;
        }
        seen.insert(w);
        if ((k & 4) && w.size() >= 2 && w.back() == kDa) {
            pred_entries.push_back({raw, w, flags});
            Predicate& p = preds[w.substr(0, w.size() - 1)];
            p.stem = w.substr(0, w.size() - 1);
            p.verb |= (k & 8) != 0;
            // The 아/어 form from the rules that give stem + 아서/어서.
            for (int f : flags) {
                if (!(kind[f] & 16)) continue;
                auto it = aff.sfx.find(f);
                if (it == aff.sfx.end()) continue;
                for (const Rule& r : it->second) {
                    if (!Connective(r.append) || !EndsWith(raw, r.strip) || !CondMatches(r.cond, raw)) continue;
                    U32 form;
                    if (!Compose(raw.substr(0, raw.size() - r.strip.size()) + r.append, &form) ||
                        form.back() != U'서' || form.size() < 2)
                        continue;
                    form.pop_back();
                    if (form.size() < p.stem.size()) continue;
                    char32_t last = form.back();
                    int fv = JungOf(last);
                    bool connective = IsSyllable(last) && (fv == A || fv == EO || fv == YEO || fv == AE || fv == WA ||
                                                           fv == WO || fv == WAE || fv == YAE || fv == YE || fv == E);
                    if (connective && std::find(p.forms.begin(), p.forms.end(), form) == p.forms.end())
                        p.forms.push_back(form);
                }
            }
        } else if (k & 1) {
            int code = 32;
            if (has(6) || has(7))
                code = 37;
            else if (std::any_of(flags.begin(), flags.end(), [](int f) { return f >= 23 && f <= 29; }))
                code = 36;
            voc.Add(w, code);
            source_nouns.insert(w);
            if (has(13) && code == 32) voc.Add(w, 31);
            ++n.nouns;
        } else if (k & 2) {
            adverbs.insert(w);
        }
    }

    // Nouns, with the codes of the hand-written list where it has the word.
    auto noun_codes = [&](const U32& w) -> std::vector<int> {
        auto h = hand.find(w);
        if (h != hand.end()) return h->second;
        auto v = voc.words.find(w);
        return v != voc.words.end() ? v->second.codes : std::vector<int>();
    };
    auto is_noun = [&](const U32& w) {
        std::vector<int> c = noun_codes(w);
        return std::any_of(c.begin(), c.end(), IsNounCode);
    };
    auto predicative = [&](const U32& w) {
        std::vector<int> c = noun_codes(w);
        return std::find(c.begin(), c.end(), 33) != c.end() || std::find(c.begin(), c.end(), 34) != c.end();
    };
    // Nouns that take 하다, 스럽다, 롭다.
    for (const auto& [stem, p] : preds) {
        for (const U32& suf : {U32(U"하"), U32(U"스럽"), U32(U"롭")}) {
            if (!EndsWith(stem, suf) || stem.size() == suf.size()) continue;
            U32 noun = stem.substr(0, stem.size() - suf.size());
            if (noun.size() < 2 || hand.count(noun) || !voc.words.count(noun) || !is_noun(noun)) continue;
            voc.Add(noun, suf == U"하" && p.verb ? 33 : 34);
        }
    }
    for (const auto& [stem, p] : preds) {
        bool suffix = false;
        for (const U32& suf : {U32(U"하"), U32(U"당하"), U32(U"스럽"), U32(U"롭"), U32(U"되"), U32(U"시키"), U32(U"답"),
                               U32(U"없"), U32(U"있"), U32(U"같")}) {
            if (!EndsWith(stem, suf) || stem.size() == suf.size()) continue;
            U32 noun = stem.substr(0, stem.size() - suf.size());
            if (noun.size() < 2) continue;
            bool needs_class = suf == U"하" || suf == U"당하" || suf == U"스럽" || suf == U"롭";
            if (suf == U"롭" && JongOf(noun.back()) != NONE) continue;
            if (needs_class ? predicative(noun) : is_noun(noun)) suffix = true;
        }
        if (suffix) {
            ++n.suffix_read;
            continue;
        }
        AddPredicate(p, &voc, &n);
    }
    for (const U32& w : adverbs) {
        voc.Add(w, 1);
        ++n.adverbs;
    }
    std::set<U32> nouns;
    for (const auto& [w, e] : voc.words)
        if (std::any_of(e.codes.begin(), e.codes.end(), IsNounCode)) nouns.insert(w);
    for (const auto& [w, c] : hand)
        if (std::any_of(c.begin(), c.end(), IsNounCode)) nouns.insert(w);
    for (const U32& w : flagless) {
        if (seen.count(w) || voc.words.count(w))
            ++n.determiner_twins;
        else if (SplitsIntoNouns(w, nouns))
            ++n.determiner_compounds;
        else {
            voc.Add(w, 20);
            ++n.determiners;
        }
    }
    if (!hanja_path.empty()) AddHanjaWords(hanja_path, preds, hand, &voc, &n);
    // The hand-written list wins: its codes first, the source's nouns of the
    // same spelling dropped, its other readings kept.
    for (const auto& [w, c] : hand) {
        std::vector<int> codes = c;
        auto it = voc.words.find(w);
        if (it != voc.words.end()) {
            for (int k : it->second.codes)
                if (!IsNounCode(k) && std::find(codes.begin(), codes.end(), k) == codes.end()) codes.push_back(k);
            n.hand_over += codes.size() > c.size() ? 1 : 0;
        }
        voc.words[w].codes = codes;
        ++n.hand;
    }

    if (word_lists) {
        WriteWordLists(aff, pred_entries, preds, voc, source_nouns, adverbs, argv[4], argv[5]);
        return 0;
    }

    std::ofstream out(argv[4]);
    if (!out) Fail(std::string("cannot write ") + argv[4]);
    out << "# Generated by ma_hunspell_conv from " << argv[2] << " and " << argv[3] << ": do not edit.\n";
    size_t written = 0;
    for (auto& [w, e] : voc.words) {
        if (e.codes.empty()) continue;
        // The first code of a noun entry is what the index-word selection
        // reads: a code it selects (32 to 40) goes first.
        std::stable_sort(e.codes.begin(), e.codes.end(), [](int a, int b) {
            auto rank = [](int c) { return c >= 32 && c <= 40 ? 0 : 1; };
            return rank(a) < rank(b);
        });
        out << ToUtf8(w);
        for (int c : e.codes) out << ' ' << c;
        out << '\n';
        ++written;
    }
    out.close();
    if (!out) Fail(std::string("write failed: ") + argv[4]);
    printf(
        "ma_hunspell_conv: %d source entries: %d nouns, %d predicates (%d more read as noun + suffix, %d of an "
        "unknown inflection kept regular), %d surface forms, %d adverbs, %d determiners (%d twins and %d compounds "
        "left out); skipped %d compound pieces and misspellings, %d not Hangul, %d with syllables outside "
        "KS X 1001; %d Sino-Korean words of the Hanja table; %d hand-written words (%d of them with more readings "
        "from the source); %zu words written\n",
        n.entries, n.nouns, n.predicates, n.suffix_read, n.unclassified, n.surface, n.adverbs, n.determiners,
        n.determiner_twins, n.determiner_compounds, n.compound_only, n.not_hangul, n.not_ks, n.hanja, n.hand,
        n.hand_over, written);
    return 0;
}
