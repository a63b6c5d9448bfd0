#!/usr/bin/env bash
# A menu on a real X server: a click on the bar's title opens the menu in an
# override-redirect popup window of its own, shown above the program's
# window, which keeps the keyboard focus; keys move in the menu and choose;
# F10 opens it again and a shortcut chooses with the menu closed.
source "$(dirname "$0")/lib.sh"

demo="$E2E_BUILD/bin/menu_demo"
[ -x "$demo" ] || fail "no $demo"

start_xvfb 800x600
run_bg "$E2E_WORK/demo.out" "$demo"
pid=$E2E_LAST_PID
wid=$(wait_for_window ZevrinMenuDemo)
wait_for_line "$E2E_WORK/demo.out" shown

# The popup: a mapped window named after the menu. Prints its id.
popup_window() {
    local tries
    for tries in $(seq 1 100); do
        local id
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"File"/ { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The title "File" is at the bar's left.
xdotool mousemove --window "$wid" 14 8 click 1
popup=$(popup_window) || fail "no popup after the click on the title"
info=$(xwininfo -id "$popup")
grep -q "Override Redirect State: yes" <<<"$info" || fail "the popup is not override-redirect: $info"
xprop -id "$popup" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU || fail "no popup-menu type: $(xprop -id "$popup" _NET_WM_WINDOW_TYPE)"
px=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
py=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
pw=$(awk '/Width:/ { print $2 }' <<<"$info")
ph=$(awk '/Height:/ { print $2 }' <<<"$info")
read -r wx wy < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
[ "$px" -ge "$wx" ] && [ "$py" -gt "$wy" ] && [ "$py" -lt $((wy + 40)) ] || fail "popup at $px,$py, window at $wx,$wy"

# Above the window: the screen shows the menu's colour where the window's
# blue fill lies beneath it.
ok=
for attempt in $(seq 1 50); do
    screenshot_root "$E2E_WORK/root.png"
    if [ "$(pixel "$E2E_WORK/root.png" $((px + pw - 6)) $((py + ph - 3)))" = "232 232 232" ]; then
        ok=1
        break
    fi
    sleep 0.1
done
[ -n "$ok" ] || fail "the menu is not shown above the window: $(pixel "$E2E_WORK/root.png" $((px + pw - 6)) $((py + ph - 3)))"
expect_pixel "$E2E_WORK/root.png" $((px + pw + 20)) $((py + ph - 3)) 40 120 200

# The program's window keeps the focus.
[ "$(xdotool getwindowfocus)" = "$wid" ] || fail "the focus went to $(xdotool getwindowfocus), not the window $wid"

# Down, Down: New, then Open...; Enter chooses it and closes the menu.
xdotool key Down Down Return
wait_for_line "$E2E_WORK/demo.out" "chose Open... 1"
for tries in $(seq 1 50); do
    xwininfo -id "$popup" 2>/dev/null | grep -q "Map State: IsViewable" || break
    sleep 0.1
done
xwininfo -id "$popup" 2>/dev/null | grep -q "Map State: IsViewable" && fail "the popup is still shown after the choice"

# A shortcut with the menu closed.
xdotool key ctrl+n
wait_for_line "$E2E_WORK/demo.out" "chose New 0"

# F10 opens the menu; Up wraps to Quit, which ends the program.
xdotool key F10
popup_window >/dev/null || fail "no popup after F10"
xdotool key Up Return
wait_for_exit "$pid" 20
[ "$E2E_STATUS" = 0 ] || fail "the demo ended with $E2E_STATUS: $(cat "$E2E_WORK/demo.out")"
grep -qx "chose Quit 3" "$E2E_WORK/demo.out" || fail "Quit not chosen: $(cat "$E2E_WORK/demo.out")"
[ "$(grep -c "chose New 0" "$E2E_WORK/demo.out")" = 1 ] || fail "Ctrl+N chose New more than once: $(cat "$E2E_WORK/demo.out")"
echo "ok"
