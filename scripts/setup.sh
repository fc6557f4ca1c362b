#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, the native ones and
# the armhf ones of the 32-bit ARM cross build (Debian multiarch, programs run
# through qemu-arm). Safe to run again: apt only touches what is missing. Quiet
# unless it fails: apt's output goes to build/setup.log, printed when apt fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  librapidxml-dev zlib1g-dev libpng-dev
  liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  libminizip-dev zip python3
  nginx-light curl
  libgtest-dev libgmock-dev libbenchmark-dev
  # benchmark baselines only, never linked into the library
  libcjson-dev libphysfs-dev libsqlite3-dev liblz4-dev libssl-dev
  clang libclang-rt-14-dev clang-format
  lua-cjson-dev lua-lpeg-dev lua-bitop-dev lua-socket-dev
  openjdk-17-jdk-headless
  crossbuild-essential-armhf qemu-user file
  zlib1g-dev:armhf libpng-dev:armhf libminizip-dev:armhf liblua5.1-0-dev:armhf
  lua-cjson-dev:armhf lua-lpeg-dev:armhf lua-bitop-dev:armhf lua-socket-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
mkdir -p "$root/build"
log="$root/build/setup.log"
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q)

fail() {
  cat "$log"
  echo "setup: $1 failed (log: build/setup.log)" >&2
  exit 1
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  : > "$log"
  # Run as `sudo scripts/setup.sh`, the build folder still belongs to the user.
  [ -z "${SUDO_UID:-}" ] || chown "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$root/build" "$log"
  echo "setup: installing missing Debian packages with apt (${#missing[@]} of ${#packages[@]}; log: build/setup.log)"
  dpkg --print-foreign-architectures | grep -qx armhf \
    || "${sudo_cmd[@]}" dpkg --add-architecture armhf >> "$log" 2>&1 || fail "adding the armhf architecture"
  { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } >> "$log" 2>&1 \
    || fail apt
fi

# tolua++'s armhf package carries the generator too and cannot sit beside the
# native one: only its static library is unpacked, into build/armhf-extra, for
# the cross build (cmake/armhf-toolchain.cmake), while the native generator
# keeps writing the bindings.
extra="$root/build/armhf-extra"
if [ ! -f "$extra/usr/lib/libtolua++5.1.a" ]; then
  : > "$log"
  download=$(mktemp -d)
  chmod 755 "$download"
  # The package lists may have been cleaned since the install: fetch them once more then.
  { (cd "$download" && { apt-get -q download libtolua++5.1-dev:armhf \
      || { "${apt[@]}" update && apt-get -q download libtolua++5.1-dev:armhf; }; }) \
      && mkdir -p "$extra" && dpkg-deb -x "$download"/libtolua++5.1-dev_*_armhf.deb "$extra"; } >> "$log" 2>&1 \
    || { rm -rf "$download"; fail "unpacking tolua++ for armhf"; }
  rm -rf "$download"
  [ -z "${SUDO_UID:-}" ] || chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$extra" "$log"
fi
