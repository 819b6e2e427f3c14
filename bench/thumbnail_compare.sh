#!/usr/bin/env bash
# Thumbnails of many 24-megapixel JPEGs at 120x95: the file list's decode-and-shrink
# (thumbnail_tool) beside vipsthumbnail, both over the same files split across the same
# number of processes (xargs -P), paired run by run. Prints each run's wall time and the
# largest process's peak memory (/usr/bin/time -v), the median ratio, and the load.
# Usage: bench/thumbnail_compare.sh [build dir]
#   FILES (default 1000) names, PICTURES (default 8) distinct pictures among them,
#   PROCS (default: processors available), RUNS (default 3), WORK (the work folder).
# Needs the thumbnail_tool and imagekit_resize_tool targets and vipsthumbnail (libvips-tools).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
files=${FILES:-1000}
pictures=${PICTURES:-8}
procs=${PROCS:-$(nproc)}
runs=${RUNS:-3}
work=${WORK:-$root/.cache/thumbnail-bench}
mkdir -p "$work/in" "$work/vips-out"
for ((p = 0; p < pictures; p++)); do
  [ -f "$work/picture-$p.jpg" ] || "$build/bench/imagekit_resize_tool" make "$work/picture-$p.jpg" $((6000 + p)) 4000
done
# Names beyond the distinct pictures are hard links: the same bytes for both tools.
for ((i = 0; i < files; i++)); do
  [ -e "$work/in/$i.jpg" ] || ln "$work/picture-$((i % pictures)).jpg" "$work/in/$i.jpg"
done
list=$work/files.txt
find "$work/in" -name '*.jpg' | sort -V | head -n "$files" > "$list"
per=$(( (files + procs - 1) / procs ))

# measure <label> <command...>: appends "label seconds kilobytes cpu-seconds" to $work/runs.txt
measure() {
  local label=$1; shift
  /usr/bin/time -v -o "$work/time.txt" xargs -a "$list" -P "$procs" -n "$per" "$@" >/dev/null 2>&1
  local wall rss cpu
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "$label $wall $rss $cpu" >> "$work/runs.txt"
}

cat /proc/loadavg > "$work/load.txt"
: > "$work/runs.txt"
for ((i = 0; i < runs; i++)); do
  measure pipeline "$build/bench/thumbnail_tool"
  measure vipsthumbnail vipsthumbnail --size 120x95 -o "$work/vips-out/%s.jpg"
done
cat /proc/loadavg >> "$work/load.txt"

python3 - "$work/runs.txt" "$files" "$procs" "$work/load.txt" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
ours = [(float(s), int(k), float(c)) for label, s, k, c in rows if label == "pipeline"]
theirs = [(float(s), int(k), float(c)) for label, s, k, c in rows if label == "vipsthumbnail"]
print(f"{sys.argv[2]} files, {sys.argv[3]} processes; load before/after: "
      + " | ".join(l.split(maxsplit=3)[0:3].__str__() for l in open(sys.argv[4])))
for n, ((a, ka, ca), (b, kb, cb)) in enumerate(zip(ours, theirs)):
    print(f"run {n}: pipeline {a:.2f} s (CPU {ca:.1f} s) {ka / 1024:.1f} MiB, "
          f"vipsthumbnail {b:.2f} s (CPU {cb:.1f} s) {kb / 1024:.1f} MiB, ratio {a / b:.2f}")
walls = [a / b for (a, _, _), (b, _, _) in zip(ours, theirs)]
cpus = [ca / cb for (_, _, ca), (_, _, cb) in zip(ours, theirs)]
print(f"median wall ratio {statistics.median(walls):.2f}, CPU ratio {statistics.median(cpus):.2f}; "
      f"peak MiB pipeline {max(k for _, k, _ in ours) / 1024:.1f}, vipsthumbnail {max(k for _, k, _ in theirs) / 1024:.1f}")
PY
