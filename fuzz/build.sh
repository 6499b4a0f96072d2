#!/bin/bash
# Builds the message fuzzer into $1: the protocol and foundation sources with
# clang++ and libFuzzer/AddressSanitizer instrumentation.
set -euo pipefail
out=$1
mkdir -p "$out/obj"
export out
compile() {
    local src=$1 obj
    obj="$out/obj/$(echo "$src" | tr / _).o"
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -Iinclude \
        -c "$src" -o "$obj"
}
export -f compile
ls src/protocol/*.cpp src/foundation/*.cpp fuzz/message_fuzz.cpp | xargs -P "$(nproc)" -I{} bash -c 'compile {}'
clang++ -fsanitize=fuzzer,address,undefined "$out"/obj/*.o -lxerces-c -lz -lpthread -o "$out/message_fuzz"
