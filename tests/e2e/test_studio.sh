#!/usr/bin/env bash
# Zevrin Studio on a real X server, driven by xdotool as a user would: the
# first run's language question; values typed into fields, one refused and
# corrected, and a choice from a pop-up menu; the preview changing with them; the image saved as PNG through
# the menu and the save panel; the recipe saved, the program quit without a
# question, started again and the recipe reopened (the same texture, pixel
# for pixel); then quitting with unsaved changes: cancelled, discarded, and
# saved. With ZEVRIN_SCREENSHOT_DIR set, the window's pictures for the
# README are written there (docs/studio.png, docs/studio-tiled.png).
source "$(dirname "$0")/lib.sh"

[ -x "$E2E_BUILD/bin/ZevrinStudio" ] || fail "no $E2E_BUILD/bin/ZevrinStudio"
export HOME="$E2E_WORK/home"
export XDG_CONFIG_HOME="$E2E_WORK/config"
export XDG_DATA_HOME="$E2E_WORK/data"
export ZEVRIN_STUDIO_TRACE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
# A program directory of the test's own: the executable and its data.
program="$E2E_WORK/program"
mkdir -p "$program"
cp "$E2E_BUILD/bin/ZevrinStudio" "$program/" || fail "cannot copy the program"
cp -r "$E2E_BUILD/bin/data" "$program/data" || fail "cannot copy the program's data"
start_xvfb 1280x1024

# The window's layout: the fields' column, one row every 28 pixels below
# the menu bar, and the preview to the right of it down to the status bar.
FIELD_X=150
row_y() { echo $((42 + 28 * $1)); }
ROW_WIDTH=0
ROW_HEIGHT=1
ROW_SEED=2
ROW_PATTERN=5
PREVIEW_LEFT=324
OUTPUT=

# start [ARGS...]: runs the program in the home folder; its pid in PID,
# its output in OUTPUT.
start() {
    OUTPUT="$E2E_WORK/studio-$RANDOM.out"
    (cd "$HOME" && exec "$program/ZevrinStudio" "$@") >"$OUTPUT" 2>&1 &
    PID=$!
    E2E_PIDS+=("$PID")
}

# shown_count W H: how often the preview has shown a W x H texture.
shown_count() {
    grep -cx "studio: shown $1 x $2" "$OUTPUT" 2>/dev/null
}

# wait_shown W H COUNT: waits until the preview has shown a W x H texture
# COUNT times.
wait_shown() {
    local end=$((SECONDS + 30))
    while [ "$(shown_count "$1" "$2")" -lt "$3" ]; do
        [ "$SECONDS" -lt "$end" ] || fail "the preview did not show $1 x $2 ($3 times): $(cat "$OUTPUT")"
        kill -0 "$PID" 2>/dev/null || fail "the program ended: $(cat "$OUTPUT")"
        sleep 0.05
    done
}

# preview_sum WID: a checksum of the preview's pixels as the screen shows
# them (the pointer is parked outside the window, so no tooltip covers it).
preview_sum() {
    screenshot "$1" "$E2E_WORK/window.png"
    read -r _ _ width height < <(window_geometry "$1")
    /usr/bin/convert "$E2E_WORK/window.png" -crop "$((width - PREVIEW_LEFT))x$((height - 60))+$PREVIEW_LEFT+30" \
        -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

window_geometry() {
    xdotool getwindowgeometry "$1" 2>/dev/null | awk '
        /Position/ { split($2, p, ","); x = p[1]; y = p[2] }
        /Geometry/ { split($2, s, "x"); print x, y, s[1], s[2] }'
}

# wait_preview_differs WID SUM: waits until the preview no longer shows SUM.
wait_preview_differs() {
    local end=$((SECONDS + 20))
    while [ "$(preview_sum "$1")" = "$2" ]; do
        [ "$SECONDS" -lt "$end" ] || fail "the preview did not change"
        sleep 0.1
    done
}

# This session types its keys 60 ms apart.
E2E_KEY_DELAY=60

# type_into WID ROW TEXT: clicks the field of that row, selects its text and
# types over it, then confirms with Enter.
type_into() {
    focus "$1"
    xdotool mousemove --window "$1" "$FIELD_X" "$(row_y "$2")" click 1
    xdotool key --delay 20 ctrl+a
    xdotool type --delay 40 "$3"
    xdotool key --delay 20 Return
    park
}

park() {
    xdotool mousemove 1270 1010
}

# menu WID KEYS...: opens the window's File menu with F10 and presses the
# keys.
menu() {
    local target=$1
    shift
    keys "$target" F10 "$@"
}

# panel TITLE NAME: in the file panel titled TITLE, types NAME and Enter.
panel() {
    local window
    window=$(wait_for_window "$1") || exit 1
    focus "$window"
    xdotool type --delay 40 "$2"
    xdotool key --delay 40 Return
}

mime_type() {
    python3 -c 'import os, sys; print(os.getxattr(sys.argv[1], "user.mime_type").decode())' "$1" 2>/dev/null
}

# wait_ended: waits for the program and checks that it ended well.
wait_ended() {
    wait_for_exit "$PID" 20
    [ "$E2E_STATUS" -eq 0 ] || fail "the program ended with $E2E_STATUS: $(cat "$OUTPUT")"
}

# Alert buttons, right to left from the alert's bottom right corner: Save,
# Discard, Cancel, each 75 wide with 8 between and a margin of 12.
click_alert_button() {
    local alert=$1 index_from_right=$2
    read -r _ _ width height < <(window_geometry "$alert")
    xdotool mousemove --window "$alert" $((width - 12 - 37 - index_from_right * 83)) $((height - 12 - 10)) click 1
}

# --- First run: the language question, then the window.
park
start
language=$(wait_for_window Language) || exit 1
keys "$language" Return
wid=$(wait_for_window "Zevrin Studio") || exit 1
wait_shown 256 256 1
first=$(preview_sum "$wid")

# A new seed: the preview changes.
type_into "$wid" $ROW_SEED 7
wait_shown 256 256 2
wait_preview_differs "$wid" "$first"

# The pattern's pop-up menu (a window of its own, named after the field):
# Noise, its first item, instead of turbulence.
seeded=$(preview_sum "$wid")
focus "$wid"
xdotool mousemove --window "$wid" "$FIELD_X" "$(row_y $ROW_PATTERN)" click 1
end=$((SECONDS + 20))
until xwininfo -root -tree 2>/dev/null | grep -q '"pattern"'; do
    [ "$SECONDS" -lt "$end" ] || fail "the pattern's menu did not open"
    sleep 0.1
done
xdotool mousemove --window "$wid" 130 $(($(row_y $ROW_PATTERN) + 34)) click 1
park
wait_shown 256 256 3
wait_preview_differs "$wid" "$seeded"

# A width beyond the limit is refused, corrected to 1024 and selected, so
# that what is typed next replaces it.
type_into "$wid" $ROW_WIDTH 5000
wait_shown 1024 256 1
xdotool type --delay 40 176
xdotool key Return
wait_shown 176 256 1
grep -q "shown 5000" "$OUTPUT" && fail "the refused width was rendered"
type_into "$wid" $ROW_HEIGHT 176
wait_shown 176 176 1

# File > Save Image As > PNG (the first format), through the save panel.
menu "$wid" Down Down Down Down Down Right Return
panel Save texture.png
end=$((SECONDS + 20))
until [ -s "$HOME/texture.png" ] && [ "$(mime_type "$HOME/texture.png")" = image/png ]; do
    [ "$SECONDS" -lt "$end" ] || fail "no typed texture.png in $HOME: $(ls -la "$HOME")"
    sleep 0.1
done
size=$(/usr/bin/identify -format '%w %h' "$HOME/texture.png") || fail "texture.png does not read"
[ "$size" = "176 176" ] || fail "texture.png is $size, expected 176 176"

# File > Save Recipe As..., through the save panel: the title names it.
menu "$wid" Down Down Down Return
# The panel offers "Untitled.zrecipe" with "Untitled" selected: the name
# typed replaces it and keeps the extension.
panel Save dunes
wid=$(wait_for_window "Zevrin Studio — dunes.zrecipe") || { screenshot_root "${ZEVRIN_SCREENSHOT_DIR:-$E2E_WORK}/fail.png"; cat "$OUTPUT"; for w in $(xdotool search --name Zevrin); do xprop -id "$w" | grep NAME; done; exit 1; }
[ "$(mime_type "$HOME/dunes.zrecipe")" = application/x-zevrin-recipe ] || fail "the recipe is not typed: $(mime_type "$HOME/dunes.zrecipe")"
saved=$(preview_sum "$wid")

# The pictures for the README: the window, and the texture tiled 3 x 3.
if [ -n "${ZEVRIN_SCREENSHOT_DIR:-}" ]; then
    screenshot "$wid" "$ZEVRIN_SCREENSHOT_DIR/studio.png"
fi
keys "$wid" ctrl+t
wait_preview_differs "$wid" "$saved"
[ -n "${ZEVRIN_SCREENSHOT_DIR:-}" ] && screenshot "$wid" "$ZEVRIN_SCREENSHOT_DIR/studio-tiled.png"
keys "$wid" ctrl+l
end=$((SECONDS + 20))
until [ "$(preview_sum "$wid")" = "$saved" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "the tile alone did not come back"
    sleep 0.1
done

# Made larger, the window keeps its fields and gives the preview the room;
# the frame is remembered for the next run.
xdotool windowsize "$wid" 1000 700
end=$((SECONDS + 20))
until [ "$(window_geometry "$wid" | cut -d' ' -f3-)" = "1000 700" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "the window did not take the size 1000 x 700: $(window_geometry "$wid")"
    sleep 0.1
done
wait_preview_differs "$wid" "$saved"

# Nothing unsaved: Ctrl+Q quits without a question.
keys "$wid" ctrl+q
wait_ended

# --- Second run: no language question, the frame of the last one; the
# recipe reopens as it was.
start
wid=$(wait_for_window "Zevrin Studio") || exit 1
[ "$(window_geometry "$wid" | cut -d' ' -f3-)" = "1000 700" ] || fail "the frame was not remembered: $(window_geometry "$wid")"
wait_shown 256 256 1
keys "$wid" ctrl+o
panel Open dunes
wid=$(wait_for_window "Zevrin Studio — dunes.zrecipe") || { screenshot_root "${ZEVRIN_SCREENSHOT_DIR:-$E2E_WORK}/fail.png"; cat "$OUTPUT"; for w in $(xdotool search --name Zevrin); do xprop -id "$w" | grep NAME; done; exit 1; }
wait_shown 176 176 1
# At the first run's size the preview is where it was then.
xdotool windowsize "$wid" 900 600
end=$((SECONDS + 20))
until [ "$(preview_sum "$wid")" = "$saved" ]; do
    [ "$SECONDS" -lt "$end" ] || fail "the reopened recipe does not give the same texture"
    sleep 0.1
done

# An unsaved change: the question comes; Escape cancels it and the program
# goes on.
recipe_sum=$(md5sum <"$HOME/dunes.zrecipe")
type_into "$wid" $ROW_SEED 8
wait_shown 176 176 2
keys "$wid" ctrl+q
alert=$(wait_for_window "Zevrin Studio") || exit 1
keys "$alert" Escape
end=$((SECONDS + 20))
while xdotool search --onlyvisible --name "^Zevrin Studio\$" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || fail "the question stayed after Escape"
    sleep 0.1
done
kill -0 "$PID" 2>/dev/null || fail "Cancel ended the program"

# Closed by the window manager, answered with Discard: the program ends
# and the file stays as it was.
wm_close "$wid"
alert=$(wait_for_window "Zevrin Studio") || exit 1
click_alert_button "$alert" 1
wait_ended
[ "$(md5sum <"$HOME/dunes.zrecipe")" = "$recipe_sum" ] || fail "Discard changed the recipe file"

# A command line it does not know is refused with the usage.
status=0
"$program/ZevrinStudio" --bogus >"$E2E_WORK/refused.out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown option gave status $status"
grep -q "^usage: ZevrinStudio" "$E2E_WORK/refused.out" || fail "no usage: $(cat "$E2E_WORK/refused.out")"

# --- Third run: the recipe named on the command line (as the desktop opens
# it, here by a name relative to the home folder); a change, Ctrl+Q, and
# Enter saves it before quitting.
start dunes.zrecipe
wid=$(wait_for_window "Zevrin Studio — dunes.zrecipe") || { screenshot_root "${ZEVRIN_SCREENSHOT_DIR:-$E2E_WORK}/fail.png"; cat "$OUTPUT"; for w in $(xdotool search --name Zevrin); do xprop -id "$w" | grep NAME; done; exit 1; }
type_into "$wid" $ROW_SEED 9
wait_shown 176 176 2
keys "$wid" ctrl+q
alert=$(wait_for_window "Zevrin Studio") || exit 1
keys "$alert" Return
wait_ended
[ "$(md5sum <"$HOME/dunes.zrecipe")" != "$recipe_sum" ] || fail "Save did not write the recipe"

echo "studio: a whole session checked"
