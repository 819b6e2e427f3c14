#!/bin/sh
# Runs a test program on a private X server, of the size XVFB_SCREEN names (1920x1080x24
# unless given). Exit code 77 marks the test skipped when no X server can be started here.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }
NO_AT_BRIDGE=1 GDK_BACKEND=x11 exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1920x1080x24}" "$@"
