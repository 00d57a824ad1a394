#!/usr/bin/env bash
# The README's main job as a newcomer runs it: scripts/burn-simulated-plc
# updates a simulated KQ200 behind a mocked USB device with the built-in image.
# Passes when it ends with status 0 (the simulated PLC holds exactly the image)
# and its output says the update is SUCCESSFUL.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

log=$(mktemp)
remove_log() { rm -f "$log"; }
on_exit remove_log
set +e
scripts/burn-simulated-plc 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
fail() { echo "FAIL: scripts/burn-simulated-plc: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "Firmware update is SUCCESSFUL" "$log" || fail "no \"Firmware update is SUCCESSFUL\" in its output"
