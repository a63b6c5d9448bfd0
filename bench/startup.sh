#!/usr/bin/env bash
# Start-up, memory and processor figures of the program and of its
# screensaver module, measured from outside under Xvfb; not part of the
# test command.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a release build configured with -DZEVRIN_BENCH=ON (it needs
# bin/Zevrin and bench/bench_startup). Prints, for RUNS launches (10 by
# default) on a 1024 x 768 screen with the language already chosen, the
# median time from launch to the first frame on screen for Zevrin and for
# the anchor (a minimal SDL2 program showing one full-screen frame),
# alternating the two in the same run, and their ratio (goal: at most
# 1.25), and for the record the same anchor with one idle thread more;
# then the peak resident memory of a run on a 1920 x 1080 screen;
# then, on that screen, the processor use over 10 s of flight at 15 frames
# a second of zevrin-saver (drawing into the root window) against the
# program's own, median of three runs each, with their ratio (goal: at most
# 1.1) and their peak memory.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-10}
tool="$build/bench/bench_startup"
[ -x "$tool" ] || { echo "no $tool (configure with -DZEVRIN_BENCH=ON)" >&2; exit 1; }
[ -x "$build/bin/Zevrin" ] || { echo "no $build/bin/Zevrin" >&2; exit 1; }

work=$(mktemp -d /tmp/zevrin-startup.XXXXXX)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A program directory of its own, with the build's texture or, without
# one, a stand-in of the same kind (a tileable 256 x 256 picture).
prog="$work/program"
mkdir -p "$prog"
cp "$build/bin/Zevrin" "$prog/"
[ -x "$build/bin/zevrin-saver" ] && cp "$build/bin/zevrin-saver" "$prog/"
[ -d "$build/bin/data" ] && cp -r "$build/bin/data" "$prog/"
if [ -f "$build/bin/texture" ]; then
    cp "$build/bin/texture" "$prog/texture"
else
    echo "note: the build has no texture; a 256 x 256 stand-in is used"
    /usr/bin/convert -size 256x256 -seed 7 plasma:fractal -blur 0x2 "PNG24:$prog/texture"
fi
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

# start_xvfb WIDTHxHEIGHT: a fresh server; it picks a free display number
# itself and writes it once it accepts clients.
start_xvfb() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
    xvfb=$!
    local number=
    read -r -t 30 number <"$work/displayfd"
    [ -n "$number" ] || { echo "cannot start Xvfb" >&2; exit 1; }
    export DISPLAY=":$number"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

start_xvfb 1024x768
# Choose the language once, so that every measured run goes straight to
# the flight.
"$prog/Zevrin" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name '^Language$' >/dev/null 2>&1 && break
    sleep 0.05
done
xdotool key Return
sleep 1
kill -TERM "$pid"
wait "$pid"
[ -f "$XDG_CONFIG_HOME/Zevrin_settings" ] || { echo "the language was not stored" >&2; exit 1; }

: >"$work/zevrin.ms"
: >"$work/anchor.ms"
: >"$work/threaded.ms"
for run in $(seq 1 "$runs"); do
    read -r ms _ < <("$tool" --measure "$prog/Zevrin") || { echo "Zevrin run $run: no frame" >&2; exit 1; }
    echo "$ms" >>"$work/zevrin.ms"
    read -r ms _ < <("$tool" --measure "$tool" --anchor) || { echo "anchor run $run: no frame" >&2; exit 1; }
    echo "$ms" >>"$work/anchor.ms"
    read -r ms _ < <("$tool" --measure "$tool" --anchor-threaded) || { echo "threaded anchor run $run: no frame" >&2; exit 1; }
    echo "$ms" >>"$work/threaded.ms"
done
zevrin=$(median <"$work/zevrin.ms")
anchor=$(median <"$work/anchor.ms")
threaded=$(median <"$work/threaded.ms")
echo "launch to first frame, 1024x768, median of $runs (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  Zevrin  $zevrin ms   (runs: $(tr '\n' ' ' <"$work/zevrin.ms"))"
echo "  anchor  $anchor ms   (runs: $(tr '\n' ' ' <"$work/anchor.ms"))"
awk -v z="$zevrin" -v a="$anchor" 'BEGIN { printf "  ratio   %.2f (goal: at most 1.25)\n", z / a }'
# For the record, not the goal: the anchor with one idle thread more, as
# every program with a thread of its own pays it in SDL's start.
echo "  anchor with a second thread  $threaded ms   (runs: $(tr '\n' ' ' <"$work/threaded.ms"))"
awk -v z="$zevrin" -v a="$threaded" 'BEGIN { printf "  ratio to it   %.2f\n", z / a }'

start_xvfb 1920x1080
read -r _ zevrinKiB < <("$tool" --measure "$prog/Zevrin")
read -r _ anchorKiB < <("$tool" --measure "$tool" --anchor)
echo "peak resident memory, 1920x1080 (VmHWM one second after the first frame):"
echo "  Zevrin  $((zevrinKiB / 1024)) MiB ($zevrinKiB KiB)"
echo "  anchor  $((anchorKiB / 1024)) MiB ($anchorKiB KiB)"

[ -x "$prog/zevrin-saver" ] || { echo "no zevrin-saver in $build/bin: no processor figures"; exit 0; }

# cpu_run PROGRAM [ARGS...]: prints the processor time the program takes
# over 10 s, after 2 s to start and show its first frames, in percent of
# one core, and its peak resident memory in KiB.
cpu_run() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 2
    local before after hwm
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep 10
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid"
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v h="$hwm" 'BEGIN { printf "%.1f %d\n", 100 * t / hz / 10, h }'
}

: >"$work/flight.cpu"
: >"$work/saver.cpu"
for run in 1 2 3; do
    cpu_run "$prog/Zevrin" >>"$work/flight.cpu"
    cpu_run "$prog/zevrin-saver" --root >>"$work/saver.cpu"
done
flight=$(cut -d' ' -f1 "$work/flight.cpu" | median)
saver=$(cut -d' ' -f1 "$work/saver.cpu" | median)
echo "processor use, 1920x1080, 15 frames a second, 10 s, median of 3 (percent of one core):"
echo "  Zevrin        $flight %   (runs: $(cut -d' ' -f1 "$work/flight.cpu" | tr '\n' ' '))"
echo "  zevrin-saver  $saver %   (runs: $(cut -d' ' -f1 "$work/saver.cpu" | tr '\n' ' '))"
awk -v s="$saver" -v f="$flight" 'BEGIN { printf "  ratio         %.2f (goal: at most 1.1)\n", s / f }'
echo "peak resident memory of those runs, largest:"
echo "  Zevrin        $(($(cut -d' ' -f2 "$work/flight.cpu" | sort -n | tail -1) / 1024)) MiB"
echo "  zevrin-saver  $(($(cut -d' ' -f2 "$work/saver.cpu" | sort -n | tail -1) / 1024)) MiB"
