#!/usr/bin/env bash
# Runs a program on a desktop on the display xvfb-run made: writes "$DISPLAY $XAUTHORITY" to the file named first,
# starts the window manager TAVLEN_SESSION_WM names (openbox when unset; metacity, composited as GNOME Flashback runs
# it, metacity-no-compositor and xfwm4 are the others tried) and waits until it manages the screen, with
# TAVLEN_SESSION_TRAY=xembed also a panel across the screen's top whose tray embeds its icons' windows (trayer; a
# desktop whose tray speaks D-Bus needs none of this), then writes its own process id to the file named second (the
# program's, which then replaces this script) and becomes the program. The test bounds every wait; all it started ends
# with the display.
set -u
display_file=$1
pid_file=$2
shift 2
echo "$DISPLAY $XAUTHORITY" >"$display_file"
case "${TAVLEN_SESSION_WM:-openbox}" in
openbox) openbox --sm-disable >/dev/null 2>&1 & ;;
# metacity stores the compositor its command line names in GSettings and takes it back when the store fails, as it
# does on the test's bus, where no dconf answers: it then composites after all, once the store has failed. Kept in
# memory, the choice holds. Its frames differ with the compositor (borders and title bar).
metacity) GSETTINGS_BACKEND=memory metacity --sm-disable --compositor=xrender >/dev/null 2>&1 & ;;
metacity-no-compositor) GSETTINGS_BACKEND=memory metacity --sm-disable --compositor=none >/dev/null 2>&1 & ;;
xfwm4) xfwm4 --compositor=off --sm-client-disable >/dev/null 2>&1 & ;;
*)
    echo "no such window manager: $TAVLEN_SESSION_WM" >&2
    exit 1
    ;;
esac
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1
done
if [ "${TAVLEN_SESSION_TRAY:-}" = xembed ]; then
    trayer --edge top --align right --widthtype percent --width 100 --height 24 --SetDockType true --SetPartialStrut true \
        >/dev/null 2>&1 &
    until xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, 24,"; do
        sleep 0.1
    done
fi
echo $$ >"$pid_file"
exec "$@"
