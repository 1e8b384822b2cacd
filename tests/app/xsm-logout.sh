#!/bin/sh
# The end of a session as a desktop ends it, with Debian's X session manager (xsm) on the display xvfb-run gives:
# xsm starts tavlen as its session's client, then a user shuts the session down from xsm's window (Shutdown, With
# Checkpoint), with the save type Both and the interact style Any, so tavlen is asked whether the session may end
# and may ask its user. Waits on each step, never for a fixed time.
# Arguments: the tavlen program, a directory for the results (tavlen-status, xsm-status, xsm.log).
set -u
tavlen=$1
results=$2

# Runs "$@" every tenth of a second until it succeeds; fails after $limit seconds.
wait_for() {
    limit=$1
    shift
    tries=$((limit * 10))
    until "$@"; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            echo "xsm-logout: gave up waiting for: $*" >&2
            return 1
        fi
        sleep 0.1
    done
}

# The unnamed top-level windows that are shown (menus and the like), one id a line.
shown_unnamed_windows() {
    for window in $(xwininfo -root -children | awk '$1 ~ /^0x/ && /\(has no name\)/ {print $1}'); do
        if xwininfo -id "$window" | grep -q 'IsViewable'; then
            echo "$window"
        fi
    done | sort
}

# Absolute left, top, width and height of a window.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

tavlen_registered() { grep -q 'received SAVE YOURSELF DONE' "$results/xsm.log" || tavlen_ended; }
main_window_shown() { xdotool search --onlyvisible --name '^Tavlen$' > /dev/null 2>&1; }
new_menu_shown() { shown_unnamed_windows > "$results/windows-now"; ! cmp -s "$results/windows-before" "$results/windows-now"; }
save_popup_shown() { xdotool search --onlyvisible --name '^Shutdown$' > /dev/null 2>&1; }
tavlen_ended() { [ -s "$results/tavlen-status" ]; }
xsm_ended() { ! kill -0 "$xsm" 2> /dev/null; }

# The shutdown popup's choices: its radio buttons start unset, so the resources choose them.
printf 'XSm*saveTypeBoth.state: True\nXSm*interactStyleAny.state: True\n' | xrdb -merge

# xsm starts its clients with its own environment, which stdbuf's preload must not reach.
cat > "$results/tavlen-client" <<CLIENT
#!/bin/sh
unset LD_PRELOAD
"$tavlen"
echo \$? > "$results/tavlen-status"
CLIENT
chmod +x "$results/tavlen-client"
echo "$results/tavlen-client" > "$HOME/.xsmstartup"

stdbuf -oL -eL xsm -verbose > "$results/xsm.log" 2>&1 &
xsm=$!

wait_for 120 tavlen_registered || exit 1
if tavlen_ended; then
    echo "xsm-logout: tavlen ended before the logout" >&2
    exit 1
fi
wait_for 120 main_window_shown || exit 1

# Shutdown is the lower right button of xsm's window (under tavlen's until raised).
session=$(xdotool search --name '^xsm' | head -n 1)
xdotool windowraise "$session"
button=$(xwininfo -tree -id "$session" | awk '$1 ~ /^0x/ && /\(has no name\)/ {print $1}' | while read -r child; do
    echo "$child $(geometry_of "$child")"
done | sort -k3,3n -k2,2n | tail -n 1)
set -- $button
shown_unnamed_windows > "$results/windows-before"
xdotool mousemove $(($2 + $4 / 2)) $(($3 + $5 / 2)) mousedown 1
wait_for 30 new_menu_shown || exit 1
menu=$(comm -13 "$results/windows-before" "$results/windows-now" | head -n 1)
set -- $(geometry_of "$menu")
# "With Checkpoint", the menu's first entry.
xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 4)) mouseup 1
wait_for 30 save_popup_shown || exit 1
popup=$(xdotool search --onlyvisible --name '^Shutdown$' | head -n 1)
# Tavlen's window holds the keyboard focus it took when it opened: the popup takes it for the session's name.
xdotool mousemove --window "$popup" 150 20 windowfocus "$popup" type logout
xdotool key Return

wait_for 120 tavlen_ended
wait_for 60 xsm_ended
wait "$xsm"
echo $? > "$results/xsm-status"
