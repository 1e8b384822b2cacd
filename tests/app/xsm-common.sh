# Shared by the xsm-*.sh scripts, which drive Debian's X session manager (xsm) with tavlen as its session's client
# on the display xvfb-run gives. Sourced; expects $tavlen (the program) and $results (a directory for the results:
# xsm.log, tavlen.log, tavlen-status, and the script's own). Waits on each step, never for a fixed time.

# Runs "$@" every tenth of a second until it succeeds; fails after $limit seconds, however long each try takes.
wait_for() {
    limit=$1
    shift
    deadline=$(($(date +%s) + limit))
    until "$@"; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "xsm: gave up waiting for: $*" >&2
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

# The tray items registered with the session bus's watcher, one a line.
tray_items() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
        grep -o "'[^']*'" | tr -d "'"
}

window_shown() { xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
main_window_shown() { window_shown '^Tavlen$'; }
tavlen_registered() { grep -q 'received SAVE YOURSELF DONE' "$results/xsm.log" || tavlen_ended; }
tavlen_ended() { [ -s "$results/tavlen-status" ]; }
tavlen_says() { grep -q "$1" "$results/tavlen.log"; }
xsm_ended() { ! kill -0 "$xsm" 2> /dev/null; }
xsm_says() { grep -q "$1" "$results/xsm.log"; }
new_menu_shown() { shown_unnamed_windows > "$results/windows-now"; ! cmp -s "$results/windows-before" "$results/windows-now"; }
save_popup_shown() { window_shown '^(Shutdown|Checkpoint)$'; }

# Starts xsm with tavlen as the one client of a new session: $xsm is its process.
start_session() {
    # The save popup's choices: its radio buttons start unset, so the resources choose them.
    printf 'XSm*saveTypeBoth.state: True\nXSm*interactStyleAny.state: True\n' | xrdb -merge
    # xsm starts its clients with its own environment, which stdbuf's preload must not reach.
    cat > "$results/tavlen-client" <<CLIENT
#!/bin/sh
unset LD_PRELOAD
"$tavlen" 2> "$results/tavlen.log" &
echo \$! > "$results/tavlen-pid"
wait \$!
echo \$? > "$results/tavlen-status"
CLIENT
    chmod +x "$results/tavlen-client"
    echo "$results/tavlen-client" > "$HOME/.xsmstartup"
    stdbuf -oL -eL xsm -verbose > "$results/xsm.log" 2>&1 &
    xsm=$!
    wait_for 120 tavlen_registered || return 1
    if tavlen_ended; then
        echo "xsm: tavlen ended before the session began" >&2
        return 1
    fi
    wait_for 120 main_window_shown
}

# Presses one of the two lower buttons of xsm's window ("left": Checkpoint, "right": Shutdown) and holds it down.
press_session_button() {
    session=$(xdotool search --name '^xsm' | head -n 1)
    xdotool windowraise "$session"
    # Ordered by top, then by left (the right one last) or by left backwards (the left one last).
    if [ "$1" = right ]; then order=-k2,2n; else order=-k2,2nr; fi
    button=$(xwininfo -tree -id "$session" | awk '$1 ~ /^0x/ && /\(has no name\)/ {print $1}' | while read -r child; do
        echo "$child $(geometry_of "$child")"
    done | sort -k3,3n "$order" | tail -n 1)
    set -- $button
    shown_unnamed_windows > "$results/windows-before"
    xdotool mousemove $(($2 + $4 / 2)) $(($3 + $5 / 2)) mousedown 1
}

# Fills xsm's save popup with the session's name and confirms it.
confirm_save() {
    wait_for 30 save_popup_shown || return 1
    popup=$(xdotool search --onlyvisible --name '^(Shutdown|Checkpoint)$' | head -n 1)
    # Tavlen's window holds the keyboard focus it took when it opened: the popup takes it for the session's name.
    xdotool mousemove --window "$popup" 150 20 windowfocus "$popup" type "$1"
    xdotool key Return
}

# A checkpoint from xsm's window, saving the session under the name $1.
checkpoint() {
    press_session_button left
    xdotool mouseup 1
    confirm_save "$1"
}

# A logout from xsm's window: Shutdown, With Checkpoint, saving the session under the name $1.
logout() {
    press_session_button right
    wait_for 30 new_menu_shown || return 1
    menu=$(comm -13 "$results/windows-before" "$results/windows-now" | head -n 1)
    set -- "$1" $(geometry_of "$menu")
    # "With Checkpoint", the menu's first entry.
    xdotool mousemove $(($2 + $4 / 2)) $(($3 + $5 / 4)) mouseup 1
    confirm_save "$1"
}
