#!/usr/bin/env bash
# Helpers of the screensaver module's end-to-end tests, on top of lib.sh:
# the daemon's stand-in (zevrin_saver_host) as a coprocess, and waiting
# for frames.

SAVER="$E2E_BUILD/bin/zevrin-saver"
SAVER_HOST="$E2E_BUILD/bin/zevrin_saver_host"
[ -x "$SAVER" ] || fail "no $SAVER"
[ -x "$SAVER_HOST" ] || fail "no $SAVER_HOST"

# start_host: starts the stand-in and sets OVERRIDE, PARENT, CHILD and
# DIRECT to its windows' ids.
start_host() {
    coproc HOST { exec "$SAVER_HOST" 2>"$E2E_WORK/host.err"; }
    E2E_PIDS+=("$HOST_PID")
    local line
    read -r -t 20 line <&"${HOST[0]}" || fail "the host did not start: $(cat "$E2E_WORK/host.err")"
    read -r _ OVERRIDE _ PARENT _ CHILD _ DIRECT <<<"$line"
}

# host COMMAND...: sends one command to the stand-in and prints its answer.
host() {
    echo "$*" >&"${HOST[1]}"
    local answer
    read -r -t 20 answer <&"${HOST[0]}" || fail "no answer from the host to '$*'"
    echo "$answer"
}

# wait_drawn WID X Y W H R G B [SECONDS]: waits until no more than 1% of the
# area of the window still has the background colour R G B.
wait_drawn() {
    local wid=$1 x=$2 y=$3 w=$4 h=$5 r=$6 g=$7 b=$8 seconds=${9:-20}
    local end=$((SECONDS + seconds))
    local count=$((w * h))
    while [ "$SECONDS" -lt "$end" ]; do
        /usr/bin/import -window "$wid" "$E2E_WORK/drawn.png" 2>/dev/null \
            && count=$(count_pixels "$E2E_WORK/drawn.png" "$x" "$y" "$w" "$h" "$r" "$g" "$b" 0)
        [ "$count" -le $((w * h / 100)) ] && return 0
        sleep 0.1
    done
    fail "window $wid area ${w}x${h}+${x}+${y} not drawn within $seconds s ($count background pixels)"
}

# top_levels: the ids of the root window's children, one a line.
top_levels() {
    xwininfo -root -children | awk '/^ +0x/ { print $1 }' | sort
}
