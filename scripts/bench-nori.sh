#!/usr/bin/env bash
# Noun recall and throughput of INDEX_BY_MA against Lucene's Korean analyser
# (nori, Debian's liblucene8-java, default settings) on the Korean help
# pages: bench/nori/NoriNouns.java runs nori and writes the nouns it finds,
# then bench/ma_recall_bench compares INDEX_BY_MA's index words with them,
# and bench/ma_precision_bench prints the share of good index words (its
# verdict table bench/ma_precision_verdicts.tsv) beside the same figures.
# Usage: scripts/bench-nori.sh [BUILD]   (run by scripts/bench.sh)
# Installs liblucene8-java and a Java compiler when missing (as root;
# otherwise it says what to install and fails). Never run by the tests.
set -euo pipefail
build=${1:-build}
corpus=${QUARVEL_BENCH_CORPUS:-$build/bench-corpus}
[ -f "$corpus/ko.txt" ] || bash "$(dirname "$0")/bench-corpus.sh" "$corpus"

need=()
dpkg-query -W -f='${Status}' liblucene8-java 2>/dev/null | grep -q 'install ok installed' || need+=(liblucene8-java)
command -v javac >/dev/null || need+=(default-jdk-headless)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run as root: apt-get install -y ${need[*]})" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
fi

jar() { ls /usr/share/java/lucene-"$1"-[0-9]*.jar | head -1; }
cp="$(jar core):$(jar analyzers-common):$(jar analyzers-nori)"
out="$build/bench-nori"
mkdir -p "$out"
javac -cp "$cp" -d "$out" "$(dirname "$0")/../bench/nori/NoriNouns.java"
line=$(java -cp "$cp:$out" NoriNouns "$corpus/ko.txt" "$out/nouns.txt")
echo "$line"
bps=$(echo "$line" | sed -n 's/.*, \([0-9]*\) bytes\/s$/\1/p')
export QUARVEL_BENCH_CORPUS="$corpus" QUARVEL_NORI_NOUNS="$out/nouns.txt" QUARVEL_NORI_BPS="$bps"
"$build/bench/ma_recall_bench"
echo "== ma_precision_bench (against nori)"
"$build/bench/ma_precision_bench"
