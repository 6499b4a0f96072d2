#!/usr/bin/env bash
# `make demo` as a test: installs the build tree into a scratch prefix, runs
# the demo, and checks that the highlighted paragraphs came back.
set -euo pipefail

# The demo's server takes port 40000 (where the example client asks), and
# other test suites on this machine may run their demo at the same time.
# Where the kernel allows, the demo runs in network and IPC namespaces of
# its own: a loopback and a port 40000 nobody else sees, and its dictionary
# segments gone with it. Elsewhere the demo tests of the machine take turns.
if [ -z "${QUARVEL_DEMO_OWN_NET:-}" ] && command -v ip >/dev/null; then
    for own in "unshare --net --ipc" "unshare --user --map-root-user --net --ipc"; do
        if $own ip link set lo up 2>/dev/null; then
            exec env QUARVEL_DEMO_OWN_NET=1 $own bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
        fi
    done
fi
if [ -z "${QUARVEL_DEMO_OWN_NET:-}" ]; then
    lock=/tmp/quarvel-demo-port-40000.lock
    [ -e "$lock" ] || { : >>"$lock" && chmod a+r "$lock"; } 2>/dev/null || true
    exec 9<"$lock"
    flock 9
fi

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d /tmp/quarvel-demo-prefix.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# The lock stays with this script: a server the demo leaves behind must not
# hold it.
out=$(bash "$here/scripts/demo.sh" "$prefix" "$build" 2>&1 9<&-) || { echo "$out"; exit 1; }
echo "$out"
for want in "Successful!!!" "[QUARVEL Version] : 3.1.30" "<p>[TableID:" "<font color=red>" "Demo finished."; do
    if ! grep -qF -- "$want" <<<"$out"; then echo "missing from the demo's output: $want"; exit 1; fi
done
