#!/usr/bin/env bash
# Resizes a 24-megapixel picture to 1024 pixels wide, JPEG quality 90, with the imaging kit,
# ImageMagick's convert and vipsthumbnail, side by side in one run: JPEG and PNG input with
# the soft bicubic kernel, and JPEG with Lanczos. Each command runs RUNS times (default 5),
# interleaved; prints the median wall time, the largest peak memory (/usr/bin/time -v) and
# the kit's ratios.
# Usage: bench/resize_compare.sh [build dir]   (needs the imagekit_resize_tool target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool=$build/bench/imagekit_resize_tool
runs=${RUNS:-5}
work=$root/.cache/resize-bench
mkdir -p "$work"
[ -f "$work/big.jpg" ] || "$tool" make "$work/big.jpg" 6000 4000
[ -f "$work/big.png" ] || "$tool" make "$work/big.png" 6000 4000

# measure <label> <command...>: appends "label seconds kilobytes" per run to $work/runs.txt
measure() {
  local label=$1; shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "$label $wall $rss" >> "$work/runs.txt"
}

: > "$work/runs.txt"
for ((i = 0; i < runs; i++)); do
  measure jpeg-bicubic-kit "$tool" resize "$work/big.jpg" "$work/kit.jpg" 1024 5
  measure jpeg-bicubic-convert /usr/bin/convert "$work/big.jpg" -filter Catrom -resize 1024x -quality 90 "$work/im.jpg"
  measure jpeg-bicubic-vipsthumbnail vipsthumbnail "$work/big.jpg" -s 1024 -o "$work/vips.jpg[Q=90]"
  measure png-bicubic-kit "$tool" resize "$work/big.png" "$work/kit.jpg" 1024 5
  measure png-bicubic-convert /usr/bin/convert "$work/big.png" -filter Catrom -resize 1024x -quality 90 "$work/im.jpg"
  measure png-bicubic-vipsthumbnail vipsthumbnail "$work/big.png" -s 1024 -o "$work/vips.jpg[Q=90]"
  measure jpeg-lanczos-kit "$tool" resize "$work/big.jpg" "$work/kit.jpg" 1024 6
  measure jpeg-lanczos-convert /usr/bin/convert "$work/big.jpg" -filter Lanczos -resize 1024x -quality 90 "$work/im.jpg"
  measure jpeg-lanczos-vipsthumbnail vipsthumbnail "$work/big.jpg" -s 1024 -o "$work/vips.jpg[Q=90]"
done

python3 - "$work/runs.txt" <<'PY'
import collections, statistics, sys
times, peaks = collections.defaultdict(list), collections.defaultdict(int)
for line in open(sys.argv[1]):
    label, seconds, kb = line.split()
    times[label].append(float(seconds))
    peaks[label] = max(peaks[label], int(kb))
median = {label: statistics.median(values) for label, values in times.items()}
print(f"{'case':32} {'median s':>9} {'peak MiB':>9}")
for label in times:
    print(f"{label:32} {median[label]:9.3f} {peaks[label] / 1024:9.1f}")
for case in ("jpeg-bicubic", "png-bicubic", "jpeg-lanczos"):
    kit = median[case + "-kit"]
    print(f"{case}: kit/convert {kit / median[case + '-convert']:.2f}, "
          f"kit/vipsthumbnail {kit / median[case + '-vipsthumbnail']:.2f}")
PY
