#!/usr/bin/env bash
# The flight window other programs open, on a real X server: it covers the
# 1024 x 768 screen over the program's ordinary window and flies; Escape,
# and in a second run a click, close it and only it: the program goes on
# with its own window shown, hears that the flight has closed, and ends
# cleanly on SIGTERM.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/zevrin_lib.sh"

zevrin_env
demo="$E2E_BUILD/tests/app/flight_window_demo/flight_window_demo"
[ -x "$demo" ] || fail "no $demo"
start_xvfb 1024x768

for end in escape click; do
    output="$E2E_WORK/demo-$end.out"
    run_bg "$output" "$demo"
    ZEVRIN_PID=$E2E_LAST_PID
    ZEVRIN_OUTPUT=$output
    own=$(wait_for_window "Flight window demo") || exit 1
    flight=$(wait_for_fullscreen "$ZEVRIN_PID" 1024 768) || exit 1
    changes_between_frames "$flight" || fail "$end: the flight does not move"
    case $end in
    escape) xdotool key Escape ;;
    click) xdotool mousemove 600 500 click 1 ;;
    esac
    wait_for_line "$output" "flight window closed" 10 || exit 1
    alive "$ZEVRIN_PID" || fail "$end: the program ended with the flight window: $(cat "$output")"
    for wid in $(visible_windows "$ZEVRIN_PID"); do
        [ "$wid" != "$flight" ] || fail "$end: the flight window is still shown"
    done
    visible_windows "$ZEVRIN_PID" | grep -qx "$own" || fail "$end: the program's own window went too"
    terminate_quits "$ZEVRIN_PID" || exit 1
    [ "$(grep -c "flight window closed" "$output")" = 1 ] || fail "$end: told more than once: $(cat "$output")"
done
echo "ok"
