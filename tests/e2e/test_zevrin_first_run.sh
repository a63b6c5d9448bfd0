#!/usr/bin/env bash
# The program's first and later runs on a 1024 x 768 screen: the first run
# asks for the language and shows nothing else; Enter takes the first
# language; the flight then covers the whole screen and moves; a click
# quits at once with status 0 and the settings hold the language; the next
# run asks nothing; without the settings file the question comes back,
# and a SIGTERM while it is up ends the program cleanly with the choice
# saved.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/zevrin_lib.sh"

zevrin_env
prog=$(program_copy) || exit 1
known_texture "$prog"
start_xvfb 1024x768

# First run: the dialog and nothing else.
zevrin_start "$prog"
dialog=$(wait_for_dialog "$ZEVRIN_PID") || exit 1
read -r x y w h < <(window_geometry "$dialog")
[ "$w" = 201 ] && [ "$h" = 129 ] || fail "the dialog is ${w}x${h}, expected 201x129"
sleep 0.3
expect_only_window "$ZEVRIN_PID" "$dialog"
screenshot_root "$E2E_WORK/dialog.png"
# The rest of the screen is still the black screen behind.
expect_pixel "$E2E_WORK/dialog.png" 5 5 0 0 0
expect_pixel "$E2E_WORK/dialog.png" 1018 762 0 0 0
[ "$(stored_language)" = "<no settings file>" ] || fail "settings written before the choice: $(stored_language)"

# Enter chooses the preselected first language.
xdotool key Return
wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1024 768) || exit 1
sleep 0.3
expect_only_window "$ZEVRIN_PID" "$wid"
wait_for_covered dark_pixels || exit 1
changes_between_frames "$wid" || fail "the texture does not move"

click_quits "$ZEVRIN_PID" || exit 1
language=$(stored_language)
[ "$language" = English ] || fail "stored language is '$language', expected English"

# The second run asks nothing.
zevrin_start "$prog"
pid=$ZEVRIN_PID
wid=$(wait_for_fullscreen "$pid" 1024 768) || exit 1
expect_only_window "$pid" "$wid"
grep -q . "$ZEVRIN_OUTPUT" && fail "the program wrote: $(cat "$ZEVRIN_OUTPUT")"
click_quits "$pid" || exit 1
[ "$(stored_language)" = English ] || fail "the second run lost the language: $(stored_language)"

# Without the settings file the question comes back; a SIGTERM while it is
# up ends the program, with the selected language saved and no flight.
rm -f "$ZEVRIN_SETTINGS"
zevrin_start "$prog"
pid=$ZEVRIN_PID
dialog=$(wait_for_dialog "$pid") || exit 1
xdotool key Down
sleep 0.3
kill -TERM "$pid"
start=$(now_ms)
while alive "$pid"; do
    for w in $(visible_windows "$pid"); do
        covers_screen 1024 768 "$w" && fail "the flight started after SIGTERM in the dialog"
    done
    [ $(($(now_ms) - start)) -lt 10000 ] || fail "still running 10 s after SIGTERM in the dialog"
    sleep 0.02
done
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "SIGTERM in the dialog ended the program with status $status"
language=$(stored_language)
[ "$language" = Deutsch ] || fail "after SIGTERM in the dialog the language is '$language', expected Deutsch"
echo "ok"
