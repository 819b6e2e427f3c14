#!/bin/sh
# Runs a test program under a window manager on the X server that DISPLAY names, so that the
# window is placed, decorated and focused as on a desktop. Exit code 77 marks the test skipped
# where no window manager is installed.
command -v openbox >/dev/null 2>&1 || { echo "openbox is not installed: skipped"; exit 77; }
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# Until the manager has taken the screen, which a loaded machine may put off for a long time,
# or has ended.
tries=0
while [ "$tries" -lt 3000 ] && kill -0 "$manager" 2>/dev/null; do
  if command -v xprop >/dev/null 2>&1; then
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  elif [ "$tries" -ge 10 ]; then
    break
  fi
  sleep 0.1
  tries=$((tries + 1))
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
