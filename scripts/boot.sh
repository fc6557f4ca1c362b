#!/usr/bin/env bash
# Builds the runtime, the Java host (build/gcc/host/qohost.jar), the demo's
# resource folder (build/gcc/demo-res: tables compiled by qotable, an atlas
# drawn by qoatlas, packages made by qopack, listed in ini/data.ini) and its
# patch folder (build/gcc/demo-patch: a text file and its md5sum digest), then
# runs the desktop launcher on it the way the device host runs the game: the
# JVM loads libqoruntime.so, the device values are pushed, the renderer starts
# and 300 host frames run at 60 per second on one thread, with the host events
# of demo/events.txt (a touch, background and foreground, a payment, a network
# change, a host log line); the scripts' own login request is answered by the
# host's simulated SDK. Meanwhile nginx on loopback (scripts/patch-server.sh)
# serves the patch folder at a limited rate, its base URL passed to the game
# in QO_DEMO_PATCH_URL, and the scripts download the patch across the frames;
# nginx stops when this script ends. The demo's game server
# (demo/server/game_server.py) listens on a free loopback port, passed to the
# game in QO_DEMO_SERVER; the scripts connect to it through the game channel,
# say hello and show its greeting (with the nonce the server made), and it
# stops when this script ends too. The build is quiet (its output goes to
# build/gcc.build.log, printed when it fails); the run's output shows the
# host's "host:" lines, what reached the scripts ("HostAdapter:" lines) and the
# platform log's "I/QoLog:" lines; the log file, the patch server's access log
# and the game server's log follow. Extra arguments go to the launcher (see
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
ninja -C "$build" qoruntime qohost demo_res demo_patch > "$build_root/gcc.build.log" 2>&1 \
  || { cat "$build_root/gcc.build.log"; exit 1; }

# A fresh document folder each run, so the log below is this run's alone.
doc="$build_root/demo-doc/"
rm -rf "$doc"

# The patch server: a port outside the ephemeral range, another one when
# nginx finds it in use. The rate makes the demo patch (about 270 KiB) arrive
# over a few seconds of the 5 s run.
patch_state="$build_root/demo-patch-server"
patch_rate=98304
patch_pid=
stop_patch_server() {
  [ -n "$patch_pid" ] || return 0
  kill "$patch_pid" 2> /dev/null || true
  wait "$patch_pid" 2> /dev/null || true
  patch_pid=
}
game_log="$build_root/demo-game-server.log"
game_pid=
stop_game_server() {
  [ -n "$game_pid" ] || return 0
  kill "$game_pid" 2> /dev/null || true
  wait "$game_pid" 2> /dev/null || true
  game_pid=
}
stop_servers() {
  stop_game_server
  stop_patch_server
}
trap stop_servers EXIT
# A background job of a script ignores the terminal's interrupt: exiting runs
# the trap that stops it.
trap 'exit 130' INT TERM HUP
for _ in $(seq 20); do
  patch_port=$((20000 + RANDOM % 10001))
  rm -rf "$patch_state"
  "$root/scripts/patch-server.sh" "$build/demo-patch" "$patch_state" "$patch_port" "$patch_rate" \
    > "$build_root/demo-patch-server.log" 2>&1 &
  patch_pid=$!
  # nginx writes its pid file once it listens, or exits.
  for _ in $(seq 200); do
    [ ! -s "$patch_state/nginx.pid" ] && kill -0 "$patch_pid" 2> /dev/null || break
    sleep 0.05
  done
  [ -s "$patch_state/nginx.pid" ] && kill -0 "$patch_pid" 2> /dev/null && break
  stop_patch_server
  grep -q "Address already in use" "$patch_state/error.log" 2> /dev/null \
    || { echo "the patch server did not start:" >&2
         cat "$build_root/demo-patch-server.log" "$patch_state/error.log" >&2 2> /dev/null; exit 1; }
done
[ -n "$patch_pid" ] || { echo "no free port found for the patch server" >&2; exit 1; }
patch_url="http://127.0.0.1:$patch_port/"
echo "== the patch server: $patch_url serving $build/demo-patch at $patch_rate bytes/s"

# The game server binds a port the system picks and names it on its first
# line, or exits.
/usr/bin/python3 -I "$root/demo/server/game_server.py" > "$game_log" 2>&1 &
game_pid=$!
game_address=
for _ in $(seq 200); do
  game_address=$(sed -n 's/^game server: listening on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$game_log")
  [ -z "$game_address" ] && kill -0 "$game_pid" 2> /dev/null || break
  sleep 0.05
done
[ -n "$game_address" ] \
  || { echo "the game server did not start:" >&2; cat "$game_log" >&2; exit 1; }
echo "== the game server: $game_address (demo/server/game_server.py)"

echo "== the demo game on the desktop host"
QO_DEMO_PATCH_URL="$patch_url" QO_DEMO_SERVER="$game_address" \
  java -Dqo.library="$build/runtime/libqoruntime.so" -jar "$build/host/qohost.jar" \
  --res "$build/demo-res" --doc "$doc" --frames 300 --events "$root/demo/events.txt" "$@"

for log in "$doc"*.log; do
  [ -e "$log" ] || continue
  echo "== $log"
  cat "$log"
done
stop_servers
echo "== $patch_state/access.log"
cat "$patch_state/access.log"
echo "== $game_log"
cat "$game_log"
