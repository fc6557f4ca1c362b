#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# apt only touches what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  librapidxml-dev zlib1g-dev
  liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  libminizip-dev zip python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  lua-cjson-dev lua-lpeg-dev lua-bitop-dev lua-socket-dev
  openjdk-17-jdk-headless
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
