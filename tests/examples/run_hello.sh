#!/usr/bin/env bash
# run_hello.sh PROGRAM WORK: runs a built examples/hello from the folder
# WORK, with settings and runtime folders of its own, on SDL's headless
# driver: it must draw its view within 60 s, end with status 0 on SIGTERM
# and have written its settings file.
set -euo pipefail
program=$1 run=$2

rm -rf "$run"
mkdir -p "$run/config" "$run/runtime"
chmod 700 "$run/runtime"
cp "$program" "$run/hello"
cd "$run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
XDG_CONFIG_HOME=$run/config XDG_RUNTIME_DIR=$run/runtime ./hello >"$run/output" 2>&1 &
pid=$!
drawn="^hello: drew [1-9][0-9]* x [1-9][0-9]* pixels$"
for _ in $(seq 1 600); do
    grep -q "$drawn" "$run/output" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "$drawn" "$run/output"; then
    kill -KILL "$pid" 2>/dev/null || true
    echo "hello did not draw within 60 s:" >&2
    cat "$run/output" >&2
    exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
cat "$run/output"
if [ "$status" -ne 0 ]; then
    echo "hello ended with status $status after SIGTERM" >&2
    exit 1
fi
[ -f "$run/config/Hello_settings" ] || { echo "hello wrote no settings file" >&2; exit 1; }
echo "hello drew its view and ended cleanly"
