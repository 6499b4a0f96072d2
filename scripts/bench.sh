#!/usr/bin/env bash
# Runs every benchmark that was built, one after another. The text corpora
# (Korean help pages by paragraph and by page, English licence texts, the
# large English corpus) are prepared first; the benchmarks that need them
# read QUARVEL_BENCH_CORPUS.
set -euo pipefail
build=${1:-build}
# The peer servers server_peer_bench starts (Sphinx, Xapian's remote server,
# PostgreSQL) and their client libraries.
bash "$(dirname "$0")/install-deps.sh" bench
corpus="$build/bench-corpus"
if [ -z "${QUARVEL_BENCH_CORPUS:-}" ]; then
  bash "$(dirname "$0")/bench-corpus.sh" "$corpus"
  bash "$(dirname "$0")/bench-corpus-en.sh" "$corpus"
  export QUARVEL_BENCH_CORPUS="$corpus"
fi
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  case "$(basename "$b")" in ma_recall_bench | ma_precision_bench) continue ;; esac  # need nori's side: below
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
echo "== ma_recall_bench, ma_precision_bench (against nori)"
bash "$(dirname "$0")/bench-nori.sh" "$build"
