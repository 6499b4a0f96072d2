#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the generated data
# tables need, when they are missing. As root it runs apt-get itself; as
# another user it names the packages and fails. With the argument "fuzz" it
# adds clang, which the fuzz targets (make fuzz-protocol, fuzz-query) build
# with; with "bench" the peer servers of bench/server_peer_bench and their
# client libraries (make bench installs them).
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libdb5.3++-dev db5.3-util
  libxerces-c-dev
  zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libhangul-data unicode-data
  bzip2
  libsqlite3-dev libxapian-dev
  byacc flex
  hunspell-ko
)
if [ "${1:-}" = fuzz ]; then packages+=(clang); fi
if [ "${1:-}" = bench ]; then
  packages+=(sphinxsearch xapian-tools postgresql libpq-dev libmariadb-dev libreoffice-help-ko)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "run as root: apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq </dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
