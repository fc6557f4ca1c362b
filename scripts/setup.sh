#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# apt only touches what is missing. Quiet unless it fails: apt's output goes to
# build/setup.log, printed when apt fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  librapidxml-dev zlib1g-dev
  liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  libminizip-dev zip python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  lua-cjson-dev lua-lpeg-dev lua-bitop-dev lua-socket-dev
  openjdk-17-jdk-headless
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
mkdir -p "$root/build"
log="$root/build/setup.log"
: > "$log"
# Run as `sudo scripts/setup.sh`, the build folder still belongs to the user.
[ -z "${SUDO_UID:-}" ] || chown "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$root/build" "$log"
echo "setup: installing missing Debian packages with apt (${#missing[@]} of ${#packages[@]}; log: build/setup.log)"
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q)
{ "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } > "$log" 2>&1 \
  || { cat "$log"; echo "setup: apt failed (log: build/setup.log)" >&2; exit 1; }
