#!/usr/bin/env bash
# The screensaver module under the real xscreensaver daemon, with the
# module in its programs list: activating the daemon shows the flight on
# the screen, and the daemon's end ends the module. Skipped when the
# daemon is not installed (its packages are optional for the tests).
source "$(dirname "$0")/lib.sh"

saver="$E2E_BUILD/bin/zevrin-saver"
[ -x "$saver" ] || fail "no $saver"
texture="$E2E_BUILD/bin/texture"
if ! command -v xscreensaver >/dev/null || ! command -v xscreensaver-command >/dev/null; then
    echo "skipped: xscreensaver is not installed"
    exit 0
fi

# The daemon launches no modules as root: as root it runs as nobody, who
# must be able to reach the build.
home="$E2E_WORK/home"
mkdir -p "$home"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chmod 711 "$E2E_WORK"
    chown nobody "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    if ! "${as_user[@]}" test -x "$saver"; then
        echo "skipped: nobody cannot run $saver"
        exit 0
    fi
fi
daemon() {
    "${as_user[@]}" env HOME="$home" DISPLAY="$DISPLAY" "$@"
}

start_xvfb 800x600
cat >"$home/.xscreensaver" <<CONFIG
mode:		one
selected:	0
lock:		False
splash:		False
fade:		False
unfade:		False
timeout:	0:30:00
programs:	\\
  "Zevrin"  $saver --root \\n\\

CONFIG
[ -z "${as_user[*]}" ] || chown nobody "$home/.xscreensaver"

run_bg "$E2E_WORK/daemon.log" daemon xscreensaver -no-splash -verbose
daemon_pid=$E2E_LAST_PID
# The daemon answers commands once it runs; in one run on a busy machine
# its first answer took longer than 20 s.
end=$((SECONDS + 60))
until daemon xscreensaver-command -time >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || fail "the daemon did not answer within 60 s: $(tail -20 "$E2E_WORK/daemon.log")"
    sleep 0.2
done
daemon xscreensaver-command -activate >/dev/null || fail "activate failed"

end=$((SECONDS + 20))
module=
until [ -n "$module" ]; do
    module=$(pgrep -f "^$saver --root" | head -1)
    [ "$SECONDS" -lt "$end" ] || fail "the daemon ran no module: $(grep -i 'zevrin\|hack' "$E2E_WORK/daemon.log" | tail -5)"
    [ -n "$module" ] || sleep 0.1
done

# The screen shows the flight: its pixels are the texture's colours (the
# texture is painted in colours the load keeps exactly).
shows_flight() {
    screenshot_root "$E2E_WORK/screen.png"
    python3 - "$E2E_WORK/screen.png" "$texture" <<'PY'
import subprocess, sys
def colours(path):
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return [data[i:i + 3] for i in range(0, len(data) - 2, 3)]
screen = colours(sys.argv[1])
palette = set(colours(sys.argv[2]))
inside = sum(1 for c in screen if c in palette)
sys.exit(0 if inside >= 0.95 * len(screen) else 1)
PY
}
end=$((SECONDS + 20))
until shows_flight; do
    [ "$SECONDS" -lt "$end" ] || fail "the screen does not show the flight"
    sleep 0.2
done

daemon xscreensaver-command -exit >/dev/null
wait_for_exit "$daemon_pid" 20
end=$((SECONDS + 10))
while kill -0 "$module" 2>/dev/null && [ "$(awk '{ print $3 }' "/proc/$module/stat" 2>/dev/null)" != Z ]; do
    [ "$SECONDS" -lt "$end" ] || fail "the module outlived the daemon"
    sleep 0.1
done
grep -q "zevrin-saver" "$E2E_WORK/daemon.log" || fail "the daemon's log does not name the module"
echo "ok"
