#!/usr/bin/env bash
# Times the mail engine's flat costs as whole processes, paired run by run, on mailboxes of
# several shapes written by tools/pst_writer from bench/shaped_mailbox_manifest.py:
#   rows    every row of the largest folder a page of 100 at a time, counting attachments as
#           the window's message list does (folder_rows_tool all --count), on 1 and 2
#           processors, beside `cat` of the file;
#   export  every attachment (attachment_export_tool) beside pffexport, with peak memory.
# Shapes: a 100,000-message folder without and with attachments (20 kB each), the first again
# with its blocks permute-encoded (as most mailboxes in use store them) and cyclic-encoded,
# mailboxes of
# about 0.25 and 1 GB (attachments of 100 kB), and the enron.pst fixture. Prints per case and
# measure the median wall time of each side, the median of the paired ratios and the largest
# peak memory (/usr/bin/time -v), with the machine's load before and after.
# Usage: bench/mailbox_costs_compare.sh [runs]   (needs build/bench/folder_rows_tool,
#        build/bench/attachment_export_tool, build/bench/block_encode_tool,
#        build/tools/pst_writer and pffexport)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-5}
rows_tool=$build/bench/folder_rows_tool
export_tool=$build/bench/attachment_export_tool
encode_tool=$build/bench/block_encode_tool
writer=$build/tools/pst_writer
for tool in "$rows_tool" "$export_tool" "$encode_tool" "$writer" pffexport taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$root/.cache/mailbox-costs-bench
mkdir -p "$work"
cd "$work"
[ -f seed.pst ] || "$writer" --empty --out seed.pst
# shape name: messages attachment-bytes folders attachments-per-message
make_shape() {
  local name=$1 messages=$2 bytes=$3 folders=$4 per=$5
  [ -f "$name.pst" ] && return
  python3 "$root/bench/shaped_mailbox_manifest.py" "manifest-$name" "$messages" "$bytes" "$folders" "$per"
  "$writer" --manifest "manifest-$name/manifest.json" --seed seed.pst --out "$name.pst"
  rm -rf "manifest-$name"
}
make_shape folder100k 100000 1000 1 0
make_shape folder100k-attached 100000 20000 1 1
for encoding in permute cyclic; do
  [ -f "folder100k-$encoding.pst" ] || "$encode_tool" "$encoding" folder100k.pst "folder100k-$encoding.pst"
done
make_shape mailbox-0.25g 2500 100000 8 1
make_shape mailbox-1g 10000 100000 8 1
enron=$root/.cache/fixtures/pst-extractor/example/testdata/enron.pst

# shellcheck source=process_timing.sh
source "$root/bench/process_timing.sh"

: > runs.txt
uptime
for ((i = 0; i < runs; i++)); do
  for shape in folder100k folder100k-permute folder100k-cyclic folder100k-attached; do
    for cpus in 0 0,1; do
      measure "rows-$shape-cpus$cpus ours" taskset -c "$cpus" "$rows_tool" all --count "$shape.pst"
      measure "rows-$shape-cpus$cpus cat" taskset -c "$cpus" cat "$shape.pst"
    done
  done
  for mailbox in mailbox-0.25g.pst mailbox-1g.pst folder100k-attached.pst "$enron"; do
    name=$(basename "$mailbox" .pst)
    rm -rf out-ours out-pff*
    measure "export-$name ours" "$export_tool" "$mailbox" out-ours
    measure "export-$name pffexport" pffexport -q -t out-pff "$mailbox"
  done
done
rm -rf out-ours out-pff*
uptime
# Per case: median wall of each side, median of the paired ratios, largest peak memory.
awk '
  { key = $1; side = $2; n = ++count[key, side]; wall[key, side, n] = $3
    if ($4 > peak[key, side]) peak[key, side] = $4; sides[key, side] = 1; keys[key] = 1
    if (side == "ours") ours_n[key] = n }
  function median(a, k, s, m,   i, j, t, v) {
    for (i = 1; i <= m; i++) v[i] = a[k, s, i]
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  END {
    for (key in keys) {
      other = (key, "cat") in sides ? "cat" : "pffexport"
      m = ours_n[key]
      for (i = 1; i <= m; i++) ratio[key, "r", i] = wall[key, other, i] > 0 ? wall[key, "ours", i] / wall[key, other, i] : 0
      printf "%-36s ours %.3f s  %s %.3f s  ratio %.2f  peak ours %.1f MiB\n", key, median(wall, key, "ours", m),
             other, median(wall, key, other, m), median(ratio, key, "r", m), peak[key, "ours"] / 1024
    }
  }' runs.txt | sort
