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
xdotool windowfocus --sync "$window" key ctrl+n
wait_for 30 window_shown '^New monitor$' || exit 1
xdotool type Prices
xdotool key Return
wait_for 30 window_gone '^New monitor$' || exit 1
# The new monitor's Open page step: its address field, in the Steps tab that shows first.
xdotool mousemove --window "$window" 618 333 click 1
xdotool type 'https://example.com/x'

logout logout || exit 1
wait_for 120 prompt_shown
if prompt_shown; then echo shown; else echo none; fi > "$results/prompt-at-logout"

# Nobody answers: tavlen cancels the logout once its bound has passed, and xsm tells every client.
wait_for 180 xsm_says 'sent SHUTDOWN CANCELLED' || exit 1
wait_for 60 prompt_gone
if prompt_shown; then echo shown; else echo none; fi > "$results/prompt-after-cancel"
wait_for 60 tavlen_says 'Checks resumed' || exit 1

# Return would have answered the question; the window has the focus again.
xdotool search --onlyvisible --name '^Tavlen$' windowfocus --sync key Return
# A round trip through tavlen's event loop before looking: a second start hands it its message and ends.
unset LD_PRELOAD
"$tavlen" 2>> "$results/second-start.log"
if ! tavlen_ended && ! xsm_ended; then echo running; else echo ended; fi > "$results/after-answer"

kill -TERM "$(cat "$results/tavlen-pid")"
wait_for 60 tavlen_ended
kill -TERM "$xsm"
wait "$xsm" 2> /dev/null
