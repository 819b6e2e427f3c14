#!/bin/sh
# Runs a test program on a private X server, of the size XVFB_SCREEN names (1920x1080x24
# unless given), with settings, data, cache and runtime folders of its own that are removed at
# the end, so that programs run side by side never share saved settings. Exit code 77 marks
# the test skipped when no X server can be started here.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }
home=$(mktemp -d "${TMPDIR:-/tmp}/tamblet-xvfb-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
for folder in config data state cache runtime; do mkdir -m 700 "$home/$folder" || exit 1; done
XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state \
  XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime \
  NO_AT_BRIDGE=1 GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1920x1080x24}" "$@"
