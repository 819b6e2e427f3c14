#!/usr/bin/env bash
# Builds the imaging kit's libFuzzer targets with clang into build-fuzz/ and runs each one
# for TAMBLET_FUZZ_SECONDS seconds (default 10), starting from the seeds in fuzz/corpus/<format>.
# Arguments name the formats to run (bmp gif jpeg png ico tiff tga pcx wbmp jp2 pgx pnm ras mng
# raw); none runs them all. The growing corpus is kept in build-fuzz/corpus/<format>, crash
# and time-out inputs in build-fuzz/findings/<format>. Exits non-zero when a target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMBLET_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${TAMBLET_FUZZ_SECONDS:-10}
all_formats=(bmp gif jpeg png ico tiff tga pcx wbmp jp2 pgx pnm ras mng raw)
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=("${all_formats[@]}")

targets=()
for format in "${formats[@]}"; do targets+=(--target "fuzz_$format"); done
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -DTAMBLET_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --parallel "${TAMBLET_FUZZ_JOBS:-$(nproc)}" "${targets[@]}"

failed=0
for format in "${formats[@]}"; do
  corpus=$build_dir/corpus/$format
  findings=$build_dir/findings/$format
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$format for ${seconds}s"
  if ! "$build_dir/fuzz/fuzz_$format" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$format" \
      2> "$build_dir/fuzz_$format.log"; then
    echo "fuzz_$format failed; see $build_dir/fuzz_$format.log and $findings" >&2
    failed=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build_dir/fuzz_$format.log" || true
done
exit $failed
