#!/bin/sh
# A logout that tavlen's question outlasts: xsm starts tavlen as its session's client, a user makes a monitor and
# changes its name without saving, then logs out from xsm's window (Shutdown, With Checkpoint, save type Both,
# interact style Any). Tavlen asks "Save changes to this monitor?"; nobody answers, so tavlen cancels the logout
# when its bound has passed and the session goes on. Then the user presses Return in tavlen's window, where the
# question was; then tavlen is ended with SIGTERM and xsm with SIGTERM.
# Arguments: the tavlen program, a directory for the results. Besides xsm.log, tavlen.log and tavlen-status, it
# writes "shown" or "none" to prompt-at-logout and prompt-after-cancel, and "running" or "ended" to after-answer
# (whether tavlen and xsm both ran after the Return).
set -u
tavlen=$1
results=$2
. "$(dirname "$0")/xsm-common.sh"

prompt_shown() { window_shown '^Save changes to this monitor\?$'; }
prompt_gone() { ! prompt_shown; }
window_gone() { ! window_shown "$1"; }

start_session || exit 1
window=$(xdotool search --onlyvisible --name '^Tavlen$' | head -n 1)
# Ctrl+N opens the New monitor sheet; a key pressed while tavlen still settles after its start may be lost.
open_new_monitor_sheet() {
    xdotool mousemove --window "$window" 480 600 windowfocus "$window" key ctrl+n
    wait_for 10 window_shown '^New monitor$'
}
tries=0
until open_new_monitor_sheet; do
    tries=$((tries + 1))
    [ "$tries" -lt 6 ] || exit 1
done
xdotool type Prices
xdotool key Return
wait_for 30 window_gone '^New monitor$' || exit 1
# The new monitor's Open page step: its address field, in the Steps tab that shows first once the monitor's Steps
# have loaded. Typed three times, each after a round trip through tavlen's event loop (a second start hands it its
# message and ends), since nothing outside tavlen tells when they have loaded.
unset LD_PRELOAD
for try in 1 2 3; do
    timeout 60 "$tavlen" 2>> "$results/second-start.log"
    xdotool windowraise "$window" mousemove --window "$window" 618 333 click 1 key ctrl+a type "https://example.com/$try"
done

logout logout || exit 1
if wait_for 120 prompt_shown; then echo shown; else echo none; fi > "$results/prompt-at-logout"
[ "$(cat "$results/prompt-at-logout")" = shown ] || exit 1

# Nobody answers: tavlen cancels the logout once its bound has passed, and xsm tells every client.
wait_for 180 xsm_says 'sent SHUTDOWN CANCELLED' || exit 1
wait_for 60 prompt_gone
if prompt_shown; then echo shown; else echo none; fi > "$results/prompt-after-cancel"
wait_for 60 tavlen_says 'Checks resumed' || exit 1

# Return would have answered the question; the window has the focus again.
xdotool mousemove --window "$window" 480 600 windowfocus "$window" key Return
# A round trip through tavlen's event loop before looking.
timeout 60 "$tavlen" 2>> "$results/second-start.log"
if ! tavlen_ended && ! xsm_ended; then echo running; else echo ended; fi > "$results/after-answer"

kill -TERM "$(cat "$results/tavlen-pid")"
wait_for 60 tavlen_ended
kill -TERM "$xsm"
wait_for 60 xsm_ended || kill -KILL "$xsm"
