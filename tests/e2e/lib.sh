#!/usr/bin/env bash
# Shared helpers of the end-to-end tests. Source it from a test script:
#
#   source "$(dirname "$0")/lib.sh"
#   start_xvfb 1024x768
#   wid=$(wait_for_window "Title")
#   screenshot "$wid" shot.png
#   pixel shot.png 10 20          # prints "R G B"
#
# Everything started here (Xvfb, programs run with run_bg) is stopped when
# the script exits. ImageMagick is always called by its full path: these
# machines may shadow `convert` with a stand-in earlier on the PATH.

set -uo pipefail

E2E_BUILD=${ZEVRIN_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}
E2E_WORK=$(mktemp -d /tmp/zevrin-e2e.XXXXXX)
# Sanitizer builds: leaks of system libraries the programs cannot free.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
E2E_PIDS=()
E2E_XVFB_PID=

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start_xvfb WIDTHxHEIGHT [XVFB OPTION...]: a fresh X server with DISPLAY
# pointing at it and SDL on its X11 driver. The server picks a free display
# number itself and writes it to a descriptor once it accepts clients
# (-displayfd), so servers started at the same time never race for one.
start_xvfb() {
    local size=${1:-1024x768}
    [ $# -gt 0 ] && shift
    local fifo="$E2E_WORK/displayfd"
    rm -f "$fifo"
    mkfifo "$fifo" || fail "cannot make $fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>"$fifo" >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local number=
    # The read ends with the number, or at the server's end without one.
    read -r -t 30 number <"$fifo"
    if [ -z "$number" ]; then
        fail "could not start Xvfb: $(cat "$E2E_WORK/xvfb.log")"
    fi
    export DISPLAY=":$number"
    export SDL_VIDEODRIVER=x11
    unset WAYLAND_DISPLAY
}

# run_bg OUTPUT COMMAND...: runs a program in the background with its
# standard output and error in OUTPUT; its pid is in E2E_LAST_PID.
run_bg() {
    local output=$1
    shift
    "$@" >"$output" 2>&1 &
    E2E_LAST_PID=$!
    E2E_PIDS+=("$E2E_LAST_PID")
}

# wait_for_window NAME [SECONDS]: the id of the first visible window whose
# title is NAME.
wait_for_window() {
    local name=$1
    local seconds=${2:-20}
    local end=$((SECONDS + seconds))
    local wid
    while [ "$SECONDS" -lt "$end" ]; do
        wid=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1)
        if [ -n "$wid" ]; then
            echo "$wid"
            return 0
        fi
        sleep 0.1
    done
    fail "no window named $name within $seconds s"
}

# wait_for_line FILE TEXT [SECONDS]: waits until FILE holds a line TEXT.
wait_for_line() {
    local file=$1
    local text=$2
    local seconds=${3:-20}
    local end=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$end" ]; do
        grep -qx -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no line '$text' in $file within $seconds s"
}

# now_ms: a clock in milliseconds.
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# wait_for_exit PID [SECONDS]: waits for a program started with run_bg and
# sets E2E_STATUS to its exit status and E2E_MS to the milliseconds it took
# to end from the call; a program still running at the deadline is stopped
# and gets 124.
wait_for_exit() {
    local pid=$1
    local seconds=${2:-20}
    local start
    start=$(now_ms)
    local end=$((start + seconds * 1000))
    # An ended child stays a zombie until it is waited for.
    while kill -0 "$pid" 2>/dev/null && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ]; do
        if [ "$(now_ms)" -ge "$end" ]; then
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
            E2E_STATUS=124
            E2E_MS=$((seconds * 1000))
            return 0
        fi
        sleep 0.01
    done
    E2E_MS=$(($(now_ms) - start))
    wait "$pid"
    E2E_STATUS=$?
}

# screenshot WID FILE: what the window shows, as a PNG.
screenshot() {
    /usr/bin/import -window "$1" "$2" || fail "import could not capture window $1"
}

# screenshot_root FILE: the whole screen.
screenshot_root() {
    /usr/bin/import -window root "$1" || fail "import could not capture the screen"
}

# pixel FILE X Y: prints "R G B" (0-255) of one pixel.
pixel() {
    /usr/bin/convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:
}

# expect_pixel FILE X Y R G B [TOLERANCE]
expect_pixel() {
    local got
    got=$(pixel "$1" "$2" "$3")
    local tolerance=${7:-0}
    read -r r g b <<<"$got"
    local d
    for d in $((r - $4)) $((g - $5)) $((b - $6)); do
        [ "${d#-}" -le "$tolerance" ] || fail "pixel ($2, $3) of $1 is $got, expected $4 $5 $6"
    done
}

# count_pixels FILE X Y W H R G B TOLERANCE: how many pixels of the area are
# within TOLERANCE of the colour in every channel.
count_pixels() {
    python3 - "$@" <<'PY'
import subprocess, sys
path, x, y, w, h, r, g, b, tol = sys.argv[1:]
x, y, w, h, r, g, b, tol = map(int, (x, y, w, h, r, g, b, tol))
data = subprocess.run(["/usr/bin/convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                      check=True, capture_output=True).stdout
count = 0
for i in range(0, len(data) - 2, 3):
    if abs(data[i] - r) <= tol and abs(data[i + 1] - g) <= tol and abs(data[i + 2] - b) <= tol:
        count += 1
print(count)
PY
}

# window_property WID NAME: xprop's line for one property.
# focus WID: gives the window the keyboard focus, as a window manager
# would when a window closes or is clicked (there is none on this server).
focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# keys WID KEYS...: the focus to the window, then the keys, E2E_KEY_DELAY
# milliseconds apart (30 unless the test sets it).
keys() {
    local target=$1
    shift
    focus "$target"
    xdotool key --delay "${E2E_KEY_DELAY:-30}" "$@"
}

window_property() {
    xprop -id "$1" "$2"
}

# wm_close WID: what a window manager's close button does: a
# WM_DELETE_WINDOW client message to the window.
wm_close() {
    python3 - "$1" <<'PY'
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = int(sys.argv[1])
event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.client.data[1] = 0  # CurrentTime
x11.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}
