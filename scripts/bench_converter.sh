#!/usr/bin/env bash
# Times the picture converter beside ImageMagick's convert and vipsthumbnail on one
# 24-megapixel JPEG (to 1024 pixels wide, bicubic, quality 90), runs interleaved, and prints
# the median wall time and the peak memory of each with the ratios.
# Usage: scripts/bench_converter.sh [runs]   (needs build/tamblet or $TAMBLET_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-7}
tamblet=$build_dir/tamblet
for tool in "$tamblet" convert vipsthumbnail /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tamblet" "$work/convert" "$work/vips"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

picture=$work/photo.jpg
convert -seed 7 -size 6000x4000 plasma:fractal -quality 92 "$picture"

declare -A times memory
measure() {  # name, command...
  local name=$1
  shift
  local line
  /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null 2>&1
  line=$(tail -1 "$work/time.txt")
  times[$name]+="${line% *} "
  memory[$name]+="${line#* } "
}
for _ in $(seq "$runs"); do
  measure tamblet "$tamblet" -in "$picture" -out "$work/tamblet" -w 1024 -aspect -interpolation 4
  measure convert convert "$picture" -filter Catrom -resize 1024x -quality 90 "$work/convert/photo.jpg"
  measure vipsthumbnail vipsthumbnail "$picture" -s 1024x -o "$work/vips/%s.jpg[Q=90]"
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
maximum() { tr ' ' '\n' | grep -v '^$' | sort -g | tail -1; }
t_tamblet=$(echo "${times[tamblet]}" | median)
printf "%-14s %10s %12s %14s\n" command "median s" "peak MiB" "tamblet ratio"
for name in tamblet convert vipsthumbnail; do
  t=$(echo "${times[$name]}" | median)
  kib=$(echo "${memory[$name]}" | maximum)
  printf "%-14s %10s %12.1f %14.2f\n" "$name" "$t" "$(echo "$kib / 1024" | bc -l)" "$(echo "$t_tamblet / $t" | bc -l)"
done
