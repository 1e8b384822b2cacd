#!/bin/sh
# A restore at login while Tavlen already runs: the login item has started tavlen before the session manager, then
# xsm restores the session "restore", saved by an earlier Tavlen that still asked to be restarted, which starts
# "tavlen -session <id>". That start hands itself to the running tavlen and ends.
# Arguments: the tavlen program, a directory for the results. Besides xsm.log, it writes tavlen.log and
# tavlen-status (the login item's tavlen), restored.log and restored-status (the restored start's), and client-id
# (the ID the saved session gave tavlen).
set -u
tavlen=$1
results=$2
. "$(dirname "$0")/xsm-common.sh"

id=10d1e5c0a5b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6
echo "$id" > "$results/client-id"
# What xsm restores: the restart command, through a wrapper that keeps stdbuf's preload from tavlen.
cat > "$results/restored-client" <<CLIENT
#!/bin/sh
unset LD_PRELOAD
"$tavlen" "\$@" 2> "$results/restored.log"
echo \$? > "$results/restored-status"
CLIENT
chmod +x "$results/restored-client"
# xsm's save file (version 3): its own ID, the number of clients, each client's ID, host and properties (values
# indented), a blank line after each, then the count of commands for clients that know nothing of sessions.
printf '3\n%s\n1\n%s\nlocal/%s\n' "1a0b0c0d0e0f1011121314151617181920212223" "$id" "$(uname -n)" > "$HOME/.XSM-restore"
printf 'Program\nARRAY8\n\t%s\n' "$results/restored-client" >> "$HOME/.XSM-restore"
printf 'RestartCommand\nLISTofARRAY8\n\t%s\n\t-session\n\t%s\n' "$results/restored-client" "$id" >> "$HOME/.XSM-restore"
printf 'CloneCommand\nLISTofARRAY8\n\t%s\n' "$results/restored-client" >> "$HOME/.XSM-restore"
printf 'UserID\nARRAY8\n\t%s\n' "$(id -un)" >> "$HOME/.XSM-restore"
printf 'RestartStyleHint\nCARD8\n\t0\n\n0\n' >> "$HOME/.XSM-restore"

# The login item, before any session manager listens.
(
    unset LD_PRELOAD
    "$tavlen" --launched-at-login 2> "$results/tavlen.log" &
    echo $! > "$results/tavlen-pid"
    wait $!
    echo $? > "$results/tavlen-status"
) &
up_or_ended() { [ -n "$(tray_items)" ] || tavlen_ended; }
wait_for 120 up_or_ended || exit 1
if tavlen_ended; then
    echo "xsm: the login item's tavlen ended before its tray item showed" >&2
    exit 1
fi

stdbuf -oL -eL xsm -session restore -verbose > "$results/xsm.log" 2>&1 &
xsm=$!
restored_ended() { [ -s "$results/restored-status" ]; }
wait_for 120 restored_ended || exit 1
# A restored client that registers is one xsm no longer waits for; it is gone once its connection is.
left() { xsm_says "Client Id = $id, received CONNECTION CLOSED"; }
wait_for 60 left

kill -TERM "$xsm"
wait "$xsm" 2> /dev/null
kill -TERM "$(cat "$results/tavlen-pid")"
wait_for 60 tavlen_ended
