#!/usr/bin/env bash
# Times the picture converter on an 11158 x 2156 WebP converted whole to JPEG, run by run
# beside dwebp alone on the same file (to PNG, its default, and to PPM). Prints the median wall
# time and peak memory of each, the ratios, and the machine's load.
# Usage: bench/large_webp_compare.sh [runs]   (needs build/tamblet)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-5}
tamblet=$build/tamblet
for tool in "$tamblet" cwebp dwebp python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$root/.cache/large-webp-bench
mkdir -p "$work/home/run" "$work/out"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
unset DISPLAY WAYLAND_DISPLAY
cd "$work"
if [ ! -f wide.webp ]; then
  python3 - <<'PY'
import math
width, height = 11158, 2156
row = bytearray()
for x in range(width):
    row += bytes([(x * 7) & 255, int(128 + 100 * math.sin(x / 97.0)), (x // 43) & 255])
with open("wide.ppm", "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        shift = (y * 3) % width * 3
        out.write(row[shift:] + row[:shift])
PY
  cwebp -quiet -q 85 wide.ppm -o wide.webp
  rm wide.ppm
fi

declare -A times memory
measure() {  # name, command...
  local name=$1
  shift
  /usr/bin/time -o time.txt -f "%e %M" "$@" >/dev/null 2>&1
  read -r seconds kilobytes < <(tail -1 time.txt)
  times[$name]+="$seconds "
  memory[$name]+="$kilobytes "
}
for _ in $(seq "$runs"); do
  measure tamblet "$tamblet" -in wide.webp -out out -outformat jpg
  measure dwebp-png dwebp -quiet wide.webp -o out/dwebp.png
  measure dwebp-ppm dwebp -quiet -ppm wide.webp -o out/dwebp.ppm
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m() { echo "${times[$1]}" | median; }
uptime
printf "%-10s %8s %10s\n" work "median s" "peak KB"
for name in tamblet dwebp-png dwebp-ppm; do
  printf "%-10s %8s %10s\n" "$name" "$(m "$name")" "$(echo "${memory[$name]}" | median)"
done
printf "tamblet / dwebp to PNG = %.2f\n" "$(echo "$(m tamblet) / $(m dwebp-png)" | bc -l)"
printf "tamblet / dwebp to PPM = %.2f\n" "$(echo "$(m tamblet) / $(m dwebp-ppm)" | bc -l)"
