#!/usr/bin/env bash
# The file panel on a real X server, driven by xdotool: an open panel in
# which typing selects a file and Enter sends its reference; one that shows
# a file made while it is open; a save panel
# that asks before replacing a file and, answered with Enter, sends the
# save request; a panel made larger and cancelled with Escape after
# entering a folder, the folder it showed in the settings file under
# "gPanelDir", and its size kept for the next run's panel.
source "$(dirname "$0")/lib.sh"

demo="$E2E_BUILD/bin/panel_demo"
reader="$E2E_BUILD/bin/zevrin_settings_reader"
[ -x "$demo" ] || fail "no $demo"
[ -x "$reader" ] || fail "no $reader"
start_xvfb 1024x768
export XDG_CONFIG_HOME="$E2E_WORK/config"
export HOME="$E2E_WORK/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME/docs"
for name in alpha.txt beta.png gamma.txt; do
    echo x >"$HOME/$name"
done

run_bg "$E2E_WORK/demo.out" "$demo"
pid=$E2E_LAST_PID
wid=$(wait_for_window ZevrinPanels)
wait_for_line "$E2E_WORK/demo.out" ready

# wait_listed WID COUNT: waits until the panel's list shows at least COUNT
# rows of text (dark pixels in each row's band), so that keys typed next
# find the entries.
wait_listed() {
    local target=$1
    local rows=$2
    local attempt row dark listed
    for attempt in $(seq 1 100); do
        screenshot "$target" "$E2E_WORK/panel.png"
        listed=0
        for row in $(seq 0 $((rows - 1))); do
            dark=$(count_pixels "$E2E_WORK/panel.png" 142 $((82 + row * 17)) 200 14 0 0 0 90)
            [ "$dark" -gt 4 ] && listed=$((listed + 1))
        done
        [ "$listed" -ge "$rows" ] && return 0
        sleep 0.1
    done
    fail "the panel shows fewer than $rows entries"
}

# Open: type-ahead "be" picks beta.png, Enter sends it, the panel closes.
keys "$wid" o
panel=$(wait_for_window Open)
wait_listed "$panel" 4
keys "$panel" b e Return
wait_for_line "$E2E_WORK/demo.out" "refs: $HOME/beta.png"
wait_for_line "$E2E_WORK/demo.out" closed

# A file made while the panel is open appears in it, and can be chosen.
: >"$E2E_WORK/demo.out"
keys "$wid" o
panel=$(wait_for_window Open)
wait_listed "$panel" 4
echo x >"$HOME/delta.txt"
wait_listed "$panel" 5
keys "$panel" d e Return
wait_for_line "$E2E_WORK/demo.out" "refs: $HOME/delta.txt"
wait_for_line "$E2E_WORK/demo.out" closed

# Save over alpha.txt: the panel asks, Enter replaces.
: >"$E2E_WORK/demo.out"
keys "$wid" s
panel=$(wait_for_window Save)
focus "$panel"
xdotool type --delay 30 alpha.txt
xdotool key --delay 30 Return
alert=$(wait_for_window Replace)
keys "$alert" Return
wait_for_line "$E2E_WORK/demo.out" "save: $HOME/alpha.txt"
wait_for_line "$E2E_WORK/demo.out" closed

# geometry WID: the window's size as the X server has it, "WxH".
geometry() {
    xdotool getwindowgeometry "$1" | awk '/Geometry/ { print $2 }'
}

# wait_geometry WID WxH: waits until the window has that size.
wait_geometry() {
    local attempt
    for attempt in $(seq 1 100); do
        [ "$(geometry "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "the window is $(geometry "$1"), expected $2"
}

# The next open panel starts where the last one was; made larger, into
# docs, Escape.
: >"$E2E_WORK/demo.out"
keys "$wid" o
panel=$(wait_for_window Open)
wait_listed "$panel" 4
xdotool windowsize "$panel" 700 520
wait_geometry "$panel" 700x520
# Return opens docs before Escape is handled: the keys come in order.
keys "$panel" d o Return Escape
wait_for_line "$E2E_WORK/demo.out" closed
grep -q "^refs:" "$E2E_WORK/demo.out" && fail "Escape sent a choice: $(cat "$E2E_WORK/demo.out")"

keys "$wid" q
wait_for_exit "$pid"
[ "$E2E_STATUS" -eq 0 ] || fail "the demo ended with status $E2E_STATUS"
stored=$("$reader" "$XDG_CONFIG_HOME/ZevrinPanelDemo_settings" gPanelDir) || fail "no gPanelDir stored"
[ "$stored" = "$HOME/docs" ] || fail "gPanelDir is '$stored', expected $HOME/docs"
# The next run's panel has the size this one was left at.
run_bg "$E2E_WORK/demo.out" "$demo"
pid=$E2E_LAST_PID
wid=$(wait_for_window ZevrinPanels)
wait_for_line "$E2E_WORK/demo.out" ready
keys "$wid" o
panel=$(wait_for_window Open)
wait_geometry "$panel" 700x520
keys "$panel" Escape
wait_for_line "$E2E_WORK/demo.out" closed
keys "$wid" q
wait_for_exit "$pid"
[ "$E2E_STATUS" -eq 0 ] || fail "the second run ended with status $E2E_STATUS"
echo "file panel: open, a file appearing, save with replace, escape, gPanelDir and the size for the next run checked"
