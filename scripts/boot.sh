#!/usr/bin/env bash
# Builds the runtime, the Java host (build/gcc/host/qohost.jar) and the demo's
# resource folder (build/gcc/demo-res: tables compiled by qotable, an atlas
# drawn by qoatlas, packages made by qopack, listed in ini/data.ini), then runs
# the desktop launcher on it the way the device host runs the game: the JVM
# loads libqoruntime.so, the device values are pushed, the renderer starts and
# 300 host frames run at 60 per second on one thread, with the host events of
# demo/events.txt (a touch, background and foreground, a payment, a network
# change, a host log line); the scripts' own login request is answered by the
# host's simulated SDK. The build is quiet (its output goes to build/gcc.build.log,
# printed when it fails); the run's output shows the host's "host:" lines, what
# reached the scripts ("HostAdapter:" lines) and the platform log's "I/QoLog:"
# lines; the log file follows. Extra arguments go to the launcher (see
# `qohost --help`). The build tree goes to build/gcc, or below QO_BUILD_ROOT
# when it is set.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QO_BUILD_ROOT:-$root/build}
build="$build_root/gcc"
mkdir -p "$build_root"

echo "== Qo runtime demo: building (log: $build_root/gcc.build.log)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build_root/gcc.configure.log" 2>&1 \
  || { cat "$build_root/gcc.configure.log"; exit 1; }
ninja -C "$build" qoruntime qohost demo_res > "$build_root/gcc.build.log" 2>&1 \
  || { cat "$build_root/gcc.build.log"; exit 1; }

# A fresh document folder each run, so the log below is this run's alone.
doc="$build_root/demo-doc/"
rm -rf "$doc"

echo "== the demo game on the desktop host"
java -Dqo.library="$build/runtime/libqoruntime.so" -jar "$build/host/qohost.jar" \
  --res "$build/demo-res" --doc "$doc" --frames 300 --events "$root/demo/events.txt" "$@"

for log in "$doc"*.log; do
  [ -e "$log" ] || continue
  echo "== $log"
  cat "$log"
done
