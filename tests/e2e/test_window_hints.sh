#!/usr/bin/env bash
# Window-manager hints that SDL cannot set itself reach the X server, and a
# close from the window manager becomes a quit request.
source "$(dirname "$0")/lib.sh"

demo="$E2E_BUILD/bin/window_demo"
[ -x "$demo" ] || fail "no $demo"
start_xvfb 640x480

# The full-screen window's kind: bordered, not movable, not resizable, kept
# below, never focused, on every workspace.
run_bg "$E2E_WORK/below.out" "$demo" --type bordered --flags 0x2083 --workspaces all --title ZevrinBelow \
    --frame 0,0,639,479
below=$E2E_LAST_PID
wid=$(wait_for_window ZevrinBelow)
wait_for_line "$E2E_WORK/below.out" shown
window_property "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_BELOW || fail "not kept below: $(window_property "$wid" _NET_WM_STATE)"
window_property "$wid" WM_HINTS | grep -q "Client accepts input or input focus: False" || fail "takes the focus: $(window_property "$wid" WM_HINTS)"
window_property "$wid" _NET_WM_DESKTOP | grep -q "= 4294967295" || fail "not on every workspace: $(window_property "$wid" _NET_WM_DESKTOP)"
# flags (functions | decorations), functions: all but resize, move and
# maximize, no decorations.
window_property "$wid" _MOTIF_WM_HINTS | grep -q "= 0x3, 0x17, 0x0" || fail "wrong functions: $(window_property "$wid" _MOTIF_WM_HINTS)"

# A floating window stays above, a normal one has none of these hints.
run_bg "$E2E_WORK/float.out" "$demo" --feel 6 --flags 0x2000 --title ZevrinFloat --frame 10,10,109,109
wid2=$(wait_for_window ZevrinFloat)
window_property "$wid2" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "floating window not above: $(window_property "$wid2" _NET_WM_STATE)"
window_property "$wid2" _NET_WM_STATE | grep -q _NET_WM_STATE_BELOW && fail "floating window kept below"
window_property "$wid2" _NET_WM_DESKTOP | grep -q "not found" || fail "workspace set without asking"

# The window manager's close ends the program cleanly.
wm_close "$wid"
wait_for_exit "$below" 20
[ "$E2E_STATUS" = 0 ] || fail "closed demo ended with $E2E_STATUS: $(cat "$E2E_WORK/below.out")"
wm_close "$wid2"
wait_for_exit "$E2E_LAST_PID" 20
[ "$E2E_STATUS" = 0 ] || fail "closed floating demo ended with $E2E_STATUS: $(cat "$E2E_WORK/float.out")"
echo "ok"
