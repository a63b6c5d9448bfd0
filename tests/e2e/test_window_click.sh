#!/usr/bin/env bash
# A real window on an X server: it shows its fill, its text and its square,
# a click in it ends the program with status 0, and without any display the
# program ends at once with one line saying why.
source "$(dirname "$0")/lib.sh"

demo="$E2E_BUILD/bin/window_demo"
[ -x "$demo" ] || fail "no $demo"

# No display, no headless driver.
start=$SECONDS
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=/nonexistent \
    timeout 20 "$demo" >"$E2E_WORK/nodisplay.out" 2>"$E2E_WORK/nodisplay.err"
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "without a display the demo ended with $status"
[ $((SECONDS - start)) -lt 10 ] || fail "without a display the demo took $((SECONDS - start)) s"
grep -q "no display and no headless video driver" "$E2E_WORK/nodisplay.err" || fail "no clear line: $(cat "$E2E_WORK/nodisplay.err")"
[ "$(wc -l <"$E2E_WORK/nodisplay.err")" -eq 1 ] || fail "more than one line: $(cat "$E2E_WORK/nodisplay.err")"

start_xvfb 800x600
run_bg "$E2E_WORK/demo.out" "$demo" --frame 40,30,359,229
pid=$E2E_LAST_PID
wid=$(wait_for_window ZevrinWindowDemo)
wait_for_line "$E2E_WORK/demo.out" shown

read -r width height < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
[ "$width" = 320 ] && [ "$height" = 200 ] || fail "window is ${width}x${height}, expected 320x200"

# The frame may reach the server a moment after Draw: retry the capture.
ok=
for attempt in $(seq 1 50); do
    screenshot "$wid" "$E2E_WORK/shot.png"
    if [ "$(pixel "$E2E_WORK/shot.png" 30 70)" = "255 200 0" ]; then
        ok=1
        break
    fi
    sleep 0.1
done
[ -n "$ok" ] || fail "the square never showed: $(pixel "$E2E_WORK/shot.png" 30 70)"
expect_pixel "$E2E_WORK/shot.png" 200 150 40 120 200
expect_pixel "$E2E_WORK/shot.png" 20 60 255 200 0
expect_pixel "$E2E_WORK/shot.png" 60 100 40 120 200
expect_pixel "$E2E_WORK/shot.png" 319 199 40 120 200
# Anti-aliased white text on the fill above the square.
text=$(count_pixels "$E2E_WORK/shot.png" 15 15 200 35 255 255 255 40)
[ "$text" -ge 30 ] || fail "only $text text pixels"

# The window's position on the screen, as the program asked.
screenshot_root "$E2E_WORK/root.png"
expect_pixel "$E2E_WORK/root.png" 240 180 40 120 200
expect_pixel "$E2E_WORK/root.png" 39 29 0 0 0

xdotool mousemove --window "$wid" 100 150 click 1
wait_for_exit "$pid" 20
[ "$E2E_STATUS" = 0 ] || fail "demo ended with $E2E_STATUS after the click: $(cat "$E2E_WORK/demo.out")"
grep -qx "click 100 150" "$E2E_WORK/demo.out" || fail "click not seen where it was: $(cat "$E2E_WORK/demo.out")"
echo "ok"
