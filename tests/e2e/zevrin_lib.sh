#!/usr/bin/env bash
# Helpers of the end-to-end tests of the real program, bin/Zevrin. Source
# it after lib.sh:
#
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/zevrin_lib.sh"
#   zevrin_env                    # own settings and runtime directories
#   prog=$(program_copy)          # a program directory of the test's own
#   start_xvfb 1024x768
#   zevrin_start "$prog"          # pid in ZEVRIN_PID
#   wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1024 768)
#
# Every test uses its own XDG_CONFIG_HOME (where "Zevrin_settings" is kept)
# and XDG_RUNTIME_DIR (where the single-launch lock is), so that tests never
# see each other's settings or running programs.

ZEVRIN_SETTINGS=

# zevrin_env: fresh settings and runtime directories under the test's work
# directory.
zevrin_env() {
    export XDG_CONFIG_HOME="$E2E_WORK/config"
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    ZEVRIN_SETTINGS="$XDG_CONFIG_HOME/Zevrin_settings"
}

# program_copy [NAME]: copies the built program directory (the executable,
# its texture and data/) to a folder of the test's own and prints its path.
# The program finds its files beside its executable, so a copy can have
# its files changed without touching the build.
program_copy() {
    local name=${1:-program}
    local dir="$E2E_WORK/$name"
    [ -x "$E2E_BUILD/bin/Zevrin" ] || fail "no $E2E_BUILD/bin/Zevrin"
    mkdir -p "$dir"
    cp "$E2E_BUILD/bin/Zevrin" "$dir/Zevrin" || fail "cannot copy the program"
    [ -d "$E2E_BUILD/bin/data" ] && cp -r "$E2E_BUILD/bin/data" "$dir/data"
    [ -f "$E2E_BUILD/bin/texture" ] && cp "$E2E_BUILD/bin/texture" "$dir/texture"
    echo "$dir"
}

# known_texture DIR: replaces the texture with a light tileable pattern of
# known colours (no dark pixels), so that covering the screen can be told
# from the black screen behind.
known_texture() {
    /usr/bin/convert -size 64x64 gradient:'#a0c0ff'-'#ffe080' \
        \( -size 64x64 gradient:'#ffa0a0'-'#a0ffa0' -rotate 90 \) -compose blend \
        -define compose:args=50 -composite "PNG24:$1/texture" || fail "cannot make a texture"
}

# zevrin_start DIR [OUTPUT]: starts DIR/Zevrin in the background; its pid in
# ZEVRIN_PID.
zevrin_start() {
    local output=${2:-$E2E_WORK/zevrin-$RANDOM.out}
    run_bg "$output" "$1/Zevrin"
    ZEVRIN_PID=$E2E_LAST_PID
    ZEVRIN_OUTPUT=$output
}

# visible_windows PID: the ids of the program's visible windows.
visible_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null
}

# window_geometry WID: prints "X Y WIDTH HEIGHT".
window_geometry() {
    xdotool getwindowgeometry "$1" 2>/dev/null | awk '
        /Position/ { split($2, p, ","); x = p[1]; y = p[2] }
        /Geometry/ { split($2, s, "x"); print x, y, s[1], s[2] }'
}

# wait_for_program_window PID SECONDS WHAT TEST [ARGS...]: the id of the
# first visible window of the program for which `TEST WID ARGS...` holds;
# WHAT names it in the failure.
wait_for_program_window() {
    local pid=$1 seconds=$2 what=$3
    shift 3
    local end=$((SECONDS + seconds))
    local wid
    while [ "$SECONDS" -lt "$end" ]; do
        alive "$pid" || fail "the program ended before its $what showed: $(cat "$ZEVRIN_OUTPUT" 2>/dev/null)"
        for wid in $(visible_windows "$pid"); do
            if "$@" "$wid"; then
                echo "$wid"
                return 0
            fi
        done
        sleep 0.05
    done
    fail "no $what of $pid within $seconds s"
}

covers_screen() {
    [ "$(window_geometry "$3")" = "0 0 $1 $2" ]
}

is_language_dialog() {
    [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "Language" ]
}

# wait_for_fullscreen PID WIDTH HEIGHT [SECONDS]: the id of the program's
# visible window that covers the screen from (0, 0).
wait_for_fullscreen() {
    wait_for_program_window "$1" "${4:-20}" "${2}x${3} window" covers_screen "$2" "$3"
}

# wait_for_dialog PID [SECONDS]: the id of the visible "Language" window of
# the program.
wait_for_dialog() {
    wait_for_program_window "$1" "${2:-20}" "Language dialog" is_language_dialog
}

# expect_only_window PID WID: the program shows that one window and no
# other.
expect_only_window() {
    local shown
    shown=$(visible_windows "$1" | tr '\n' ' ')
    [ "$shown" = "$2 " ] || fail "the program shows windows [$shown], expected only $2"
}

# alive PID: whether the program still runs (an ended child that has not
# been waited for yet is a zombie and counts as ended).
alive() {
    kill -0 "$1" 2>/dev/null && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

# click_quits PID: a click on the screen ends the program with status 0
# within a second.
click_quits() {
    local pid=$1
    xdotool mousemove 400 300 click 1
    local start
    start=$(now_ms)
    while alive "$pid"; do
        if [ $(($(now_ms) - start)) -ge 5000 ]; then
            # Tell a lost click from a quit that hangs.
            local windows
            windows=$(visible_windows "$pid" | tr '\n' ' ')
            xdotool mousemove 420 320 click 1
            sleep 1
            alive "$pid" && fail "still running 5 s after the click and 1 s after a second one (windows: $windows)"
            fail "the first click was lost: a second one quit (windows then: $windows)"
        fi
        sleep 0.02
    done
    local took=$(($(now_ms) - start))
    wait "$pid"
    local status=$?
    [ "$status" = 0 ] || fail "ended with status $status after the click: $(cat "$ZEVRIN_OUTPUT")"
    [ "$took" -le 1000 ] || fail "took $took ms to quit after the click"
    echo "quit $took ms after the click"
}

# terminate_quits PID: SIGTERM ends the program with status 0.
terminate_quits() {
    local pid=$1
    kill -TERM "$pid"
    wait_for_exit "$pid" 10
    [ "$E2E_STATUS" = 0 ] || fail "ended with status $E2E_STATUS after SIGTERM"
}

# stored_language: the "language" setting of the settings file, read by
# bin/zevrin_settings_reader with the platform's own message reader.
stored_language() {
    [ -f "$ZEVRIN_SETTINGS" ] || { echo "<no settings file>"; return; }
    local reader="$E2E_BUILD/bin/zevrin_settings_reader"
    [ -x "$reader" ] || fail "no $reader"
    "$reader" "$ZEVRIN_SETTINGS" language
    case $? in
    0) ;;
    1) echo "<no language>" ;;
    *) echo "<not a settings file>" ;;
    esac
}

# changes_between_frames WID: whether two screenshots of the window taken
# half a second apart differ (the texture moves).
changes_between_frames() {
    screenshot "$1" "$E2E_WORK/frame1.png"
    sleep 0.5
    screenshot "$1" "$E2E_WORK/frame2.png"
    local differing
    differing=$(/usr/bin/compare -metric AE "$E2E_WORK/frame1.png" "$E2E_WORK/frame2.png" null: 2>&1)
    differing=${differing%% *}
    [ "${differing%.*}" -gt 0 ] 2>/dev/null
}

# dark_pixels FILE: how many pixels of the image are near black.
dark_pixels() {
    /usr/bin/convert "$1" -colorspace gray -threshold 8% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}

# wait_for_covered MEASURE [SECONDS]: takes shots of the whole screen into
# $E2E_WORK/flight.png until `MEASURE FILE` prints 0, that is no pixel of
# the black screen behind shows any more: the first frame may take a
# moment (a sanitizer build, a loaded machine).
wait_for_covered() {
    local measure=$1
    local end=$((SECONDS + ${2:-20}))
    local uncovered
    while :; do
        screenshot_root "$E2E_WORK/flight.png"
        uncovered=$("$measure" "$E2E_WORK/flight.png")
        [ "$uncovered" -eq 0 ] && return 0
        [ "$SECONDS" -lt "$end" ] || fail "$uncovered pixels of the screen are not covered by the texture"
        sleep 0.2
    done
}

# black_pixels FILE: how many pixels of the image are exactly black.
black_pixels() {
    local size
    size=$(/usr/bin/identify -format '%w %h' "$1")
    count_pixels "$1" 0 0 ${size% *} ${size#* } 0 0 0 0
}
