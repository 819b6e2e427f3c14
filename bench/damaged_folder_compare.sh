#!/usr/bin/env bash
# Times the rows of a damaged 100,000-message folder as whole processes, paired run by run
# against the intact file: every row a page of 100 at a time (folder_rows_tool all) and the
# window's road to the folder's end (folder_rows_tool end). The damaged copies, written by
# bench/damaged_copy_tool from a folder tools/pst_writer generates, hold a zeroed 4 KiB of
# message data, of the folder's contents table, of the file's first 64 KiB, the three together,
# bit flips in a block's data and in two block trailers, a zeroed leaf page of the node index,
# the 4 KiB around it (eight pages), the block index's zeroed root, that leaf overwritten by a
# copy of another, one of its entries copied over the next with the page's checksum made right,
# the node index's first leaf zeroed and every other leaf zeroed. Beside the rows, each case
# times the export of every attachment (attachment_export_tool) and the conversion to PST
# (ost_to_pst_tool). Prints per case and mode the median wall time of each side, the median of
# the paired ratios, the largest peak memory (/usr/bin/time -v) and the rows each read, with the
# machine's load before and after.
# Usage: bench/damaged_folder_compare.sh [runs]   (needs build/bench/folder_rows_tool,
#        build/bench/damaged_copy_tool, build/bench/attachment_export_tool,
#        build/bench/ost_to_pst_tool and build/tools/pst_writer; the files are kept in
#        $TAMBLET_BENCH_WORK, by default .cache/damaged-folder-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBLET_BUILD_DIR:-$root/build}
runs=${1:-5}
rows_tool=$build/bench/folder_rows_tool
damage_tool=$build/bench/damaged_copy_tool
export_tool=$build/bench/attachment_export_tool
convert_tool=$build/bench/ost_to_pst_tool
writer=$build/tools/pst_writer
for tool in "$rows_tool" "$damage_tool" "$export_tool" "$convert_tool" "$writer" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=${TAMBLET_BENCH_WORK:-$root/.cache/damaged-folder-bench}
mkdir -p "$work"
cd "$work"
if [ ! -f folder100k.pst ]; then
  "$writer" --empty --out seed.pst
  python3 "$root/bench/shaped_mailbox_manifest.py" manifest 100000 1000 1 0
  "$writer" --manifest manifest/manifest.json --seed seed.pst --out folder100k.pst
  rm -rf manifest seed.pst
fi
cases=${TAMBLET_DAMAGE_CASES:-"data table head data,table,head flips nodeleaf nodespan blockroot leafcopy entrycopy firstleaf otherleaves"}
for kinds in $cases; do
  [ -f "damaged-$kinds.pst" ] || "$damage_tool" "$kinds" folder100k.pst "damaged-$kinds.pst"
done

# shellcheck source=process_timing.sh
source "$root/bench/process_timing.sh"

: > runs.txt
uptime
for ((i = 0; i < runs; i++)); do
  for kinds in $cases; do
    for mode in all end; do
      measure "$mode-$kinds damaged" "$rows_tool" "$mode" "damaged-$kinds.pst"
      measure "$mode-$kinds intact" "$rows_tool" "$mode" folder100k.pst
    done
    rm -rf export-out converted.pst
    measure "export-$kinds damaged" "$export_tool" "damaged-$kinds.pst" export-out
    rm -rf export-out
    measure "export-$kinds intact" "$export_tool" folder100k.pst export-out
    rm -rf export-out
    measure "ost2pst-$kinds damaged" "$convert_tool" "damaged-$kinds.pst" converted.pst
    rm -f converted.pst
    measure "ost2pst-$kinds intact" "$convert_tool" folder100k.pst converted.pst
    rm -f converted.pst
  done
done
uptime
for kinds in $cases; do
  for mode in all end; do
    printf '%s-%s rows: damaged %s, intact %s\n' "$mode" "$kinds" \
      "$("$rows_tool" "$mode" "damaged-$kinds.pst" | sed -n 's/.*messages, \([0-9]*\) rows.*/\1/p')" \
      "$("$rows_tool" "$mode" folder100k.pst | sed -n 's/.*messages, \([0-9]*\) rows.*/\1/p')"
  done
done
# Per case: median wall of each side, median of the paired ratios, largest peak memory.
printf "%-22s %10s %10s %8s %12s %12s\n" case "damaged s" "intact s" ratio "damaged KB" "intact KB"
awk '
  { key = $1; side = $2; n = ++count[key, side]; wall[key, side, n] = $3
    if ($4 > peak[key, side]) peak[key, side] = $4; keys[key] = 1 }
  function median(v, m,   i, j, t) {
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  END {
    for (key in keys) {
      m = count[key, "damaged"]; if (count[key, "intact"] < m) m = count[key, "intact"]
      delete a; delete b; delete r
      for (i = 1; i <= m; i++) {
        a[i] = wall[key, "damaged", i]; b[i] = wall[key, "intact", i]
        r[i] = b[i] > 0 ? a[i] / b[i] : 0
      }
      printf "%-22s %10.3f %10.3f %8.2f %12d %12d\n", key, median(a, m), median(b, m), median(r, m),
        peak[key, "damaged"], peak[key, "intact"]
    }
  }' runs.txt | sort
