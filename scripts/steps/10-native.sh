#!/usr/bin/env bash
# Native build (g++) and the unit tests through CTest: everything but the image
# variants' cases (steps 55 and 56).
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

cmake --preset native
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"
