#!/usr/bin/env bash
# Builds and runs the whole test suite three ways:
#   build/gcc   g++, every test program and a brief smoke run of each benchmark;
#   build/asan  clang with AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   build/tsan  clang with ThreadSanitizer, only the programs whose code starts threads.
# Any failure or sanitizer finding stops the run with a non-zero exit.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/build/$dir" -G Ninja "$@" > "$root/build/$dir.configure.log" 2>&1 \
    || { cat "$root/build/$dir.configure.log"; exit 1; }
  ninja -C "$root/build/$dir"
}

run_tests() {
  local dir=$1
  ctest --test-dir "$root/build/$dir" --output-on-failure --timeout 600 -j "$jobs"
}

mkdir -p "$root/build"

echo "== g++ build: tests and benchmark smoke runs"
CC=gcc CXX=g++ configure_and_build gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests gcc

echo "== clang AddressSanitizer + UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ configure_and_build asan -DCMAKE_BUILD_TYPE=Debug -DQO_SANITIZE=address
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_tests asan

echo "== clang ThreadSanitizer (threaded programs)"
CC=clang CXX=clang++ configure_and_build tsan -DCMAKE_BUILD_TYPE=Debug -DQO_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_tests tsan
