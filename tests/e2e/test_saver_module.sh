#!/usr/bin/env bash
# The screensaver module in windows another program owns, as the daemon
# gives them: it draws the flight and follows the window, touches nothing
# else of it, makes no window of its own, leaves the server's screensaver
# alone, and ends with status 0 when told to or when its window goes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"

start_xvfb 800x600
start_host
[ "$(host saver)" = "saver off" ] || fail "the server's screensaver is not off to begin with"
before_windows=$(top_levels)
before_state=$(window_property "$OVERRIDE" _NET_WM_STATE)

# The daemon's way: --root with the window in the environment.
XSCREENSAVER_WINDOW=$OVERRIDE run_bg "$E2E_WORK/override.out" "$SAVER" --root
override_saver=$E2E_LAST_PID
wait_drawn "$OVERRIDE" 0 0 400 300 32 48 64
# A window inside a parent that holds the button presses.
run_bg "$E2E_WORK/child.out" "$SAVER" --window-id "$CHILD" --frame-rate 30
child_saver=$E2E_LAST_PID
wait_drawn "$CHILD" 0 0 200 150 0 255 0

[ "$(top_levels)" = "$before_windows" ] || fail "new top-level windows: $(comm -13 <(echo "$before_windows") <(top_levels))"
[ "$(window_property "$OVERRIDE" _NET_WM_STATE)" = "$before_state" ] || fail "_NET_WM_STATE changed: $(window_property "$OVERRIDE" _NET_WM_STATE)"
# The server's own screensaver still comes on while the modules run.
[ "$(host activate 10)" = "saver on" ] || fail "the modules suspended the server's screensaver"
screenshot "$PARENT" "$E2E_WORK/parent.png"
parent_kept=$(count_pixels "$E2E_WORK/parent.png" 0 0 300 250 255 0 255 0)
[ "$parent_kept" = $((300 * 250 - 200 * 150)) ] || fail "the parent's pixels changed: $parent_kept of $((300 * 250 - 200 * 150)) kept"

# The frame follows a resize, and comes back after the window was unmapped.
[ "$(host resize child 260 200)" = ok ] || fail "resize failed"
wait_drawn "$CHILD" 0 0 260 200 0 255 0
[ "$(host unmap child)" = ok ] && [ "$(host map child)" = ok ] || fail "unmap and map failed"
wait_drawn "$CHILD" 0 0 260 200 0 255 0

# Ending: SIGTERM within half a second, the window's destruction within one.
kill -TERM "$override_saver"
wait_for_exit "$override_saver" 10
[ "$E2E_STATUS" = 0 ] || fail "SIGTERM gave status $E2E_STATUS: $(cat "$E2E_WORK/override.out")"
[ "$E2E_MS" -lt 500 ] || fail "SIGTERM took $E2E_MS ms"
host destroy child >/dev/null
wait_for_exit "$child_saver" 10
[ "$E2E_STATUS" = 0 ] || fail "the window's destruction gave status $E2E_STATUS: $(cat "$E2E_WORK/child.out")"
[ "$E2E_MS" -lt 1000 ] || fail "ending after the window's destruction took $E2E_MS ms"
[ -s "$E2E_WORK/child.out" ] && fail "output after the window's destruction: $(cat "$E2E_WORK/child.out")"

# Refused with one line and status 1.
refused() {
    local output
    output=$("$SAVER" "$@" 2>&1)
    local status=$?
    [ "$status" = 1 ] || fail "'$*' ended with $status: $output"
    [ "$(printf '%s\n' "$output" | wc -l)" = 1 ] || fail "'$*' said more than one line: $output"
}
refused --window-id 0x7ffff0
refused --window-id "$CHILD"
refused --window-id nonsense
refused --window-id "$OVERRIDE" --window-id "$PARENT"
refused --frame-rate 0
refused --frame-rate 61
refused --geometry 10x10
if [ "$DIRECT" != 0x0 ]; then
    refused --window-id "$DIRECT"
fi

# A texture that cannot be read: nothing drawn, running until told to end.
host unmap override >/dev/null
host map override >/dev/null
run_bg "$E2E_WORK/missing.out" "$SAVER" --window-id "$OVERRIDE" --texture "$E2E_WORK/no-such-texture"
missing_saver=$E2E_LAST_PID

# A window of its own, for trying it out: a click or Escape ends it.
run_bg "$E2E_WORK/own.out" "$SAVER" --fps
own=$(wait_for_window zevrin-saver)
wait_drawn "$own" 0 60 960 480 0 0 0
xdotool mousemove --window "$own" 100 100 click 1
wait_for_exit "$E2E_LAST_PID" 10
[ "$E2E_STATUS" = 0 ] || fail "a click gave status $E2E_STATUS: $(cat "$E2E_WORK/own.out")"
run_bg "$E2E_WORK/own2.out" "$SAVER"
own=$(wait_for_window zevrin-saver)
# The key's release goes to a window that is gone by then: xdotool's own
# complaint about it is not the module's.
xdotool key --window "$own" Escape 2>/dev/null
wait_for_exit "$E2E_LAST_PID" 10
[ "$E2E_STATUS" = 0 ] || fail "Escape gave status $E2E_STATUS: $(cat "$E2E_WORK/own2.out")"

kill -0 "$missing_saver" 2>/dev/null || fail "ended without a texture: $(cat "$E2E_WORK/missing.out")"
screenshot "$OVERRIDE" "$E2E_WORK/missing.png"
[ "$(count_pixels "$E2E_WORK/missing.png" 0 0 400 300 32 48 64 0)" = 120000 ] || fail "drew without a texture"
kill -INT "$missing_saver"
wait_for_exit "$missing_saver" 10
[ "$E2E_STATUS" = 0 ] || fail "SIGINT gave status $E2E_STATUS"
[ "$E2E_MS" -lt 500 ] || fail "SIGINT took $E2E_MS ms"

# The probe of the server's screensaver does see a client that suspends it.
[ "$(host suspend)" = ok ] || fail "suspend failed"
[ "$(host activate 3)" = "saver off" ] || fail "the probe does not see a suspended screensaver"
host resume >/dev/null

# A lost connection to the X server ends the module with status 0.
run_bg "$E2E_WORK/root.out" "$SAVER" --root
root_saver=$E2E_LAST_PID
wait_drawn root 0 430 800 170 0 0 0
kill "$E2E_XVFB_PID"
wait_for_exit "$root_saver" 10
[ "$E2E_STATUS" = 0 ] || fail "a lost connection gave status $E2E_STATUS: $(cat "$E2E_WORK/root.out")"
[ "$E2E_MS" -lt 1000 ] || fail "ending after a lost connection took $E2E_MS ms"
echo "ok"
