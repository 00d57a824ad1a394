#!/usr/bin/env bash
# The whole stand-in KQ200 update in process on the virtual clock: prints the
# tool's own time per block (tool_us_per_block) beside the simulated PLC's.
# A figure to read, not a pass/fail test.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

cmake --preset native
cmake --build --preset native -j"$jobs" --target whole_update_benchmark
build/native/tests/update/whole_update_benchmark --benchmark_counters_tabular=true
