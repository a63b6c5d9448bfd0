#!/usr/bin/env bash
# The program runs once per user: a second launch while one runs ends at
# once with status 0 and shows no window; once the first has ended (even
# killed), the next launch runs.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/zevrin_lib.sh"

zevrin_env
prog=$(program_copy) || exit 1
start_xvfb 1024x768

zevrin_start "$prog"
first=$ZEVRIN_PID
dialog=$(wait_for_dialog "$first") || exit 1
xdotool key Return
wid=$(wait_for_fullscreen "$first" 1024 768) || exit 1

# The second launch, from another copy of the program directory: the rule
# follows the signature, not the file.
other=$(program_copy other) || exit 1
for launch in "$prog" "$other"; do
    start=$(now_ms)
    run_bg "$E2E_WORK/second.out" "$launch/Zevrin"
    second=$E2E_LAST_PID
    wait_for_exit "$second" 10
    took=$(($(now_ms) - start))
    [ "$E2E_STATUS" = 0 ] || fail "the second launch ended with $E2E_STATUS"
    [ "$took" -le 2000 ] || fail "the second launch took $took ms to leave"
    # It leaves before anything starts (the display among them): nothing
    # to say.
    [ -s "$E2E_WORK/second.out" ] && fail "the second launch wrote: $(cat "$E2E_WORK/second.out")"
    echo "second launch of $launch left after $took ms"
    expect_only_window "$first" "$wid"
done
[ "$(xdotool search --onlyvisible --name '^Language$' 2>/dev/null | wc -l)" = 0 ] || fail "a second dialog showed"

# Killed, the first leaves no lock behind (nor settings: it asks again).
kill -KILL "$first"
wait_for_exit "$first" 10
zevrin_start "$prog"
wait_for_dialog "$ZEVRIN_PID" >/dev/null || exit 1
xdotool key Return
wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1024 768) || exit 1
click_quits "$ZEVRIN_PID" || exit 1
echo "ok"
