#!/usr/bin/env bash
# OST to PST as one process (the conversion and its writer child) on generated mailboxes of
# growing size, beside another build's conversion on the same mailbox, run by run: prints per
# size the median wall time of each, the median of the paired ratios (this build / the other)
# and the largest peak memory of each (/usr/bin/time -v counts the writer child), then the
# machine's load.
# Usage: bench/ost_to_pst_memory.sh OTHER_BUILD [runs] [sizes...]
#   (needs build/bench/ost_to_pst_tool and build/tools/pst_writer in both builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
other=${1:?usage: ost_to_pst_memory.sh OTHER_BUILD [runs] [sizes...]}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
sizes=("${@:-5000 10000 20000 40000}")
read -r -a sizes <<<"${sizes[*]}"
for tool in "$build/bench/ost_to_pst_tool" "$other/bench/ost_to_pst_tool" "$build/tools/pst_writer" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
work=$build/ost-to-pst-bench
mkdir -p "$work"
cd "$work"

# measure <command...>: prints "seconds kilobytes"
measure() {
  rm -f out.pst
  /usr/bin/time -v -o time.txt "$@" >/dev/null 2>&1 || true
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; w = s}
              /Maximum resident set size/ {m = $2} END {print w, m}' time.txt
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%8s %10s %10s %8s %12s %12s\n' items this_s other_s ratio this_KiB other_KiB
for items in "${sizes[@]}"; do
  source=generated-$items.pst
  [ -f "$source" ] || "$build/tools/pst_writer" --generate --messages "$items" --out "$source" >/dev/null
  : >runs.txt
  for ((run = 0; run < runs; run++)); do
    read -r a ka < <(measure "$build/bench/ost_to_pst_tool" "$source" out.pst)
    read -r b kb < <(measure "$other/bench/ost_to_pst_tool" "$source" out.pst)
    echo "$a $b $ka $kb" >>runs.txt
  done
  printf '%8s %10s %10s %8.3f %12s %12s\n' "$items" "$(cut -d' ' -f1 runs.txt | median)" \
    "$(cut -d' ' -f2 runs.txt | median)" "$(awk '{print $1 / $2}' runs.txt | median)" \
    "$(cut -d' ' -f3 runs.txt | sort -n | tail -1)" "$(cut -d' ' -f4 runs.txt | sort -n | tail -1)"
done
rm -f out.pst time.txt runs.txt
uptime
