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

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start: skipped"; exit 77; }
export DISPLAY=":$(head -1 "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

XDG_CONFIG_HOME="$work/config" "$host" --library "$library" --demo > "$work/host.log" 2>&1 &
hostPid=$!
pids+=($hostPid)
# The window of that exact title, as a decimal id (xdotool's search ignores case).
window() {
  for _ in $(seq 200); do
    id=$(xwininfo -root -tree | grep -F "\"$1\": (" | awk '{print $1}' | head -1)
    [ -n "$id" ] && { echo $((id)); return; }
    sleep 0.1
  done
}
block=$(window Velmora)
hostWindow=$(window Velmora-Host)
[ -n "$block" ] && [ -n "$hostWindow" ] || fail "the windows did not appear: $(cat "$work/host.log")"
sleep 1

state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
transient=$(xprop -id "$block" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
[ "$((transient))" -eq "$hostWindow" ] || fail "WM_TRANSIENT_FOR of the block is '$transient'"

eval "$(xdotool getwindowgeometry --shell "$block" | sed 's/^/B/')"
eval "$(xdotool getwindowgeometry --shell "$hostWindow" | sed 's/^/H/')"
if [ $((HX + HWIDTH)) -gt "$BX" ] && [ $((BX + BWIDTH)) -gt "$HX" ] &&
  [ $((HY + HHEIGHT)) -gt "$BY" ] && [ $((BY + BHEIGHT)) -gt "$HY" ]; then
  fail "the host window at $HX,$HY ${HWIDTH}x$HHEIGHT lies under the block's at $BX,$BY ${BWIDTH}x$BHEIGHT"
fi

# The window manager's close: the block minimises alone, the host stays.
xdotool windowactivate --sync "$block" key alt+F4
sleep 1
[ "$(state "$block")" = Iconic ] || fail "the closed block window is '$(state "$block")'"
[ "$(state "$hostWindow")" = Normal ] || fail "the host window went with it: '$(state "$hostWindow")'"

xdotool windowactivate --sync "$hostWindow" key alt+F4
for _ in $(seq 100); do kill -0 "$hostPid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$hostPid" 2> /dev/null && fail "the host still runs after its window was closed"
wait "$hostPid"
rc=$?
[ "$rc" -eq 0 ] || fail "the host ended with $rc: $(cat "$work/host.log")"
echo "ok"
