#!/usr/bin/env bash
# Runs the test command's stages in order:
#   format  scripts/format.sh --check: every C++ file as clang-format 14 leaves it;
#           scripts/check-layers.py: no include from a lower layer to a higher one;
#   gcc     g++, every test program and a brief smoke run of each benchmark;
#   asan    clang with AddressSanitizer + UndefinedBehaviorSanitizer, every test
#           and the fuzz targets;
#   tsan    clang with ThreadSanitizer, only the programs whose code starts threads;
#   armhf   the 32-bit ARM cross build (the device's widths): the library, the
#           tools and every test program that does not embed a Java VM, run
#           by ctest through qemu-arm; the library must be a 32-bit ARM shared
#           object exporting the same JNI entries as the native one.
# The first failure or sanitizer finding stops the run and the later stages are
# skipped; the last lines say, one a stage, which passed, failed or were
# skipped, and the exit status is non-zero when one failed.
# Arguments name the stages to run (default: all). The build trees go to
# build/<stage> of the repository, or below QO_BUILD_ROOT when it is set.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QO_BUILD_ROOT:-$root/build}
jobs=$(nproc)

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$build_root/$dir" -G Ninja "$@" > "$build_root/$dir.configure.log" 2>&1 \
    || { cat "$build_root/$dir.configure.log"; return 1; }
  ninja -C "$build_root/$dir"
}

run_tests() {
  local dir=$1
  ctest --test-dir "$build_root/$dir" --output-on-failure --timeout 600 -j "$jobs"
}

# A stage is a function stage_<name> and a line in `stages` (name, then what
# its heading says).
stage_format() {
  "$root/scripts/format.sh" --check
  python3 "$root/scripts/check-layers.py"
}

stage_gcc() {
  CC=gcc CXX=g++ configure_and_build gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo
  run_tests gcc
}

stage_asan() {
  CC=clang CXX=clang++ configure_and_build asan -DCMAKE_BUILD_TYPE=Debug -DQO_SANITIZE=address
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    run_tests asan
}

stage_tsan() {
  CC=clang CXX=clang++ configure_and_build tsan -DCMAKE_BUILD_TYPE=Debug -DQO_SANITIZE=thread
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_tests tsan
}

# The JNI entries a library exports, one a line.
jni_entries() {
  "$1" -D --defined-only "$2" | awk '$3 ~ /^(Java_|JNI_)/ { print $3 }' | sort
}

stage_armhf() {
  configure_and_build armhf -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
  run_tests armhf
  local lib=$build_root/armhf/runtime/libqoruntime.so native=$build_root/gcc/runtime/libqoruntime.so
  file -L "$lib" | grep -q "ELF 32-bit LSB shared object, ARM" || { file -L "$lib"; return 1; }
  echo "armhf: $(file -bL "$lib" | cut -d, -f1-2)"
  if [ -f "$native" ]; then
    diff <(jni_entries nm "$native") <(jni_entries arm-linux-gnueabihf-nm "$lib") \
      || { echo "armhf: the JNI entries differ from the native library's" >&2; return 1; }
    echo "armhf: the same $(jni_entries nm "$native" | wc -l) JNI entries as the native library"
  else
    echo "armhf: no native library to compare the JNI entries with (run the gcc stage)"
  fi
}

stages=(
  "format  clang-format and layer checks"
  "gcc     g++ build: tests and benchmark smoke runs"
  "asan    clang AddressSanitizer + UndefinedBehaviorSanitizer"
  "tsan    clang ThreadSanitizer (threaded programs)"
  "armhf   32-bit ARM cross build, tests under qemu-arm"
)

names=()
for line in "${stages[@]}"; do
  read -r name _ <<<"$line"
  names+=("$name")
done

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${names[@]}")
for name in "${wanted[@]}"; do
  [[ " ${names[*]} " == *" $name "* ]] || { echo "test.sh: unknown stage $name (stages: ${names[*]})" >&2; exit 2; }
done

declare -A outcome=() took=()
running=""
began=$SECONDS

# Also runs when a stage stops the script through `set -e`: the stage that was
# running is the one that failed.
summary() {
  local status=$?
  if [ -n "$running" ]; then
    outcome[$running]=failed
    took[$running]=$((SECONDS - began))
  fi
  echo "== stages"
  for name in "${names[@]}"; do
    printf '%-7s %s%s\n' "$name" "${outcome[$name]:-skipped}" "${took[$name]:+ (${took[$name]} s)}"
  done
  exit "$status"
}
trap summary EXIT

mkdir -p "$build_root"
for line in "${stages[@]}"; do
  read -r name title <<<"$line"
  [[ " ${wanted[*]} " == *" $name "* ]] || continue
  running=$name
  echo "== $name: $title"
  began=$SECONDS
  "stage_$name"
  took[$name]=$((SECONDS - began))
  outcome[$name]=passed
  running=""
done
