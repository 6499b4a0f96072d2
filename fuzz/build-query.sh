#!/bin/bash
# Builds the query-parser fuzzer into $1: the parser, indexer and foundation
# sources, with the indexer's tables generated in the build tree $2, under
# clang++ with libFuzzer/AddressSanitizer instrumentation.
set -euo pipefail
out=$1
gen=$2/src/IDX
mkdir -p "$out/obj"
export out
compile() {
    local src=$1 obj
    obj="$out/obj/$(echo "$src" | tr / _).o"
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -Iinclude \
        -Isrc/IDX/IDX.2001 -Isrc/IDX/MorpAnal/src -Isrc/IDX/MorpAnal/dict/src -Isrc/IDX/MorpAnal/util-lib \
        -c "$src" -o "$obj"
}
export -f compile
ls src/query/*.cpp src/foundation/*.cpp src/IDX/IDX.2001/*.cpp src/IDX/MorpAnal/src/*.cpp \
   src/IDX/MorpAnal/dict/src/*.cpp src/IDX/MorpAnal/util-lib/*.cpp \
   "$gen"/gen/ma_codetables.cpp "$gen"/hanja_ks_tbl.cpp "$gen"/hjhg_map.cpp fuzz/query_fuzz.cpp |
    xargs -P 6 -I{} bash -c 'compile {}'
clang++ -fsanitize=fuzzer,address,undefined "$out"/obj/*.o -lxerces-c -lz -lpthread -o "$out/query_fuzz"
