#!/usr/bin/env bash
# Times the first preview of a session as a user meets it: the window opens a mailbox, the
# first row is clicked as soon as the list shows and, where there is one, the second row once
# the first is previewed (window_first_page_tool --preview). This build beside another build
# of the same tool, paired run by run, the order alternating, on a private X server; idle, or
# with BUSY loops spinning beside it (a loaded machine). Prints per case the medians of each
# side's first and later preview delays and whole-process wall time, and the medians of the
# paired ratios (this / other), with the machine's load before and after.
# Usage: bench/first_preview_compare.sh OTHER_TOOL [runs]
#        BUSY=N spins N loops during the runs (default 0)
#        (needs build/bench/window_first_page_tool, build/tools/pst_writer and Xvfb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
other=${1:?usage: first_preview_compare.sh OTHER_TOOL [runs]}
runs=${2:-7}
busy=${BUSY:-0}
ours=$build/bench/window_first_page_tool
writer=$build/tools/pst_writer
for tool in "$ours" "$other" "$writer" Xvfb /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=${TAMBLET_BENCH_WORK:-$root/.cache/first-preview-bench}
mkdir -p "$work"
cd "$work"
[ -f letters.pst ] || "$writer" --generate --messages 200 --folders 1 --max-attachments 0 --out letters.pst
enron=$root/.cache/fixtures/pst-extractor/example/testdata/enron.pst

# shellcheck source=process_timing.sh
source "$root/bench/process_timing.sh"
start_private_display
pids=("$private_display_pid")
for ((i = 0; i < busy; i++)); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

: > runs.txt
uptime
for ((i = 0; i < runs; i++)); do
  for shape in "enron $enron" "letters letters.pst"; do
    read -r name file <<<"$shape"
    order=(ours other)
    ((i % 2)) && order=(other ours)
    for label in "${order[@]}"; do
      [ "$label" = ours ] && tool=$ours || tool=$other
      # Fresh settings each run, so that no run sees another's choices.
      /usr/bin/time -v -o time.txt env XDG_CONFIG_HOME="$(mktemp -d -p "$work")" \
        "$tool" --all --preview "$file" > out.txt 2>/dev/null || true
      wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s}' time.txt)
      first=$(awk '/^first preview after/ {print $4}' out.txt)
      later=$(awk '/^second preview after/ {print $4}' out.txt)
      echo "$name $label $wall ${first:--1} ${later:--1}" >> runs.txt
    done
  done
done
uptime
rm -rf "$work"/tmp.*
python3 - <<'PY'
import collections, statistics
rows = collections.defaultdict(list)
for line in open("runs.txt"):
    case, side, wall, first, later = line.split()
    rows[case, side].append((float(wall), float(first), float(later)))
for case in sorted({c for c, _ in rows}):
    ours, other = rows[case, "ours"], rows[case, "other"]
    def med(values):
        values = [v for v in values if v >= 0]
        return statistics.median(values) if values else float("nan")
    def ratio(k):
        return med([a[k] / b[k] for a, b in zip(ours, other) if a[k] > 0 and b[k] > 0])
    print(f"{case:8} first preview ours {med(o[1] for o in ours):6.3f} s other {med(o[1] for o in other):6.3f} s ratio {ratio(1):5.2f}  "
          f"later ours {med(o[2] for o in ours):6.3f} s other {med(o[2] for o in other):6.3f} s  "
          f"wall ratio {ratio(0):5.2f}  ({len(ours)} pairs)")
PY
