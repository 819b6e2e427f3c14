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

# start_private_display: starts an X server of its own for the runs (Xvfb, stopped when the
# script exits; its pid in private_display_pid) and points the toolkit at it.
start_private_display() {
  local display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  private_display_pid=$!
  trap 'kill "$private_display_pid" 2>/dev/null || true' EXIT
  sleep 2
  export DISPLAY=$display GDK_BACKEND=x11 NO_AT_BRIDGE=1
}
