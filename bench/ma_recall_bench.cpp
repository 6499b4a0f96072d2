// Noun recall of INDEX_BY_MA against Lucene's Korean analyser (nori) on the
// Korean help pages, and the two throughputs of the same run.
//
// Run by scripts/bench-nori.sh, which runs nori first (bench/nori) and
// passes its output (bench_ma_recall.h names the inputs). Without them the
// benchmark skips.
//
// Recall: of the nouns nori gives for a line (every occurrence counts), the
// share that INDEX_BY_MA also gives as an index word of that line (the
// surface forms appended after the index words do not count). The
// throughput is one pass over the lines with freshly loaded dictionaries, as
// indexing new text. Goals: recall at least 95%, INDEX_BY_MA at least 5
// times as fast as nori.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_ma_recall.h"
#include "idx/IDX_user.h"

namespace {


void BM_Recall(benchmark::State& state) {
    if (TheMaBench().corpus.nori.empty()) {
        state.SkipWithError("run scripts/bench-nori.sh (QUARVEL_BENCH_CORPUS, QUARVEL_NORI_NOUNS)");
        return;
    }
    RunMaRecall(state, TheMaBench().corpus, TheMaBench().root);
}

}  // namespace

int main(int argc, char** argv) { return RunMaCorpusBench(argc, argv, "NounRecallVsNori/ko", BM_Recall); }
