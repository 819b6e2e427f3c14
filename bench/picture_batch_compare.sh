#!/usr/bin/env bash
# Converts a folder of 24-megapixel JPEGs (each with an EXIF block) to JPEGs 1024 pixels wide,
# quality 90, EXIF carried over, with the picture batch on all cores, ImageMagick's mogrify
# and vipsthumbnail, run by run in turn. Prints each run's wall time and peak memory
# (/usr/bin/time -v), the batch's ratios to the other two per run, and the load (uptime).
# Usage: bench/picture_batch_compare.sh [build dir]   COUNT (default 200) files, RUNS (default 3),
# WORK (default .cache/picture-batch-bench) the folder of the files
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool=$build/bench/picture_batch_tool
count=${COUNT:-200}
runs=${RUNS:-3}
for program in "$tool" mogrify vipsthumbnail /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done
work=${WORK:-$root/.cache/picture-batch-bench}
input=$work/in-$count
[ -d "$input" ] || "$tool" make "$input" "$count" 6000 4000
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# measure <label> <command...>: prints "label seconds MiB"
measure() {
  local label=$1; shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
  awk -v label="$label" -F': ' '
    /Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]}
    /Maximum resident set size/ {m = $2 / 1024}
    END {printf "%s %.2f %.1f\n", label, s, m}' "$work/time.txt"
}

echo "files: $count, runs: $runs, cores: $(nproc)"
for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/out-batch" "$work/out-mogrify" "$work/out-vips"
  mkdir -p "$work/out-batch" "$work/out-mogrify" "$work/out-vips"
  echo "run $run, load before: $(uptime | sed 's/.*load average: //')"
  batch=$(measure batch "$tool" convert "$input" "$work/out-batch" 1024)
  mogrify=$(measure mogrify mogrify -path "$work/out-mogrify" -resize 1024x -quality 90 "$input"/*.jpg)
  vips=$(measure vipsthumbnail vipsthumbnail "$input"/*.jpg -s 1024x -o "$work/out-vips/%s.jpg[Q=90]")
  printf "%s\n%s\n%s\n" "$batch" "$mogrify" "$vips"
  echo "$batch $mogrify $vips" | awk '{printf "ratio to mogrify %.3f, to vipsthumbnail %.3f\n", $2 / $5, $2 / $8}'
done
echo "load after: $(uptime | sed 's/.*load average: //')"
