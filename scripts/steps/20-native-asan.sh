#!/usr/bin/env bash
# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

cmake --preset native-asan
cmake --build --preset native-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset native-asan -j"$jobs"
