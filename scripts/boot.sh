#!/usr/bin/env bash
# Builds the runtime and runs the boot smoke host: launch on the engine
# stand-in, a few seconds of simulated 60 Hz host frames, teardown. Extra
# arguments go to qoboot (see `qoboot --help`).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build"
cmake -S "$root" -B "$root/build/gcc" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$root/build/gcc.configure.log" 2>&1 \
  || { cat "$root/build/gcc.configure.log"; exit 1; }
ninja -C "$root/build/gcc" qoboot

doc="$root/build/demo-doc/"
res="$root/build/demo-res/"
mkdir -p "$doc" "$res"
exec "$root/build/gcc/tools/qoboot" --res "$res" --doc "$doc" --frames 300 --clock sim60 "$@"
