#!/usr/bin/env bash
# A desktop for a headed end-to-end test: Xvfb on a free display with a screen of $1 (WIDTHxHEIGHT, 1920x1080 when
# not given), a window manager ($2: openbox, Debian's default for LXDE and LXQt sessions, when not given; xfwm4 is
# the other one tried, xfwm4-compositor the same with its compositor on, as Xfce runs it, and metacity as GNOME
# Flashback runs it), and the user's own window
# (an xmessage) maximised and active. Once it is up this prints
#   display :N
#   window 0x...        (the user's window)
# and then a line at every change of the window stack or the active window, each read at once (no batching, so a
# window that is raised and lowered again is still seen above):
#   stack 0x.../shown 0x.../hidden ...   (bottom to top; hidden: minimised or on another workspace)
#   active 0x...
# Everything it started ends when its standard input closes (when the test ends or dies): it runs as a process
# group of its own, which it first prints as "group N", and ends that whole group.
set -u
screen=${1:-1920x1080}
manager=${2:-openbox}

# A group of its own: setsid makes this process its leader, keeping its process id.
if [ "$(ps -o pgid= -p $$ | tr -d ' ')" != "$$" ]; then
    exec setsid "$0" "$@"
fi
echo "group $$"

work=$(mktemp -d)
cleanup() {
    trap - EXIT
    rm -rf "$work"
    kill -TERM -- -$$ 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "failed $*"
    exit 1
}

# The start's steps share one bound, which only a hang reaches: on a busy machine, with other desktops starting
# beside this one, a step can take tens of seconds. The test waits a little longer for the whole start.
start_ends=$((SECONDS + 150))
until_true() {
    until "$@"; do
        [ "$SECONDS" -lt "$start_ends" ] || return 1
        sleep 0.1
    done
}

# -noreset: by default the server resets whenever its last client leaves, as each probe below does before the
# first window is up; a client connecting meanwhile was refused ("Failed to open the display").
# -r: keys do not repeat. xdotool presses and releases each key in turn, and on a busy machine a key it held down past
# the repeat delay was typed again ("chrome://extensionss").
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset -r 3>"$work/display" >"$work/xvfb.log" 2>&1 &
until_true test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# The user's window is up before the manager starts, as windows are when a manager is restarted in a session: the
# manager takes it over as it starts. Mapped while the manager was starting, it was lost: openbox reads the map
# request into a queue of its own during its start and then sleeps until another event comes, which on an idle
# display never does (about 2 in 100 starts beside other desktops starting).
: >"$work/user-ends.log"
start_user_window() {
    xmessage -name tavlen-user-window -geometry 640x480+40+40 "The user's work" >"$work/user.log" 2>&1 &
    user_pid=$!
}
# A user's window that ended before it was shown, or before the manager listed it, is started again, and said so
# if it still fails.
user_window_runs() {
    if ! kill -0 "$user_pid" 2>/dev/null; then
        echo "the user's window ended: $(cat "$work/user.log")" >>"$work/user-ends.log"
        start_user_window
    fi
}
user_window_failure() {
    local ends
    ends=$(wc -l <"$work/user-ends.log")
    echo "started $((ends + 1)) times$([ "$ends" -gt 0 ] && echo ", last $(tail -n 1 "$work/user-ends.log")");" \
        "$(kill -0 "$user_pid" 2>/dev/null && echo "xmessage runs;") top-level windows:" \
        "$(xwininfo -root -children 2>/dev/null | grep -c '^ *0x')"
}
user_window_shown() {
    user_window_runs
    xwininfo -name tavlen-user-window 2>/dev/null | grep -q "Map State: IsViewable"
}
start_user_window
until_true user_window_shown || fail "the user's window did not show: $(user_window_failure)"

# The manager's own settings and log, not those of the user running the tests, nor shared with the desktops of
# other tests running beside this one.
mkdir -p "$work/config" "$work/cache"
case "$manager" in
openbox) XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable >"$work/manager.log" 2>&1 & ;;
xfwm4) XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" xfwm4 --compositor=off --sm-client-disable \
    >"$work/manager.log" 2>&1 & ;;
# Xfce's default: with its compositor, Chrome cannot tell that a window behind another is covered.
xfwm4-compositor) XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" xfwm4 --compositor=on \
    --sm-client-disable >"$work/manager.log" 2>&1 & ;;
# GNOME Flashback's manager.
metacity) XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" metacity --sm-disable --no-composite \
    >"$work/manager.log" 2>&1 & ;;
*) fail "no such window manager: $manager" ;;
esac
manager_pid=$!
until_true sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' 2>/dev/null ||
    fail "$manager did not start: $(cat "$work/manager.log")"

# xfwm4 sets the stacking list only once it has two windows; the client list is set from the first.
clients() { xprop -root _NET_CLIENT_LIST_STACKING _NET_CLIENT_LIST 2>/dev/null | sed -n '1{/# /!d};s/.*# //p' | head -n 1 | tr -d ','; }
user_window_listed() {
    user_window_runs
    [ -n "$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p')" ]
}
until_true user_window_listed ||
    fail "the user's window did not appear: $(user_window_failure);" \
        "$manager: $(kill -0 "$manager_pid" 2>/dev/null && echo runs || echo ended) $(cat "$work/manager.log")"
user=$(clients)
wmctrl -i -r "$user" -b add,maximized_vert,maximized_horz
wmctrl -i -a "$user"
# xfwm4 gives the active window followed by ", 0x0".
until_true sh -c "xprop -root _NET_ACTIVE_WINDOW | grep -q '# $user\(,\|\$\)'" || fail "the user's window did not become active"

echo "display $DISPLAY"
echo "window $user"

# A window is hidden when minimised, on another workspace than the one shown (a window on all of them has
# 4294967295), or not viewable: a window the manager lists before it has applied its first state (one made
# minimised) is not on the screen, nor is one whose frame it has unmapped.
stack() {
    local line="stack"
    local current
    current=$(xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | sed -n 's/.* = //p')
    for id in "$@"; do
        local desktop
        desktop=$(xprop -id "$id" _NET_WM_DESKTOP 2>/dev/null | sed -n 's/.* = //p')
        if xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN ||
            { [ -n "$desktop" ] && [ -n "$current" ] && [ "$desktop" != "$current" ] && [ "$desktop" != 4294967295 ]; } ||
            ! xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
            line+=" $id/hidden"
        else
            line+=" $id/shown"
        fi
    done
    echo "$line"
}

# The stack as it is now: xfwm4 tells no stacking list until a second window comes.
stack $(clients)

# One reader for both sources, taking their lines in the order they came. Working out a stack takes seconds on a
# busy machine; with a reader for each source, a stack read before the user's window was raised was printed after
# the lines saying it was on top and active again, a window above the user's that no longer was. Here a stack is
# printed only after every line that came before it, and the one a map or unmap asks for is read then.
{
    xprop -root -spy _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW 2>/dev/null &
    # A window minimised or restored without a change of the stack.
    xev -root -event substructure 2>/dev/null &
    wait
} | while read -r name rest; do
    case "$name" in
    _NET_CLIENT_LIST_STACKING*)
        case "$rest" in
        *"not found"*) ;;
        *) stack $(echo "${rest#*# }" | tr -d ',') ;;
        esac
        ;;
    _NET_ACTIVE_WINDOW*)
        active=${rest##*# }
        echo "active ${active%%,*}"
        ;;
    MapNotify | UnmapNotify) stack $(clients) ;;
    esac
done &

# Until the test closes our standard input.
cat >/dev/null
