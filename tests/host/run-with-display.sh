#!/bin/sh
# Runs a test program with an X display of its own: a private Xvfb (through xvfb-run) large
# enough for the window at twice its design size. Windows opened by a plain test process need the
# window-manager atoms to exist before the first window, and the server must not reset when a
# client disconnects, or the framework's X error handler ends the process.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${TW_IN_XVFB:-}" = 1 ]; then
    xprop -root -f WM_PROTOCOLS 32a -set WM_PROTOCOLS WM_DELETE_WINDOW >/dev/null
    xprop -root -f WM_STATE 32a -set WM_STATE WM_STATE >/dev/null
    exec "$@"
fi
export TW_IN_XVFB=1
exec xvfb-run -a -s "-screen 0 3000x2000x24 -noreset" "$here/run-with-display.sh" "$@"
