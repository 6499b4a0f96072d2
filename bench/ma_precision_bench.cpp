// Precision of INDEX_BY_MA on the Korean help pages: the share of the Hangul
// index words a searcher would type (a noun, compound, name, loanword, a
// number with its counter), judged by a reader of Korean in the verdict
// table beside this file (ma_precision_verdicts.tsv), with the recall
// against nori and the throughput of bench_ma_recall.h beside it.
//
// Run by scripts/bench-nori.sh after the recall benchmark (the inputs of
// bench_ma_recall.h; without nori's side only the precision is printed).
//
// Samples, fixed by hashes so that a change of the analyser keeps them:
//   - occurrences: every index word (surface forms, kind 7777, left out) of
//     the written words whose (line, word number) hash falls in 1 of 64;
//     the first candidate's words (kind 1) are counted apart;
//   - distinct index words: those whose text hash falls in 1 of 16.
// A word of a sample without a verdict is reported as unjudged and left out
// of the shares; QUARVEL_MA_PRECISION_UNJUDGED=FILE writes them there (word,
// occurrences, a written form) for the reader to judge. A bad word's verdict
// carries its kind (a particle still on, a fragment, a predicate form, a lone
// particle, a determiner or adverb, a typo of the text), and the shares of
// the kinds among the bad ones of each sample are printed. Goals: good words at
// least 95% of the first candidate's occurrences and 90% of all, and 80% of
// the distinct words.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_ma_recall.h"
#include "idx/IDX_user.h"

namespace {


uint64_t Fnv(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool HasHangul(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        if ((a == 0xEA && b >= 0xB0) || a == 0xEB || a == 0xEC || (a == 0xED && b <= 0x9E)) return true;
    }
    return false;
}

std::string VerdictPath() {
    if (const char* p = getenv("QUARVEL_MA_VERDICTS")) return p;
    return MA_PRECISION_VERDICTS;
}

struct Verdict {
    bool good = false;
    std::string kind;  // of a bad word
};

// word -> its verdict: word<TAB>g, or word<TAB>b<TAB>kind.
std::map<std::string, Verdict> LoadVerdicts(const std::string& path) {
    std::map<std::string, Verdict> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == '#') continue;
        const size_t tab = l.find('\t');
        if (tab == std::string::npos || tab + 1 >= l.size()) continue;
        Verdict& v = out[l.substr(0, tab)];
        v.good = l[tab + 1] == 'g';
        const size_t kind = l.find('\t', tab + 1);
        v.kind = v.good ? "" : kind == std::string::npos ? "unsorted" : l.substr(kind + 1);
    }
    return out;
}

struct Share {
    size_t good = 0, bad = 0, unjudged = 0;
    std::map<std::string, size_t> kinds;  // of the bad ones
    double pct() const { return good + bad ? 100.0 * double(good) / double(good + bad) : 0; }
};

void Print(const char* what, const Share& s, double goal) {
    printf("  %s: %zu good of %zu judged: %.1f%% (goal %.0f%%: %s), %zu unjudged\n", what, s.good, s.good + s.bad,
           s.pct(), goal, s.pct() >= goal ? "met" : "NOT met", s.unjudged);
    printf("    bad ones by kind:");
    for (const auto& [kind, n] : s.kinds)
        printf(" %s %zu (%.1f%% of the judged)", kind.c_str(), n, 100.0 * double(n) / double(s.good + s.bad));
    printf("\n");
}

void BM_Precision(benchmark::State& state) {
    if (TheMaBench().corpus.lines.empty()) {
        state.SkipWithError("set QUARVEL_BENCH_CORPUS (scripts/bench-corpus.sh)");
        return;
    }
    if (!RunMaRecall(state, TheMaBench().corpus, TheMaBench().root)) return;
    const std::map<std::string, Verdict> verdicts = LoadVerdicts(VerdictPath());
    static POSTINFO* terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
    STRUCT_OPTION_IDX opt{};
    std::string work;
    Share first, all, distinct;
    std::map<std::string, std::pair<size_t, std::string>> unjudged;  // word -> occurrences, a written form
    std::map<std::string, std::string> seen;                         // distinct sample: word -> a written form
    size_t occurrences = 0;
    auto judge = [&](const std::string& w, Share& s, const std::string& form) {
        auto v = verdicts.find(w);
        if (v == verdicts.end()) {
            ++s.unjudged;
            auto& u = unjudged[w];
            ++u.first;
            if (u.second.empty()) u.second = form;
        } else if (v->second.good) {
            ++s.good;
        } else {
            ++s.bad;
            ++s.kinds[v->second.kind];
        }
    };
    for (size_t i = 0; i < TheMaBench().corpus.lines.size(); ++i) {
        work = TheMaBench().corpus.lines[i];
        const int n = IDX_MainProc(106, work.data(), terms, 1, opt);
        std::map<uint32_t, std::string> surface;
        for (int k = 0; k < n; ++k)
            if (terms[k].psgNum == 7777) surface[terms[k].wordNum] = std::string(terms[k].key, terms[k].keyLen);
        for (int k = 0; k < n; ++k) {
            if (terms[k].psgNum == 7777) continue;
            const std::string w(terms[k].key, terms[k].keyLen);
            if (!HasHangul(w)) continue;
            ++occurrences;
            auto s = surface.find(terms[k].wordNum);
            const std::string form = s != surface.end() ? s->second : w;
            if (Fnv(w) % 16 == 0 && !seen.count(w)) seen[w] = form;
            if (Fnv(std::to_string(i) + ":" + std::to_string(terms[k].wordNum)) % 64 != 0) continue;
            judge(w, all, form);
            if (terms[k].psgNum == 1) judge(w, first, form);
        }
    }
    std::string bad_distinct;
    for (const auto& [w, form] : seen) {
        judge(w, distinct, form);
        auto v = verdicts.find(w);
        if (v != verdicts.end() && !v->second.good) bad_distinct += " " + w + "<-" + form;
    }
    printf("Precision: %zu Hangul index-word occurrences in the corpus; verdicts of %zu words (%s)\n", occurrences,
           verdicts.size(), VerdictPath().c_str());
    Print("first-candidate occurrences", first, 95);
    Print("all occurrences", all, 90);
    Print("distinct index words", distinct, 80);
    printf("  bad distinct index words (index word<-written word):%s\n", bad_distinct.c_str());
    state.counters["good_first%"] = first.pct();
    state.counters["good_all%"] = all.pct();
    state.counters["good_distinct%"] = distinct.pct();
    if (const char* path = getenv("QUARVEL_MA_PRECISION_UNJUDGED")) {
        std::ofstream out(path);
        for (const auto& [w, u] : unjudged) out << w << '\t' << u.first << '\t' << u.second << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) { return RunMaCorpusBench(argc, argv, "IndexWordPrecision/ko", BM_Precision); }
