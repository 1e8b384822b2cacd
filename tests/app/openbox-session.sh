#!/usr/bin/env bash
# Runs a program under Debian's openbox on the display xvfb-run made: writes "$DISPLAY $XAUTHORITY" to the file named
# first, starts openbox and waits until it manages the screen (the test bounds the wait), writes its own process
# id to the file named second (the program's, which then replaces this script) and becomes the program. openbox ends
# with the display.
set -u
display_file=$1
pid_file=$2
shift 2
echo "$DISPLAY $XAUTHORITY" >"$display_file"
openbox --sm-disable >/dev/null 2>&1 &
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1
done
echo $$ >"$pid_file"
exec "$@"
