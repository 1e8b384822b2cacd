#!/bin/sh
# A checkpoint, the loss of the session manager, and the session restored: xsm starts tavlen as its session's
# client and a user saves the session from xsm's window (Checkpoint, save type Both, interact style Any) under the
# name "restore"; then xsm is killed, and tavlen is ended with SIGTERM. A new xsm then restores the session "restore",
# which starts tavlen by the restart command it gave, and a user logs out of it.
# Arguments: the tavlen program, a directory for the results. Besides xsm.log, tavlen.log (the first tavlen's
# standard error), tavlen-status (its exit status) and restore.log (the second xsm's output and the restored
# tavlen's standard error), it writes "running" or "ended" to after-checkpoint and after-kill (whether tavlen ran
# with its main window after each), and "shown" or "none" to restored-window (whether the restored tavlen showed
# its main window once its tray item was there).
set -u
tavlen=$1
results=$2
. "$(dirname "$0")/xsm-common.sh"

state() { if ! tavlen_ended && main_window_shown; then echo running; else echo ended; fi; }

# The tray items registered with the session bus's watcher, one a line.
tray_items() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
        grep -o "'[^']*'" | tr -d "'"
}
second_tray_item() { [ "$(tray_items | wc -l)" -ge 2 ]; }

start_session || exit 1
checkpoint restore || exit 1
wait_for 60 xsm_says 'sent SAVE COMPLETE' || exit 1
state > "$results/after-checkpoint"

kill -KILL "$xsm"
wait "$xsm" 2> /dev/null
wait_for 60 tavlen_says 'lost its connection to the session manager' || exit 1
state > "$results/after-kill"
kill -TERM "$(cat "$results/tavlen-pid")"
wait_for 60 tavlen_ended || exit 1

# The killed xsm left its lock on the session behind.
rm -f "$HOME"/.XSMlock-*
# Without stdbuf: xsm hands its environment to the programs it restarts, and the restored tavlen's own lines come
# unbuffered.
xsm -session restore -verbose > "$results/restore.log" 2>&1 &
xsm=$!
restored() { grep -q 'joined the session' "$results/restore.log"; }
wait_for 120 restored || exit 1
wait_for 120 second_tray_item || exit 1
# A call answered by the restored tavlen's event loop, which has handled its launch by then.
item=$(tray_items | tail -n 1)
gdbus call --session --dest "${item%%/*}" --object-path "/${item#*/}" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Id > /dev/null
if main_window_shown; then echo shown; else echo none; fi > "$results/restored-window"

logout restored || exit 1
wait_for 120 xsm_ended
