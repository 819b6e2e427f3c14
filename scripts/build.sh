#!/usr/bin/env bash
# Configures and builds Tamblet into build/ (or $TAMBLET_BUILD_DIR).
# Arguments name the targets to build; none builds everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMBLET_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" ${TAMBLET_CMAKE_ARGS:-} >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
