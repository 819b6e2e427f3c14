#!/usr/bin/env bash
# Times the command-line picture converter as a user runs it (`tamblet -in ... -w W -aspect
# -outformat jpg`) beside vipsthumbnail on the same work, run by run: 24-megapixel smooth and
# noise-textured pictures, as JPEG and PNG, to two widths. Prints per case the median wall
# time of each, the median of the paired ratios (converter / vipsthumbnail) and the largest
# peak memory (/usr/bin/time -v), then the converter's start-up alone (a missing input) and
# the machine's load.
# Usage: bench/converter_compare.sh [runs]   (needs build/tamblet and build/bench/imagekit_resize_tool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-5}
tamblet=$build/tamblet
maker=$build/bench/imagekit_resize_tool
for tool in "$tamblet" "$maker" vipsthumbnail /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$root/.cache/converter-bench
mkdir -p "$work/home/run" "$work/out"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
unset DISPLAY WAYLAND_DISPLAY
cd "$work"
# Grain 0 is smooth; 64 levels of grain make a JPEG of about 12 MB.
for shape in smooth:0 noisy:64; do
  name=${shape%%:*} grain=${shape#*:}
  for ext in jpg png; do
    [ -f "$name.$ext" ] || "$maker" make "$name.$ext" 6000 4000 "$grain"
  done
done

# shellcheck source=process_timing.sh
source "$root/bench/process_timing.sh"

: > runs.txt
uptime
for ((i = 0; i < runs; i++)); do
  for name in smooth noisy; do
    for ext in jpg png; do
      for width in 1024 2048; do
        case=$name-$ext-$width
        measure "$case kit" "$tamblet" -in "$name.$ext" -out out -w "$width" -aspect -outformat jpg
        measure "$case vips" vipsthumbnail "$name.$ext" -s "$width" -o "$work/out/vips.jpg[Q=90]"
      done
    done
  done
  measure "start-up kit" "$tamblet" -in missing.jpg -out out -w 1024 -aspect -outformat jpg
  measure "start-up vips" vipsthumbnail --vips-version
done
uptime

python3 - runs.txt <<'PY'
import collections, statistics, sys
times, peaks = collections.defaultdict(list), collections.defaultdict(int)
for line in open(sys.argv[1]):
    case, side, seconds, kb = line.split()
    times[case, side].append(float(seconds))
    peaks[case, side] = max(peaks[case, side], int(kb))
print(f"{'case':18} {'kit s':>7} {'vips s':>7} {'ratio':>6} {'kit MiB':>8} {'vips MiB':>9}")
for case in dict.fromkeys(c for c, _ in times):
    kit, vips = times[case, "kit"], times[case, "vips"]
    ratio = statistics.median(k / v for k, v in zip(kit, vips))
    print(f"{case:18} {statistics.median(kit):7.3f} {statistics.median(vips):7.3f} {ratio:6.2f} "
          f"{peaks[case, 'kit'] / 1024:8.1f} {peaks[case, 'vips'] / 1024:9.1f}")
PY
