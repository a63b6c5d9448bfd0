#!/usr/bin/env bash
# installed_zevrin.sh PROGRAM: the installed program (/usr/bin/Zevrin, a
# link into its program directory) started from a folder that is not the
# build's, under Xvfb: on its first run it asks for the language, then
# covers the screen and flies, and a click ends it with status 0. Run by
# scripts/package.sh after installing the package; not one of the tests
# that tests/e2e/run.sh runs against a build.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/zevrin_lib.sh"

program=${1:-/usr/bin/Zevrin}
[ "$(basename "$program")" = Zevrin ] && [ -x "$program" ] || fail "no program Zevrin at $program"
zevrin_env
start_xvfb 1024x768
cd "$E2E_WORK"
zevrin_start "$(dirname "$program")"
wait_for_dialog "$ZEVRIN_PID" >/dev/null || exit 1
xdotool key Return
wid=$(wait_for_fullscreen "$ZEVRIN_PID" 1024 768) || exit 1
expect_only_window "$ZEVRIN_PID" "$wid"
# The installed texture is dark in places but has no black pixel.
wait_for_covered black_pixels || exit 1
changes_between_frames "$wid" || fail "the texture does not move"
click_quits "$ZEVRIN_PID" || exit 1
[ -f "$ZEVRIN_SETTINGS" ] || fail "no settings file after the first run"
echo "ok: $program asked for the language, flew and ended on a click"
