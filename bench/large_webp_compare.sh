#!/usr/bin/env bash
# Times the picture converter on large WebP files, run by run beside the outside tools on the
# same work: an 11158 x 2156 WebP converted whole to JPEG beside dwebp alone (to PNG, its
# default, and to PPM); a 24-megapixel (6000 x 4000) WebP shrunk to 1024 wide beside
# vipsthumbnail; the same WebP converted whole to PNG beside dwebp writing PNG. Prints the
# median wall time and peak memory of each, the median of the paired ratios, and the
# machine's load.
# Usage: bench/large_webp_compare.sh [runs]   (needs build/tamblet)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-5}
tamblet=$build/tamblet
for tool in "$tamblet" cwebp dwebp vipsthumbnail python3 bc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$root/.cache/large-webp-bench
mkdir -p "$work/home/run" "$work/out"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
unset DISPLAY WAYLAND_DISPLAY
cd "$work"
# A textured WebP of the given size, made once.
make_webp() {  # name, width, height
  [ -f "$1.webp" ] && return
  python3 - "$1" "$2" "$3" <<'PY'
import math, sys
name, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
row = bytearray()
for x in range(width):
    row += bytes([(x * 7) & 255, int(128 + 100 * math.sin(x / 97.0)), (x // 43) & 255])
with open(name + ".ppm", "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        shift = (y * 3) % width * 3
        out.write(row[shift:] + row[:shift])
PY
  cwebp -quiet -q 85 "$1.ppm" -o "$1.webp"
  rm "$1.ppm"
}
make_webp wide 11158 2156
make_webp photo 6000 4000

declare -A times memory
measure() {  # name, command...
  local name=$1
  shift
  /usr/bin/time -o time.txt -f "%e %M" "$@" >/dev/null 2>&1
  read -r seconds kilobytes < <(tail -1 time.txt)
  times[$name]+="$seconds "
  memory[$name]+="$kilobytes "
}
declare -A ratios
pair() {  # name of the ratio, the converter's measure, the other tool's
  local a b
  a=$(echo "${times[$2]}" | awk '{print $NF}')
  b=$(echo "${times[$3]}" | awk '{print $NF}')
  ratios[$1]+="$(echo "$a / $b" | bc -l) "
}
for _ in $(seq "$runs"); do
  measure wide-jpg "$tamblet" -in wide.webp -out out -outformat jpg
  measure dwebp-png dwebp -quiet wide.webp -o out/dwebp.png
  measure dwebp-ppm dwebp -quiet -ppm wide.webp -o out/dwebp.ppm
  pair "wide to JPEG / dwebp to PNG" wide-jpg dwebp-png
  pair "wide to JPEG / dwebp to PPM" wide-jpg dwebp-ppm
  measure 24mp-1024 "$tamblet" -in photo.webp -out out -outformat jpg -w 1024 -aspect
  measure vips-1024 vipsthumbnail photo.webp -s 1024 -o "$work/out/vips.jpg[Q=90]"
  pair "24 MP to 1024 wide / vipsthumbnail" 24mp-1024 vips-1024
  measure 24mp-png "$tamblet" -in photo.webp -out out -outformat png
  measure 24mp-dwebp-png dwebp -quiet photo.webp -o out/photo-dwebp.png
  pair "24 MP to PNG / dwebp to PNG" 24mp-png 24mp-dwebp-png
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
uptime
printf "%-16s %8s %10s\n" work "median s" "peak KB"
for name in wide-jpg dwebp-png dwebp-ppm 24mp-1024 vips-1024 24mp-png 24mp-dwebp-png; do
  printf "%-16s %8s %10s\n" "$name" "$(echo "${times[$name]}" | median)" "$(echo "${memory[$name]}" | median)"
done
for name in "wide to JPEG / dwebp to PNG" "wide to JPEG / dwebp to PPM" "24 MP to 1024 wide / vipsthumbnail" \
  "24 MP to PNG / dwebp to PNG"; do
  printf "%s = %.2f (median of the paired runs)\n" "$name" "$(echo "${ratios[$name]}" | median)"
done
