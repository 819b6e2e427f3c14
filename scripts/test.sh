#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the program, the window and their
# tests, and the few tests the sanitizers forbid, in the normal build without debug
# information (build/); the tests of everything but the window in the AddressSanitizer and
# UndefinedBehaviorSanitizer build (build-asan/); then each fuzz target of the parsers of outside
# bytes for TAMBLET_FUZZ_SECONDS seconds (default 3; build-fuzz/). Every build
# compiles its libraries' files sixteen at a time and its test programs' eight at a time
# (unity build): their headers are parsed once per batch. New build folders use Ninja where
# it is installed: it starts far fewer processes than make. The benchmarks (bench/) are left out of these builds; configure with
# -DTAMBLET_BENCHMARKS=ON to build them.
# TAMBLET_SKIP_SANITIZERS=1 runs the normal build alone, with every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

run_suite() {
  local build_dir=$1 cmake_args=$2
  TAMBLET_BUILD_DIR=$build_dir TAMBLET_CMAKE_ARGS=$cmake_args "$root/scripts/build.sh"
  (cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1200)
}

unity="-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16"
command -v ninja >/dev/null 2>&1 && export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
library_tests=OFF
[ "${TAMBLET_SKIP_SANITIZERS:-0}" = 1 ] && library_tests=ON
run_suite "${TAMBLET_BUILD_DIR:-$root/build}" \
  "-DCMAKE_BUILD_TYPE=Release -DTAMBLET_BENCHMARKS=OFF -DTAMBLET_LIBRARY_TESTS=$library_tests $unity ${TAMBLET_CMAKE_ARGS:-}"
if [ "${TAMBLET_SKIP_SANITIZERS:-0}" != 1 ]; then
  run_suite "$root/build-asan" "-DTAMBLET_SANITIZE=ON -DTAMBLET_BENCHMARKS=OFF -DTAMBLET_WINDOW=OFF $unity"
  TAMBLET_FUZZ_SECONDS=${TAMBLET_FUZZ_SECONDS:-3} TAMBLET_FUZZ_CMAKE_ARGS="$unity" "$root/scripts/fuzz.sh"
fi
