#!/usr/bin/env bash
# The system's main job on the bundled sample (data/demo): create a database
# volume, load 300 books (Korean and English) from tagged text and bulk-index
# them, run retrievals with the experiment tool straight on the volume (the
# last one leaves result set 1), serve the volume with quarveld on
# 127.0.0.1:40000 reusing the stored sets, check it, page set 1 with
# highlighting through highlight_example, and stop the server.
#
# Usage: scripts/demo.sh PREFIX [BUILD]   (PREFIX: an installed tree; BUILD:
# the build tree holding examples/highlight_example). Work files go to
# $DEMO_DIR (default: a fresh directory under /tmp, removed at the end).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(cd "${1:-$here/install}" && pwd)
build=$(cd "${2:-$here/build}" && pwd)
bin=$prefix/bin
example=$build/examples/highlight_example
keep=${DEMO_DIR:+yes}
work=${DEMO_DIR:-$(mktemp -d /tmp/quarvel-demo.XXXXXX)}
vol=$work/volume
port=40000

# The dictionaries go into shared memory under a key base of this run's own.
key_base=$(( 0x3C000000 + ($$ % 0x3FFF) * 0x200 ))
export QUARVEL_SHM_KEY_BASE=$key_base

pid_file=$vol/quarveld$port.pid

# Waits up to $2 seconds for process $1 to end: false when it still runs.
ended_within() {
    local deadline=$(( SECONDS + $2 ))
    while [ -n "$1" ] && kill -0 "$1" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then return 1; fi
        sleep 0.2
    done
}

# A server left running would hold the port against the next run, and its
# volume must not go before it has ended.
server_up=
cleanup() {
    if [ -n "$server_up" ]; then
        local pid
        pid=$(cat "$pid_file" 2>/dev/null || true)
        "$bin/quarveld_stop" "$work/server.xml" >/dev/null 2>&1 || true
        ended_within "$pid" 60 || echo "quarveld (process $pid) still runs; stop it before the next demo."
    fi
    for k in 16 32 48 80 96 112 128 144 256; do ipcrm -M $(( key_base + k )) 2>/dev/null || true; done
    if [ -z "$keep" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

step() { printf '\n=== %s\n' "$*"; }

if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
    echo "Port $port is in use on this machine; the demo's server needs it. Stop what listens there and run again."
    exit 1
fi

mkdir -p "$vol"
for f in schema loader server; do
    sed -e "s|@VOLUME@|$vol|g" -e "s|@ROOT@|$prefix|g" "$here/data/demo/$f.xml.in" > "$work/$f.xml"
done
cp "$here/data/demo/books.txt" "$work/"
cd "$work"

step "1. Create database DEMO with table BOOKS in $vol"
"$bin/quarvel_dbadmin" -c -s "$work/schema.xml"

step "2. Load the 300 books of books.txt"
"$bin/quarvel_dbadmin" -lf -s "$work/loader.xml"

step "3. Bulk-index the loaded sections"
"$bin/quarvel_dbadmin" -i -s "$work/loader.xml"

step "4. Retrieve with the experiment tool, straight on the volume"
lynx() { "$bin/quarvel_firelynx" "$prefix" DEMO "$vol" -s BOOKS -v "$1" "$2"; }
lynx "BKTITLE:river" BKTITLE
lynx "PARAINFO:도서관" BKTITLE
# The last retrieval is the one the server will serve: result set 1.
lynx "PARAINFO:library" PARAINFO

step "5. Start quarveld on 127.0.0.1:$port (reusing the stored result sets)"
"$bin/quarveld" -D "$work/server.xml"
server_up=yes
# The daemon goes to the background before its workers are up, and a
# loaded machine can take long to start them: the wait is for its first
# answer.
deadline=$(( SECONDS + 180 ))
until "$bin/quarveld_check" $port >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
        echo "quarveld did not answer on port $port within 180 seconds."
        exit 1
    fi
    sleep 0.2
done

step "6. Check the server"
"$bin/quarveld_check" $port

step "7. Page result set 1 with highlighting"
"$example" 1

step "8. Stop the server"
server_pid=$(cat "$pid_file" 2>/dev/null || true)
if ! "$bin/quarveld_stop" "$work/server.xml"; then
    if [ -z "$server_pid" ]; then exit 1; fi
    # quarveld_stop tests the port for a fixed few seconds after its
    # signal; on a loaded machine the server can take longer to stop its
    # workers and close the volume. It has stopped once its process ended.
    if ! ended_within "$server_pid" 120; then
        echo "quarveld (process $server_pid) is still running 120 seconds after the stop signal."
        exit 1
    fi
    echo "quarveld took longer than that to stop; it has stopped now."
fi
server_up=
echo
echo "Demo finished."
