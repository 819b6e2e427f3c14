#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan into build-fuzz/ and runs
# each one for TAMBLET_FUZZ_SECONDS seconds (default 10), one target per processor at a
# time, starting from its seeds in fuzz/corpus/<name> when there are any. Arguments name the
# targets to run without their "fuzz_" prefix (bmp, jpeg, eml_tolerant, ...); none runs them
# all. The growing corpus is kept in build-fuzz/corpus/<name>, crash and time-out inputs in
# build-fuzz/findings/<name>. TAMBLET_FUZZ_CMAKE_ARGS adds configure options. Exits non-zero
# when a target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMBLET_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${TAMBLET_FUZZ_SECONDS:-10}
# nproc honours the OpenMP limits, which are set for the targets below.
processors=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)

CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -DTAMBLET_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TAMBLET_FUZZ_CMAKE_ARGS:-} >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  if [ -f "$build_dir/build.ninja" ]; then
    mapfile -t names < <(ninja -C "$build_dir" -t targets all | sed -n 's/^fuzz_\([a-z0-9_]*\): phony$/\1/p' | sort)
  else
    mapfile -t names < <(cmake --build "$build_dir" --target help | sed -n 's/^\.\.\. fuzz_//p' | sort)
  fi
fi
targets=()
for name in "${names[@]}"; do targets+=(--target "fuzz_$name"); done
cmake --build "$build_dir" --parallel "${TAMBLET_FUZZ_JOBS:-$processors}" "${targets[@]}"

# LibRaw's OpenMP threads spin between the fuzzer's tiny inputs; one thread runs them faster.
export OMP_NUM_THREADS=1
# Runs one target over its corpus and seeds; prints its figures once it is done.
run_target() {
  local name=$1
  local corpus=$build_dir/corpus/$name findings=$build_dir/findings/$name
  mkdir -p "$corpus" "$findings"
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  local target
  target=$(find "$build_dir/fuzz" -name "fuzz_$name" -type f -executable | head -n 1)
  local status=0
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" \
    2> "$build_dir/fuzz_$name.log" || status=$?
  echo "== fuzz_$name for ${seconds}s: $(grep -E "stat::number_of_executed_units" \
    "$build_dir/fuzz_$name.log" | tr -s ' ')"
  if [ "$status" != 0 ]; then
    echo "fuzz_$name failed; see $build_dir/fuzz_$name.log and $findings" >&2
    return 1
  fi
}

# Targets run side by side, one per processor.
failed=0 running=0
for name in "${names[@]}"; do
  run_target "$name" &
  if (( ++running >= processors )); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while (( running > 0 )); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
