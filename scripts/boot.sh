#!/usr/bin/env bash
# Builds the runtime, the Java host (build/gcc/host/qohost.jar) and the demo's
# resource folder (build/gcc/demo-res: tables compiled by qotable, packages made
# by qopack, listed in ini/data.ini), then runs the desktop launcher on it the
# way the device host runs the game: the JVM loads libqoruntime.so, the device
# values are pushed, the renderer starts and 300 host frames run at 60 per
# second on one thread, with the host events of demo/events.txt (a login
# result, a touch, background and foreground, a payment, a network change, a
# host log line). The run's output shows the host's "host:" lines and what
# reached the scripts ("HostAdapter:" lines); the log file follows.
# Extra arguments go to the launcher (see `qohost --help`).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/gcc"
mkdir -p "$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$root/build/gcc.configure.log" 2>&1 \
  || { cat "$root/build/gcc.configure.log"; exit 1; }
ninja -C "$build" qoruntime qohost demo_res

# A fresh document folder each run, so the log below is this run's alone.
doc="$root/build/demo-doc/"
rm -rf "$doc"

java -Dqo.library="$build/runtime/libqoruntime.so" -jar "$build/host/qohost.jar" \
  --res "$build/demo-res" --doc "$doc" --frames 300 --events "$root/demo/events.txt" "$@"

for log in "$doc"*.log; do
  [ -e "$log" ] || continue
  echo "== $log"
  cat "$log"
done
