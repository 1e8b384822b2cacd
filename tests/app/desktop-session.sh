#!/usr/bin/env bash
# Runs a program on a desktop on the display xvfb-run made: writes "$DISPLAY $XAUTHORITY" to the file named first;
# with TAVLEN_SESSION_TRAY=xembed puts up a panel across the screen's top whose tray embeds its icons' windows
# (trayer; a desktop whose tray speaks D-Bus needs none of this); starts the window manager TAVLEN_SESSION_WM names
# (openbox when unset; metacity, composited as GNOME Flashback runs it, metacity-no-compositor and xfwm4 are the
# others tried) and waits until it manages the screen and has made room for the panel; then writes its own process id
# to the file named second (the program's, which then replaces this script) and becomes the program. All it started
# ends with the display.
# Every step, and the manager's and the panel's output, goes to the file TAVLEN_SESSION_LOG names: the step waited
# for is its last line, which the test prints when the desktop does not come up within its bound. The waits share a
# bound inside the test's; a manager or panel that ends meanwhile (refused the display, or the screen while another
# manager holds it) is started again, and at the bound the script says what it waited for and ends.
set -u
display_file=$1
pid_file=$2
shift 2
log=${TAVLEN_SESSION_LOG:-/dev/null}
manager=${TAVLEN_SESSION_WM:-openbox}
say() { echo "$(date +%T.%2N) $*" >>"$log"; }
echo "$DISPLAY $XAUTHORITY" >"$display_file"
say "desktop of $manager on $DISPLAY"

# Only a hang reaches it: the test waits 120 s from xvfb-run's start.
ends=$((SECONDS + 100))

start_manager() {
    case "$manager" in
    openbox) openbox --sm-disable >>"$log" 2>&1 & ;;
    # metacity stores the compositor its command line names in GSettings and takes it back when the store fails, as
    # it does on the test's bus, where no dconf answers: it then composites after all, once the store has failed.
    # Kept in memory, the choice holds. Its frames differ with the compositor (borders and title bar).
    metacity) GSETTINGS_BACKEND=memory metacity --sm-disable --compositor=xrender >>"$log" 2>&1 & ;;
    metacity-no-compositor) GSETTINGS_BACKEND=memory metacity --sm-disable --compositor=none >>"$log" 2>&1 & ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable >>"$log" 2>&1 & ;;
    *)
        echo "no such window manager: $manager" >&2
        exit 1
        ;;
    esac
    manager_pid=$!
    say "started $manager ($manager_pid)"
}

start_panel() {
    trayer --edge top --align right --widthtype percent --width 100 --height 24 --SetDockType true --SetPartialStrut true \
        >>"$log" 2>&1 &
    panel_pid=$!
    say "started the panel ($panel_pid)"
}

# What was started and has ended is started again.
keep_running() {
    if [ -n "${manager_pid:-}" ] && ! kill -0 "$manager_pid" 2>/dev/null; then
        say "$manager ($manager_pid) ended"
        start_manager
    fi
    if [ -n "${panel_pid:-}" ] && ! kill -0 "$panel_pid" 2>/dev/null; then
        say "the panel ($panel_pid) ended"
        start_panel
    fi
    return 0
}

# Waits until the command succeeds, keeping what was started running; at the bound says what it waited for and ends.
await() {
    local what=$1
    local since=$SECONDS
    shift
    say "waiting for $what"
    until keep_running && "$@"; do
        if [ "$SECONDS" -ge "$ends" ]; then
            say "gave up waiting for $what"
            exit 1
        fi
        sleep 0.1
    done
    say "waited $((SECONDS - since)) s for $what"
}

panel_shown() { [ -n "$(xdotool search --onlyvisible --class '^trayer$' 2>/dev/null)" ]; }
manager_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
room_for_panel() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, 24,"; }

# The panel is up before the manager starts, which takes it over as it starts: openbox reads a window's map request
# that comes during its start into a queue of its own and then sleeps until another event comes, which on a display
# where nothing else happens never does; the panel mapped then was never shown, and no room was made for it (1 in
# about 100 starts beside 16 busy loops).
if [ "${TAVLEN_SESSION_TRAY:-}" = xembed ]; then
    start_panel
    await "the panel to show" panel_shown
fi
start_manager
await "$manager to manage the screen" manager_announced
if [ -n "${panel_pid:-}" ]; then
    await "$manager to make room for the panel" room_for_panel
fi
echo $$ >"$pid_file"
say "starting $*"
exec "$@"
