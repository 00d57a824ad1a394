#!/usr/bin/env bash
# The update worker on its own thread while another thread reads the status
# panel's variables, under ThreadSanitizer (clang), then the update tests too,
# and plcburn's stop request and output written from several threads.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

cmake --preset native-tsan
cmake --build --preset native-tsan -j"$jobs" --target update_thread_tests update_tests cli_thread_tests cli_image_events_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build/native-tsan/tests/update/update_thread_tests
build/native-tsan/tests/update/update_tests
build/native-tsan/tests/cli/cli_thread_tests
# --json: its watcher thread samples the shared state while the worker writes it;
# the status line: the worker draws the last one while the display thread draws.
build/native-tsan/tests/cli/cli_image_events_tests --gtest_filter='JsonEvents*:ProgressDisplay*'
