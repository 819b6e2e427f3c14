#!/usr/bin/env bash
# Configures and builds Tamblet into build/ (or $TAMBLET_BUILD_DIR).
# Arguments name the targets to build; none builds everything. TAMBLET_BUILD_JOBS sets the
# number of compile jobs (default: one per processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMBLET_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" ${TAMBLET_CMAKE_ARGS:-} >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "${TAMBLET_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
