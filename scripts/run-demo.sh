#!/usr/bin/env bash
# Shows the block window from the host simulator when a display is there,
# otherwise prints the batch report for the demo recording.
set -euo pipefail
bin=$1
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/velmora-host" --demo
fi
echo "No display found: running the batch identification on the demo recording."
exec "$bin/velmora" identify --demo
