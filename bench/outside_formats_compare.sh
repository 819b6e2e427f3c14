#!/usr/bin/env bash
# Times the picture converter on 24-megapixel PSD, HEIC and WebP pictures to a 1024-wide
# JPEG, run by run beside: ImageMagick's convert on the same PSD work; for HEIC and WebP the
# outside decoder alone (tools/heif to JPEG, dwebp to PNG) followed by the converter on its
# output. Prints the median wall time of each and the ratios, with the machine's load.
# Usage: bench/outside_formats_compare.sh [runs]   (needs build/tamblet and build/tools/heif)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-5}
tamblet=$build/tamblet
heif=$build/tools/heif
for tool in "$tamblet" "$heif" convert heif-enc cwebp dwebp /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$root/.cache/outside-formats-bench
mkdir -p "$work/home/run" "$work/out" "$work/tool"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
unset DISPLAY WAYLAND_DISPLAY
cd "$work"
[ -f photo.png ] || convert -seed 7 -size 6000x4000 plasma:fractal -blur 0x2 -depth 8 photo.png
[ -f photo.psd ] || convert photo.png -depth 8 -compress RLE photo.psd
[ -f photo.heic ] || heif-enc -q 80 photo.png -o photo.heic >/dev/null
[ -f photo.webp ] || cwebp -quiet -q 85 photo.png -o photo.webp

declare -A times
measure() {  # name, command...
  local name=$1
  shift
  /usr/bin/time -o time.txt -f "%e" "$@" >/dev/null 2>&1
  times[$name]+="$(tail -1 time.txt) "
}
to_jpeg=(-out out -w 1024 -aspect -outformat jpg)
for _ in $(seq "$runs"); do
  measure psd "$tamblet" -in photo.psd "${to_jpeg[@]}"
  measure psd-convert convert 'photo.psd[0]' -resize 1024x -quality 90 out/convert.jpg
  measure heic "$tamblet" -in photo.heic "${to_jpeg[@]}"
  measure heic-decode "$heif" photo.heic tool/heic.jpg -q 100
  measure heic-resize "$tamblet" -in tool/heic.jpg "${to_jpeg[@]}"
  measure webp "$tamblet" -in photo.webp "${to_jpeg[@]}"
  measure webp-decode dwebp -quiet photo.webp -o tool/webp.png
  measure webp-resize "$tamblet" -in tool/webp.png "${to_jpeg[@]}"
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m() { echo "${times[$1]}" | median; }
uptime
printf "%-12s %8s\n" work "median s"
for name in psd psd-convert heic heic-decode heic-resize webp webp-decode webp-resize; do
  printf "%-12s %8s\n" "$name" "$(m "$name")"
done
printf "PSD: tamblet / convert = %.2f\n" "$(echo "$(m psd) / $(m psd-convert)" | bc -l)"
printf "HEIC: tamblet / (decode + resize) = %.2f\n" "$(echo "$(m heic) / ($(m heic-decode) + $(m heic-resize))" | bc -l)"
printf "WebP: tamblet / (decode + resize) = %.2f\n" "$(echo "$(m webp) / ($(m webp-decode) + $(m webp-resize))" | bc -l)"
