#!/usr/bin/env bash
# Builds the runtime and its tools, turns demo/ into a resource folder the way a
# game team would (tables compiled by qotable, packages made by qopack, listed in
# ini/data.ini), then runs the boot smoke host on it: launch on the engine
# stand-in, 300 simulated 60 Hz host frames, teardown. Extra arguments go to
# qoboot (see `qoboot --help`).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/gcc"
mkdir -p "$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$root/build/gcc.configure.log" 2>&1 \
  || { cat "$root/build/gcc.configure.log"; exit 1; }
ninja -C "$build" qoboot qopack qotable

src="$root/build/demo-src"
res="$root/build/demo-res"
doc="$root/build/demo-doc/"
rm -rf "$src" "$res"
mkdir -p "$src/db" "$res/ini" "$doc"
cp -r "$root/demo/script" "$root/demo/ini" "$src/"

# The System table: the render rate of 30 per second makes every other 60 Hz frame a draw.
for table in System SpriteMap; do
  "$build/tools/qotable/qotable" build --scripts "$src" --table "$table" "$root/demo/db/$table.csv" "$src/db/$table.sql"
done
for package in script db ini; do
  "$build/tools/qopack/qopack" create "$res/$package.pak" "$src" "$package"
done
printf 'script.pak\ndb.pak\nini.pak\n' > "$res/ini/data.ini"

exec "$build/tools/qoboot" --res "$res/" --doc "$doc" --frames 300 --clock sim60 "$@"
