#!/bin/sh
# A checkpoint, the loss of the session manager, and the next login: xsm starts tavlen as its session's client and a
# user saves the session from xsm's window (Checkpoint, save type Both, interact style Any) under the name
# "restore"; then xsm is killed, and tavlen is ended with SIGTERM. At the next login a new xsm restores the session
# "restore" and the login item starts tavlen with --launched-at-login in it; then a user logs out.
# Arguments: the tavlen program, a directory for the results. Besides xsm.log, tavlen.log (the first tavlen's
# standard error), tavlen-status (its exit status), restore.log (the second xsm's output and the standard error of
# what it starts), login.log and login-status (the login item's tavlen), it writes "running" or "ended" to
# after-checkpoint and after-kill (whether tavlen ran with its main window after each), "listed" or "absent" to
# saved-session (whether the saved session names tavlen), and "shown" or "none" to login-window (whether the login
# item's tavlen showed its main window once its tray item was there).
set -u
tavlen=$1
results=$2
. "$(dirname "$0")/xsm-common.sh"

state() { if ! tavlen_ended && main_window_shown; then echo running; else echo ended; fi; }

second_tray_item() { [ "$(tray_items | wc -l)" -ge 2 ]; }

start_session || exit 1
checkpoint restore || exit 1
wait_for 60 xsm_says 'sent SAVE COMPLETE' || exit 1
state > "$results/after-checkpoint"
if grep -qF "$tavlen" "$HOME/.XSM-restore"; then echo listed; else echo absent; fi > "$results/saved-session"

kill -KILL "$xsm"
wait "$xsm" 2> /dev/null
wait_for 60 tavlen_says 'lost its connection to the session manager' || exit 1
state > "$results/after-kill"
kill -TERM "$(cat "$results/tavlen-pid")"
wait_for 60 tavlen_ended || exit 1

# The killed xsm left its lock on the session behind.
rm -f "$HOME"/.XSMlock-*
# The session restored names no tavlen, so stdbuf's preload, which xsm would hand to the programs it restarts, reaches
# none.
stdbuf -oL -eL xsm -session restore -verbose > "$results/restore.log" 2>&1 &
xsm=$!
session_manager() { sed -n 's/^setenv SESSION_MANAGER //p' "$results/restore.log"; }
listening() { [ -n "$(session_manager)" ]; }
wait_for 120 listening || exit 1
# The login item, as the desktop starts it once the session manager listens.
(
    unset LD_PRELOAD
    SESSION_MANAGER=$(session_manager) "$tavlen" --launched-at-login 2> "$results/login.log"
    echo $? > "$results/login-status"
) &
joined() { grep -q 'joined the session' "$results/login.log"; }
wait_for 120 joined || exit 1
wait_for 120 second_tray_item || exit 1
# A call answered by the login item's tavlen's event loop, which has handled its launch by then.
item=$(tray_items | tail -n 1)
gdbus call --session --dest "${item%%/*}" --object-path "/${item#*/}" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Id > /dev/null
if main_window_shown; then echo shown; else echo none; fi > "$results/login-window"

logout restored || exit 1
wait_for 120 xsm_ended
login_ended() { [ -s "$results/login-status" ]; }
wait_for 60 login_ended
