#!/usr/bin/env bash
# Times the main window's road from a mailbox to its first page as whole processes
# (window_first_page_tool: the window opens the mailbox, counts its folders and shows the
# chosen folder's first page), this build beside another build of the same tool, paired run
# by run, on a private X server. Shapes: a 100,000-message folder where about half the
# messages have an attachment (the window's default shows only those), the same count without
# attachments listed whole (--all), and the enron.pst fixture. Prints per case the median wall
# time of each side, the median of the paired ratios (this / other) and the largest peak
# memory, with the machine's load before and after.
# Usage: bench/window_open_compare.sh OTHER_TOOL [runs]
#        TAMBLET_BENCH_WORK names the folder for the mailboxes (default .cache/window-open-bench)
#        (needs build/bench/window_first_page_tool, build/tools/pst_writer and Xvfb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
other=${1:?usage: window_open_compare.sh OTHER_TOOL [runs]}
runs=${2:-7}
ours=$build/bench/window_first_page_tool
writer=$build/tools/pst_writer
for tool in "$ours" "$other" "$writer" Xvfb /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=${TAMBLET_BENCH_WORK:-$root/.cache/window-open-bench}
mkdir -p "$work"
cd "$work"
[ -f folder100k.pst ] ||
  "$writer" --generate --messages 100000 --folders 1 --max-attachments 1 --attachment-bytes 512 --out folder100k.pst
[ -f folder100k-plain.pst ] ||
  "$writer" --generate --messages 100000 --folders 1 --max-attachments 0 --out folder100k-plain.pst
enron=$root/.cache/fixtures/pst-extractor/example/testdata/enron.pst

# shellcheck source=process_timing.sh
source "$root/bench/process_timing.sh"
start_private_display

: > runs.txt
uptime
for ((i = 0; i < runs; i++)); do
  for shape in "folder100k folder100k.pst" "folder100k-plain --all folder100k-plain.pst" "enron $enron"; do
    read -r name args <<<"$shape"
    # The order of the two sides alternates from run to run; each run starts from fresh
    # settings, so that no run sees another's choices.
    order=(ours other)
    ((i % 2)) && order=(other ours)
    for label in "${order[@]}"; do
      [ "$label" = ours ] && tool=$ours || tool=$other
      measure "$name $label" env XDG_CONFIG_HOME="$(mktemp -d -p "$work")" "$tool" $args
    done
  done
done
uptime
rm -rf "$work"/tmp.*
python3 - <<'EOF'
import collections, statistics
walls, peaks = collections.defaultdict(list), collections.defaultdict(int)
for line in open("runs.txt"):
    case, side, wall, rss = line.split()
    walls[case, side].append(float(wall))
    peaks[case, side] = max(peaks[case, side], int(rss))
for case in sorted({c for c, _ in walls}):
    ours, other = walls[case, "ours"], walls[case, "other"]
    ratio = statistics.median(a / b for a, b in zip(ours, other))
    print(f"{case:18} ours {statistics.median(ours):6.3f} s  other {statistics.median(other):6.3f} s  "
          f"ratio {ratio:5.2f}  peak ours {peaks[case, 'ours'] / 1024:6.1f} MiB  "
          f"other {peaks[case, 'other'] / 1024:6.1f} MiB  ({len(ours)} pairs)")
EOF
