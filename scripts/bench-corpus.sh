#!/usr/bin/env bash
# Prepares the text corpora of the indexer benchmark (bench/idx_terms_bench):
#   ko.txt  the Korean LibreOffice help pages (Debian's libreoffice-help-ko),
#           markup stripped, one paragraph a line (lines with Hangul only);
#   ko-pages.txt  the same pages one page a line: its paragraphs joined by
#           blanks (every page with text, 2,560);
#   en.txt  the English licence texts of /usr/share/common-licenses.
# Usage: scripts/bench-corpus.sh [OUTDIR]   (default build/bench-corpus)
# Then:  QUARVEL_BENCH_CORPUS=OUTDIR build/<dir>/bench/idx_terms_bench
# Installs the help package when it is missing (as root; otherwise it says
# what to install and fails). Never run by the tests.
set -euo pipefail

out=${1:-build/bench-corpus}
help_dir=/usr/share/libreoffice/help/ko

if ! dpkg-query -W -f='${Status}' libreoffice-help-ko 2>/dev/null | grep -q 'install ok installed'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing package: libreoffice-help-ko (run as root: apt-get install -y libreoffice-help-ko)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq --no-install-recommends libreoffice-help-ko </dev/null
fi

mkdir -p "$out"
find "$help_dir" -name '*.html' -type f -print0 | sort -z |
  xargs -0 perl -0777 -ne '
    my $hangul = qr/(?:\xEA[\xB0-\xBF]|[\xEB\xEC][\x80-\xBF]|\xED[\x80-\x9E])[\x80-\xBF]/;
    s/<(script|style)\b.*?<\/\1>//gis;
    s/<br\s*\/?>|<\/(p|h\d|li|td|div|title)>/\n/gi;
    s/<[^>]*>//gs;
    s/&nbsp;/ /g; s/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&#39;/\x27/g; s/&amp;/&/g;
    s/[ \t\r]+/ /g;
    for my $l (split /\n/) { $l =~ s/^ +| +$//g; print "$l\n" if $l =~ $hangul; }
  ' >"$out/ko.txt"
# Every page but the one shown when the browser runs no scripts.
find "$help_dir" -name '*.html' ! -name noscript.html -type f -print0 | sort -z |
  xargs -0 perl -0777 -ne '
    s/<(script|style)\b.*?<\/\1>//gis;
    s/<br\s*\/?>|<\/(p|h\d|li|td|div|title)>/\n/gi;
    s/<[^>]*>//gs;
    s/&nbsp;/ /g; s/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&#39;/\x27/g; s/&amp;/&/g;
    s/[ \t\r]+/ /g;
    my @page;
    for my $l (split /\n/) { $l =~ s/^ +| +$//g; push @page, $l if $l ne ""; }
    print join(" ", @page), "\n" if @page;
  ' >"$out/ko-pages.txt"

find /usr/share/common-licenses -maxdepth 1 -type f -print0 | sort -z | xargs -0 cat >"$out/en.txt"

echo "ko.txt: $(wc -c <"$out/ko.txt") bytes, ko-pages.txt: $(wc -l <"$out/ko-pages.txt") pages, en.txt: $(wc -c <"$out/en.txt") bytes in $out"
