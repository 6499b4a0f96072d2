#!/usr/bin/env bash
# `make demo` as a test: installs the build tree into a scratch prefix, runs
# the demo, and checks that the highlighted paragraphs came back.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d /tmp/quarvel-demo-prefix.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
out=$(bash "$here/scripts/demo.sh" "$prefix" "$build" 2>&1) || { echo "$out"; exit 1; }
echo "$out"
for want in "Successful!!!" "[QUARVEL Version] : 3.1.30" "<p>[TableID:" "<font color=red>" "Demo finished."; do
    if ! grep -qF -- "$want" <<<"$out"; then echo "missing from the demo's output: $want"; exit 1; fi
done
