#!/bin/bash
# Builds the message fuzzer into $1: the protocol and foundation sources with
# clang++ and libFuzzer/AddressSanitizer instrumentation. A source clang++
# refuses is built with g++ without instrumentation (and named), so that the
# target still runs.
set -euo pipefail
out=$1
mkdir -p "$out/obj"
export out
compile() {
    local src=$1 obj
    obj="$out/obj/$(echo "$src" | tr / _).o"
    if ! clang++ -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -Iinclude \
            -c "$src" -o "$obj" 2>"$obj.log"; then
        echo "note: $src does not build with clang++ (see $obj.log); built with g++, not instrumented" >&2
        g++ -std=c++20 -g -O1 -Iinclude -c "$src" -o "$obj"
    fi
}
export -f compile
ls src/protocol/*.cpp src/foundation/*.cpp fuzz/message_fuzz.cpp | xargs -P "$(nproc)" -I{} bash -c 'compile {}'
clang++ -fsanitize=fuzzer,address,undefined "$out"/obj/*.o -lxerces-c -lz -lpthread -o "$out/message_fuzz"
