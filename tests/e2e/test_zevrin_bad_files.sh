#!/usr/bin/env bash
# A missing or damaged texture or strings file never stops the program: it
# still covers the screen and quits on a click with status 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/zevrin_lib.sh"

start_xvfb 1024x768

# Each case: a name, then what is done to the program directory, then
# whether the language dialog shows (and takes Enter).
run_case() {
    local name=$1 change=$2 asks=$3
    echo "case: $name"
    rm -rf "$E2E_WORK/config" "$E2E_WORK/runtime" "$E2E_WORK/program"
    zevrin_env
    local prog
    prog=$(program_copy) || exit 1
    [ -f "$prog/texture" ] || known_texture "$prog"
    (cd "$prog" && eval "$change") || fail "$name: cannot change the files"
    zevrin_start "$prog"
    if [ "$asks" = yes ]; then
        wait_for_dialog "$ZEVRIN_PID" >/dev/null || exit 1
        xdotool key Return
    fi
    local wid
    wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1024 768) || exit 1
    expect_only_window "$ZEVRIN_PID" "$wid"
    click_quits "$ZEVRIN_PID" || exit 1
}

run_case "no texture" "rm -f texture" yes
run_case "an empty texture" ": > texture" yes
run_case "a texture of random bytes" "head -c 4096 /dev/urandom > texture" yes
run_case "a truncated PNG texture" "head -c 200 texture > t && mv t texture" yes
run_case "a directory as the texture" "rm -f texture && mkdir texture" yes
run_case "no strings file" "rm -f data/strings" no
run_case "no data directory" "rm -rf data" no
run_case "a strings file of random bytes" "head -c 8192 /dev/urandom > data/strings" yes
run_case "a strings file without headers" "printf '1 \"one\"\n# nothing else\n' > data/strings" yes
run_case "a directory as the strings file" "rm -f data/strings && mkdir data/strings" yes
echo "ok"
