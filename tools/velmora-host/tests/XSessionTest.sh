#!/usr/bin/env bash
# The host and the block under a real X server with a window manager: the block
# window is the host window's transient child, the two do not cover each other,
# closing the block only minimises it, closing the host ends the process.
# Usage: XSessionTest.sh VELMORA_HOST LIBRARY. Exit 77 (skipped) without Xvfb,
# openbox, xdotool, xprop or xwininfo.
set -uo pipefail
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Under the sanitizers: what the X11 platform's libraries keep is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/XSession.lsan.supp"
host=$1 library=$2
for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" > /dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Runs the check until it holds, for at most twenty seconds (a start under the
# sanitizers is slow); false when it never does.
poll() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
poll test -s "$work/display" || { echo "Xvfb did not start: skipped"; exit 77; }
export DISPLAY=":$(head -1 "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
# A running window manager names its check window on the root window.
managing() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
poll managing || fail "openbox did not start: $(cat "$work/openbox.log")"

XDG_CONFIG_HOME="$work/config" "$host" --library "$library" --demo > "$work/host.log" 2>&1 &
hostPid=$!
pids+=($hostPid)
# The window of that exact title, as a decimal id (xdotool's search ignores case).
window() {
  id=$(xwininfo -root -tree | grep -F "\"$1\": (" | awk '{print $1}' | head -1)
  [ -n "$id" ] && echo $((id))
}
# Each window as soon as it exists, then both once the window manager has
# placed them and shows them.
block=$(poll window Velmora)
hostWindow=$(poll window Velmora-Host)
[ -n "$block" ] && [ -n "$hostWindow" ] || fail "the windows did not appear: $(cat "$work/host.log")"
state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
inState() { [ "$(state "$1")" = "$2" ]; }
poll inState "$block" Normal && poll inState "$hostWindow" Normal ||
  fail "the window manager did not show the windows: '$(state "$block")', '$(state "$hostWindow")'"
transient=$(xprop -id "$block" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
[ "$((transient))" -eq "$hostWindow" ] || fail "WM_TRANSIENT_FOR of the block is '$transient'"

# The block places itself beside the host once both are shown.
apart() {
  eval "$(xdotool getwindowgeometry --shell "$block" | sed 's/^/B/')"
  eval "$(xdotool getwindowgeometry --shell "$hostWindow" | sed 's/^/H/')"
  [ $((HX + HWIDTH)) -le "$BX" ] || [ $((BX + BWIDTH)) -le "$HX" ] ||
    [ $((HY + HHEIGHT)) -le "$BY" ] || [ $((BY + BHEIGHT)) -le "$HY" ]
}
poll apart ||
  fail "the host window at $HX,$HY ${HWIDTH}x$HHEIGHT lies under the block's at $BX,$BY ${BWIDTH}x$BHEIGHT"

# The window manager's close: the block minimises alone, the host stays.
xdotool windowactivate --sync "$block" key alt+F4
poll inState "$block" Iconic || fail "the closed block window is '$(state "$block")'"
[ "$(state "$hostWindow")" = Normal ] || fail "the host window went with it: '$(state "$hostWindow")'"

xdotool windowactivate --sync "$hostWindow" key alt+F4
ended() { ! kill -0 "$hostPid" 2> /dev/null; }
poll ended || fail "the host still runs after its window was closed"
wait "$hostPid"
rc=$?
[ "$rc" -eq 0 ] || fail "the host ended with $rc: $(cat "$work/host.log")"
echo "ok"
