#!/usr/bin/env bash
# plcburn against plcsim on a pseudo-terminal for a COM model (plcburn-ru7: RU7,
# a 64 KiB image built in): the whole update, refusals, interruptions, a closed
# output pipe, a flash write error, a late ACK with the last block lost (and
# lost once), a firmware that never restarts into its bootloader, ports that
# cannot be opened.
# The KQ200 cases run with the native tests (step 10).
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

cmake --preset native >/dev/null
cmake --build build/native -j"$jobs" --target plcburn-ru7 plcsim
ctest --test-dir build/native -L '^plcburn-pty$' -L '^plcburn-ru7$' --no-tests=error --output-on-failure
