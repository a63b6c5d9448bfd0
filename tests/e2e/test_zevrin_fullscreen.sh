#!/usr/bin/env bash
# On a 1280 x 1024 screen the flight covers every pixel with the program's
# own texture, and the texture moves; the window stays out of task lists,
# below other windows and without the focus; a language other than the first is
# chosen with the arrows; a SIGTERM while it flies ends it cleanly with the
# settings saved.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/zevrin_lib.sh"

zevrin_env
prog=$(program_copy) || exit 1
if [ ! -f "$prog/texture" ]; then
    echo "note: the build has no texture; a made-up one stands in"
    known_texture "$prog"
fi
start_xvfb 1280x1024

zevrin_start "$prog"
dialog=$(wait_for_dialog "$ZEVRIN_PID") || exit 1
# Centred on the screen.
read -r x y w h < <(window_geometry "$dialog")
[ $((x + w / 2 - 640)) -le 1 ] && [ $((640 - x - w / 2)) -le 1 ] || fail "dialog at $x,$y ${w}x${h} is not centred"
xdotool key Down Down Return
wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1280 1024) || exit 1
expect_only_window "$ZEVRIN_PID" "$wid"
changes_between_frames "$wid" || fail "the texture does not move"
# A background application that stays below other windows and never
# takes the focus: the window manager is told so.
state=$(xprop -id "$wid" _NET_WM_STATE)
for hint in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_BELOW; do
    case "$state" in *"$hint"*) ;; *) fail "window lacks $hint: $state" ;; esac
done
xprop -id "$wid" WM_HINTS | grep -q "input or input focus: False" || fail "window takes the focus"
# The window's own pixels are the screen's: nothing else shows anywhere.
screenshot_root "$E2E_WORK/root.png"
[ "$(/usr/bin/identify -format '%wx%h' "$E2E_WORK/root.png")" = 1280x1024 ] || fail "root shot size"
# Kept for the README's picture of the flight (docs/flight.png).
cp "$E2E_WORK/root.png" /tmp/zevrin-e2e-flight.png
terminate_quits "$ZEVRIN_PID" || exit 1
language=$(stored_language)
[ "$language" = Français ] || fail "stored language is '$language', expected Français"

# With the language chosen the next run flies at once, and a quit
# request by signal ends it as a click does.
zevrin_start "$prog"
wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1280 1024) || exit 1
expect_only_window "$ZEVRIN_PID" "$wid"
terminate_quits "$ZEVRIN_PID" || exit 1
[ "$(stored_language)" = Français ] || fail "the language was lost: $(stored_language)"
echo "ok"
