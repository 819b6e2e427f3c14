#!/usr/bin/env bash
# Times the PDF roads as users run them beside bare HTML-to-PDF converter runs, pair by pair,
# whole process (/usr/bin/time -v through process_timing.sh), with the machine's load:
#   - enron.pst to one PDF per message and merged, on one processor (taskset -c 0), beside
#     one bare converter run per message page (the pages of the HTML road) and as many bare
#     runs of an empty page;
#   - a generated mailbox of 300 messages to one PDF per message on four processors beside
#     one processor;
#   - 100 generated EML files to one combined PDF and to one PDF each, beside 100 bare runs
#     of an empty page.
# Prints per case the median wall time, the median of the paired ratios and the peak memory;
# then the peaks of the program and of its converters over 1,000 generated messages.
# Usage: bench/pdf_pages_compare.sh [pairs]
#   (needs build/bench/pst_to_pdf_tool, build/bench/eml_convert_tool and build/tools/pst_writer)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
pairs=${1:-3}
pst_tool=$build/bench/pst_to_pdf_tool
eml_tool=$build/bench/eml_convert_tool
writer=$build/tools/pst_writer
converter=$(command -v wkhtmltopdf)
enron=$root/.cache/fixtures/pst-extractor/example/testdata/enron.pst
for tool in "$pst_tool" "$eml_tool" "$writer" "$converter" /usr/bin/time taskset python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$root/.cache/pdf-pages-bench
rm -rf "$work/out"
mkdir -p "$work/home/run" "$work/out" "$work/eml"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

[ -f g300.pst ] || "$writer" --generate --messages 300 --folders 4 --attachment-bytes 0 --random-seed 1 --out g300.pst >/dev/null
[ -f g1000.pst ] || "$writer" --generate --messages 1000 --folders 8 --attachment-bytes 0 --random-seed 2 --out g1000.pst >/dev/null
echo '<html><body></body></html>' > empty.html
# The pages the PDF road converts, as the HTML road writes them.
rm -rf pages && "$pst_tool" "$enron" pages html >/dev/null
page_count=$(find pages -name '*.html' | wc -l)
for ((i = 0; i < 100; i++)); do
  printf 'From: Ann <ann@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Letter %d\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Letter %d: the quarterly numbers, the review and the draft.</p><pre>line one\n  line two</pre></body></html>\r\n' \
    "$i" "$i" > "eml/letter$i.eml"
done

# The options of the program's own converter runs.
options=(--quiet --disable-javascript --javascript-delay 0 --disable-local-file-access --proxy http://127.0.0.1:0
  --proxy-hostname-lookup --load-error-handling ignore --load-media-error-handling ignore)
# bare_runs <count> <page>: the converter on the page, one process a run.
bare_runs() {
  for ((n = 0; n < $1; n++)); do
    QT_QPA_PLATFORM=offscreen "$converter" "${options[@]}" --allow "$work" "$2" "$work/out/bare.pdf"
  done
}
# bare_pages: the converter on each page of the HTML road, one process a page.
bare_pages() {
  find "$work/pages" -name '*.html' -print0 | while IFS= read -r -d '' page; do
    QT_QPA_PLATFORM=offscreen "$converter" "${options[@]}" --allow "$(dirname "$page")" "$page" "$work/out/bare.pdf"
  done
}
export -f bare_runs bare_pages
export converter work

# shellcheck source=process_timing.sh
source "$root/bench/process_timing.sh"
: > runs.txt
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < pairs; i++)); do
  rm -rf out/*
  measure "enron-each-1cpu road" taskset -c 0 "$pst_tool" "$enron" out/each pdf
  measure "enron-each-1cpu empty-pages" taskset -c 0 bash -c "$(declare -p options); bare_runs $page_count $work/empty.html"
  measure "enron-pages-1cpu road" taskset -c 0 "$pst_tool" "$enron" out/each2 pdf
  measure "enron-pages-1cpu bare-pages" taskset -c 0 bash -c "$(declare -p options); bare_pages"
  measure "enron-merged-1cpu road" taskset -c 0 "$pst_tool" "$enron" out/merged merged
  measure "enron-merged-1cpu empty-pages" taskset -c 0 bash -c "$(declare -p options); bare_runs $page_count $work/empty.html"
  measure "generated300-each 4cpu" taskset -c 0-3 "$pst_tool" g300.pst out/g4 pdf
  measure "generated300-each 1cpu" taskset -c 0 "$pst_tool" g300.pst out/g1 pdf
  measure "eml100-combined-1cpu road" taskset -c 0 "$eml_tool" combined out/combined.pdf eml/*.eml
  measure "eml100-combined-1cpu empty-pages" taskset -c 0 bash -c "$(declare -p options); bare_runs 100 $work/empty.html"
  mkdir -p out/eml
  measure "eml100-each-1cpu road" taskset -c 0 "$eml_tool" pdf out/eml eml/*.eml
  measure "eml100-each-1cpu empty-pages" taskset -c 0 bash -c "$(declare -p options); bare_runs 100 $work/empty.html"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pages of enron: $page_count, PDFs of the last per-message run: $(find out/each -name '*.pdf' | wc -l)"

python3 - runs.txt <<'PY'
import collections, statistics, sys
times, peaks = collections.defaultdict(list), collections.defaultdict(int)
for line in open(sys.argv[1]):
    label, seconds, kb = line.rsplit(maxsplit=2)
    case, side = label.rsplit(maxsplit=1)
    times[case, side].append(float(seconds))
    peaks[case, side] = max(peaks[case, side], int(kb))
print(f"{'case':28} {'side':12} {'median s':>9} {'peak MiB':>9} {'ratio':>7}")
cases = list(dict.fromkeys(c for c, _ in times))
for case in cases:
    first, second = [s for c, s in times if c == case]
    ratio = statistics.median(a / b for a, b in zip(times[case, first], times[case, second]))
    for side in (first, second):
        print(f"{case:28} {side:12} {statistics.median(times[case, side]):9.2f} {peaks[case, side] / 1024:9.1f} "
              f"{ratio if side == first else 1:7.3f}")
PY

# The peaks of the program and of the converters it started, read from /proc as it runs.
echo "peaks over 1,000 generated messages (one PDF each, 4 processors):"
rm -rf out/g1000
python3 - "$pst_tool" g1000.pst out/g1000 <<'PY'
import os, subprocess, sys, time
def hwm(pid):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0
def name(pid):
    try:
        return open(f"/proc/{pid}/comm").read().strip()
    except OSError:
        return ""
def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            found += [int(c) for c in open(f"/proc/{pid}/task/{task}/children").read().split()]
    except OSError:
        pass
    return found
start = time.time()
tool = subprocess.Popen(["taskset", "-c", "0-3"] + sys.argv[1:] + ["pdf"], stdout=subprocess.DEVNULL)
program, converters, seen = 0, 0, set()
while tool.poll() is None:
    program = max(program, hwm(tool.pid))  # taskset runs the tool in its own process
    for pid in children(tool.pid):
        if name(pid) == "wkhtmltopdf":
            seen.add(pid)
            converters = max(converters, hwm(pid))
    time.sleep(0.1)
print(f"  wall {time.time() - start:.1f} s, program peak {program / 1024:.1f} MiB, "
      f"converter peak {converters / 1024:.1f} MiB, converters started {len(seen)}")
PY
