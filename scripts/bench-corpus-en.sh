#!/usr/bin/env bash
# Prepares the large English corpus of the retrieval benchmark
# (bench/engine_query_bench): en-large.txt, one document a line, at most
# 250,000 documents and 60 MB (the two packages give 250,000 documents in
# about 34 MB), taken from Debian's dict-gcide (one dictionary paragraph a
# document) and wordnet-base (one synset with its gloss a document).
# Installs the packages when they are missing (as root;
# otherwise it says what to install and fails). Never run by the tests.
# Usage: scripts/bench-corpus-en.sh [OUTDIR]   (default build/bench-corpus)
set -euo pipefail

out=${1:-build/bench-corpus}
pkgs="dict-gcide wordnet-base"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing (run as root: apt-get install -y$missing)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq --no-install-recommends $missing </dev/null
fi

mkdir -p "$out"
{
  zcat /usr/share/dictd/gcide.dict.dz | awk 'BEGIN { RS = "" } { gsub(/[ \t\r\n]+/, " "); print }'
  cat /usr/share/wordnet/data.adj /usr/share/wordnet/data.adv /usr/share/wordnet/data.noun \
      /usr/share/wordnet/data.verb | grep -v '^  ' | sed 's/^[^|]*| *//'
} | awk 'length($0) > 20 && n < 250000 && bytes < 60000000 { bytes += length($0) + 1; n++; print }' \
  >"$out/en-large.txt"
echo "en-large.txt: $(wc -l <"$out/en-large.txt") documents, $(wc -c <"$out/en-large.txt") bytes in $out"
