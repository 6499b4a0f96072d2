// Natural query parsing: a realistic mix of 200 queries (words, phrases,
// proximity, qualifiers, relations, ranges, unions, truncation; English and
// Korean, the Korean ones on a morphologically indexed section), each parsed
// as a retrieval does: a parser bound to the schema, boolean mode, the
// optimiser on. Reported: the median over the queries of the time of one
// parse, against the goal of 20 us, and the same figure for Xapian's
// QueryParser on the same queries (its syntax: NEAR/n for /Wn, prefixes
// for sections), with the ratio.
//
// The dictionaries of the build tree (or QUARVEL_ROOT) are loaded under a
// key base of this process's own and their segments removed at the end.
//
// QUARVEL_PARSE_MIX=ko parses the Korean mix the server's page driver asks
// instead: one INDEX_BY_MA section B, a term, AND, OR, /W1, /N5 and a
// two-syllable prefix of Korean index words, term expansion 1, boolean.
// For a profile of the parse alone: valgrind --tool=callgrind
// --toggle-collect='QueryParser::ParseQuery*' query_parse_bench
// --benchmark_filter=none (instructions per query = the total over the
// calls of ParseQuery).
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench_dictionaries.h"
#include "idx/IDX_user.h"
#include "query/QueryParser.h"

#ifdef QUERY_BENCH_XAPIAN
#include <xapian.h>
#endif

namespace {

Basic_Section Section(const char* name, const char* type, const char* idx, bool stop) {
    return Basic_Section(name, "", type, idx, "", " ", "", true, false, stop, false, false, -1, -1);
}

bool KoreanMix() {
    const char* mix = std::getenv("QUARVEL_PARSE_MIX");
    return mix != nullptr && std::string(mix) == "ko";
}

Q_TABLE_SCHEMA BenchSchema() {
    Q_TABLE_SCHEMA s;
    if (KoreanMix()) {
        s.BS = {Section("B", "QSTRING", "INDEX_BY_MA", false)};
        return s;
    }
    s.BS = {Section("title", "QSTRING", "INDEX_BY_TOKEN", true), Section("body", "QSTRING", "INDEX_BY_TOKEN", true),
            Section("kor", "QSTRING", "INDEX_BY_MA", true), Section("year", "QINT", "INDEX_AS_NUMERIC", false),
            Section("code", "QSTRING", "INDEX_AS_IS", false)};
    s.US = {Union_Section("text", "", {"title", "body"})};
    s.SW = {"the", "of", "and", "a", "in"};
    return s;
}

struct Query {
    std::string quarvel;
    std::string xapian;
};

// The page driver's six shapes over nouns the analyser keeps whole.
std::vector<Query> KoreanQueries() {
    const char* ko[] = {"검색",   "시스템", "데이터", "사용자", "프로그램", "설정", "파일",   "서버",
                        "명령어", "옵션",   "문서",   "정보",   "화면",     "메뉴", "기능",   "프린터",
                        "네트워크", "계정", "폴더",   "드라이버", "업데이트", "보안", "인터넷", "키보드"};
    constexpr int kWords = 24;
    std::vector<Query> q;
    for (int i = 0; q.size() < 200; ++i) {
        const std::string a = ko[i % kWords], b = ko[(i * 7 + 5) % kWords];
        switch (i % 6) {
            case 0: q.push_back({"B:" + a, "B:" + a}); break;
            case 1: q.push_back({"B:" + a + " & B:" + b, "B:" + a + " AND B:" + b}); break;
            case 2: q.push_back({"B:" + a + " | B:" + b, "B:" + a + " OR B:" + b}); break;
            case 3: q.push_back({"B:" + a + " /W1 B:" + b, "B:\"" + a + " " + b + "\""}); break;
            case 4: q.push_back({"B:" + a + " /N5 B:" + b, "B:" + a + " NEAR/5 B:" + b}); break;
            default: q.push_back({"B:" + a.substr(0, 6) + "*", "B:" + a.substr(0, 6) + "*"});
        }
    }
    return q;
}

// 200 queries from fixed word lists and shapes.
std::vector<Query> Queries() {
    if (KoreanMix()) return KoreanQueries();
    const char* en[] = {"retrieval",  "database", "korean", "index",  "posting", "query",   "server",    "document",
                        "morphology", "analysis", "search", "engine", "table",   "section", "thesaurus", "network"};
    const char* ko[] = {"학교에서", "정보검색시스템을", "형태소분석", "학생이", "공부했다", "검색", "시스템", "학교"};
    std::vector<Query> q;
    for (int i = 0; q.size() < 200; ++i) {
        const std::string a = en[i % 16], b = en[(i * 7 + 3) % 16], c = en[(i * 5 + 1) % 16];
        const std::string k1 = ko[i % 8], k2 = ko[(i * 3 + 1) % 8];
        switch (i % 10) {
            case 0: q.push_back({"title:" + a, "title:" + a}); break;
            case 1: q.push_back({"title:" + a + " " + b, "title:" + a + " AND title:" + b}); break;
            case 2: q.push_back({"body:\"" + a + " " + b + "\"", "body:\"" + a + " " + b + "\""}); break;
            case 3: q.push_back({"title:" + a + " /W3 " + b, "title:" + a + " NEAR/3 title:" + b}); break;
            case 4:
                q.push_back(
                    {"(title,body):" + a + " ! body:" + c, "(title:" + a + " OR body:" + a + ") AND NOT body:" + c});
                break;
            case 5: q.push_back({"kor:" + k1, "kor:" + k1}); break;
            case 6:
                q.push_back(
                    {"kor:" + k1 + " " + k2 + " | title:" + a, "(kor:" + k1 + " AND kor:" + k2 + ") OR title:" + a});
                break;
            case 7:
                q.push_back(
                    {"text:" + a + " & year:2000~2010", "(title:" + a + " OR body:" + a + ") AND year:2000..2010"});
                break;
            case 8:
                q.push_back(
                    {"title:" + a.substr(0, 4) + "* | code=" + b, "title:" + a.substr(0, 4) + "* OR code:" + b});
                break;
            default:
                q.push_back({"(title:" + a + " | body:" + b + ") & (title:" + c + " /N2 body:the)",
                             "(title:" + a + " OR body:" + b + ") AND (title:" + c + " NEAR/2 body:the)"});
        }
    }
    return q;
}

const std::vector<Query>& AllQueries() {
    static const std::vector<Query> q = Queries();
    return q;
}

int ParseOne(const Q_TABLE_SCHEMA& schema, const std::string& text) {
    QueryParser p;
    p.InitParser(nullptr, schema);
    p.SetQueryModeByBoolean();
    p.SetOperatorForSpace(TY_AND);
    p.SetUseTermExpansion(1);
    return p.ParseQuery(text, true);
}

#ifdef QUERY_BENCH_XAPIAN
Xapian::QueryParser& XapianParser() {
    static Xapian::QueryParser qp = [] {
        Xapian::QueryParser p;
        for (const char* s : {"title", "body", "kor", "code", "B"}) p.add_prefix(s, std::string("X") + s);
        p.add_rangeprocessor(new Xapian::NumberRangeProcessor(0, "year:"));
        p.set_default_op(Xapian::Query::OP_AND);
        return p;
    }();
    return qp;
}
std::size_t XapianOne(const std::string& text) {
    const unsigned flags = Xapian::QueryParser::FLAG_DEFAULT | Xapian::QueryParser::FLAG_WILDCARD;
    return XapianParser().parse_query(text, flags).get_length();
}
#endif

// The median over the queries of one parse's time, in microseconds.
template <class F>
double MedianMicros(F&& parse) {
    std::vector<double> per;
    for (const Query& q : AllQueries()) {
        constexpr int kReps = 50;
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < kReps; ++r) parse(q);
        const auto t1 = std::chrono::steady_clock::now();
        per.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kReps);
    }
    std::nth_element(per.begin(), per.begin() + per.size() / 2, per.end());
    return per[per.size() / 2];
}

void BM_QuarvelParse(benchmark::State& state) {
    const Q_TABLE_SCHEMA schema = BenchSchema();
    for (auto _ : state)
        for (const Query& q : AllQueries()) benchmark::DoNotOptimize(ParseOne(schema, q.quarvel));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(AllQueries().size()));
}

#ifdef QUERY_BENCH_XAPIAN
void BM_XapianParse(benchmark::State& state) {
    for (auto _ : state)
        for (const Query& q : AllQueries()) benchmark::DoNotOptimize(XapianOne(q.xapian));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(AllQueries().size()));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const int base = 0x3D000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    const std::string root = BenchInstallRoot();
    if (IDX_InitIDX(root.c_str()) != 0) {
        std::fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
        return 1;
    }
    // The parser writes trace lines to standard output: they go to
    // /dev/null while it runs, the benchmark table to standard error.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    const Q_TABLE_SCHEMA schema = BenchSchema();
    int refused = 0;
    for (const Query& q : AllQueries()) refused += ParseOne(schema, q.quarvel) != 0;
    const double ours = MedianMicros([&](const Query& q) { ParseOne(schema, q.quarvel); });
#ifdef QUERY_BENCH_XAPIAN
    const double theirs = MedianMicros([](const Query& q) { XapianOne(q.xapian); });
#endif
    benchmark::RegisterBenchmark("QueryParse/200-query-mix", BM_QuarvelParse);
#ifdef QUERY_BENCH_XAPIAN
    benchmark::RegisterBenchmark("XapianQueryParser/200-query-mix", BM_XapianParse);
#endif
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    std::printf("query parse: %zu queries (%d refused), median %.2f us per query; goal < 20 us: %s\n",
                AllQueries().size(), refused, ours, ours < 20.0 ? "met" : "NOT met");
#ifdef QUERY_BENCH_XAPIAN
    std::printf("Xapian QueryParser on the same queries: median %.2f us; ratio quarvel/xapian %.2f\n", theirs,
                theirs > 0 ? ours / theirs : 0.0);
#else
    std::printf("Xapian not built in: no comparison\n");
#endif
    IDX_CloseIDX();
    RemoveBenchDicSegments(base);
    return 0;
}
