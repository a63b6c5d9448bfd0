#!/usr/bin/env bash
# Text fields on a real X server: typing through xdotool into a numeric
# field that refuses what is not a digit, the clipboard and the primary
# selection shared with another program (xclip) both ways, the middle
# button's paste, and a tooltip that shows a second after the pointer
# rests, 16 pixels right of and below it, and goes three seconds after it
# was asked for.
source "$(dirname "$0")/lib.sh"

demo="$E2E_BUILD/bin/text_demo"
[ -x "$demo" ] || fail "no $demo"
command -v xclip >/dev/null || fail "no xclip"
start_xvfb 800x600
export XDG_CONFIG_HOME="$E2E_WORK/config"
mkdir -p "$XDG_CONFIG_HOME"

run_bg "$E2E_WORK/demo.out" "$demo"
pid=$E2E_LAST_PID
wid=$(wait_for_window ZevrinText)
wait_for_line "$E2E_WORK/demo.out" ready

# click X Y [BUTTON]: a click at window coordinates.
click() {
    xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"
}

# The numeric field: letters, signs and points are refused; the editing
# keys still work.
click 200 21
xdotool type --delay 20 "12ab-3.x4"
xdotool key --delay 20 BackSpace 5 Return
wait_for_line "$E2E_WORK/demo.out" "count: 1235"

# The clipboard from another program, and back.
printf 'héllo wörld' | xclip -selection clipboard -i
click 200 61
xdotool key --delay 20 ctrl+v Return
wait_for_line "$E2E_WORK/demo.out" "plain: héllo wörld"
xdotool key --delay 20 ctrl+a BackSpace
# Characters beyond ASCII arrive through the X input method as UTF-8.
xdotool type --delay 40 "жé"
xdotool key --delay 20 Left BackSpace Return
wait_for_line "$E2E_WORK/demo.out" "plain: é"
xdotool key --delay 20 ctrl+a BackSpace
xdotool type --delay 20 "copied text"
xdotool key --delay 20 ctrl+a ctrl+c
copied=
for attempt in $(seq 1 50); do
    copied=$(timeout 5 xclip -selection clipboard -o 2>/dev/null)
    [ "$copied" = "copied text" ] && break
    sleep 0.1
done
[ "$copied" = "copied text" ] || fail "the clipboard holds '$copied'"
# Selecting all made it the primary selection too.
primary=$(timeout 5 xclip -selection primary -o 2>/dev/null)
[ "$primary" = "copied text" ] || fail "the primary selection holds '$primary'"

# The middle button pastes another program's primary selection at the
# pointer: after the last character here.
printf 'XY' | xclip -selection primary -i
xdotool key --delay 20 End
click 380 61 2
xdotool key --delay 20 Return
wait_for_line "$E2E_WORK/demo.out" "plain: copied textXY"

# The tooltip: asked for as the pointer rests over the area.
: >"$E2E_WORK/demo.out"
xdotool mousemove --window "$wid" 200 140
asked=$(now_ms)
wait_for_line "$E2E_WORK/demo.out" tip
tip=
for attempt in $(seq 1 100); do
    tip=$(xdotool search --name '^Tooltips$' 2>/dev/null | head -1)
    [ -n "$tip" ] && break
    sleep 0.05
done
[ -n "$tip" ] || fail "no tooltip window"
xwininfo -id "$tip" | grep -q "Override Redirect State: yes" || fail "the tooltip is managed: $(xwininfo -id "$tip")"
window_property "$tip" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP ||
    fail "not a tooltip window: $(window_property "$tip" _NET_WM_WINDOW_TYPE)"
# since_asked COMMAND...: runs the command every 20 ms until it succeeds,
# then prints the milliseconds since the request; fails after 20 s.
since_asked() {
    while [ $(($(now_ms) - asked)) -lt 20000 ]; do
        if "$@"; then
            echo $(($(now_ms) - asked))
            return 0
        fi
        sleep 0.02
    done
    return 1
}
# The pointer is at the window's 200, 140: on the screen at 250, 190.
shown_at_offset() {
    xwininfo -id "$tip" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /IsViewable/ { viewable = 1 } END { exit !(x == 266 && y == 206 && viewable) }'
}
gone() {
    xwininfo -id "$tip" | grep -q IsUnMapped
}
shown=$(since_asked shown_at_offset) || fail "the tooltip never showed at 266, 206: $(xwininfo -id "$tip")"
[ "$shown" -ge 900 ] || fail "the tooltip showed after $shown ms"
went=$(since_asked gone) || fail "the tooltip never went"
[ "$went" -ge 2900 ] || fail "the tooltip went after $went ms"

# The tooltip never took the keyboard: typing still reaches the field.
click 200 61
xdotool key --delay 20 ctrl+a BackSpace
xdotool type --delay 20 "after the tip"
xdotool key --delay 20 Return
wait_for_line "$E2E_WORK/demo.out" "plain: after the tip"

wm_close "$wid"
wait_for_exit "$pid" 20
[ "$E2E_STATUS" = 0 ] || fail "the demo ended with $E2E_STATUS: $(cat "$E2E_WORK/demo.out")"
echo "ok"
