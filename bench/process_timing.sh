# Sourced by the comparison scripts: whole-process timing through /usr/bin/time.
# measure <label> <command...>: appends "label seconds kilobytes" (wall time, peak resident
# memory) to runs.txt in the current folder.
measure() {
  local label=$1; shift
  /usr/bin/time -v -o time.txt "$@" >/dev/null 2>&1 || true
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' time.txt)
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
  echo "$label $wall $rss" >> runs.txt
}
