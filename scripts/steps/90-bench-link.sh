#!/usr/bin/env bash
# The link's speed figures (scripts/bench-link): printed, not judged; the step
# fails only when an update in it fails.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

BENCH_SKIP_DEPS=1 scripts/bench-link
# Eight PLCs at once against one alone (scripts/bench-parallel): printed too.
BENCH_SKIP_DEPS=1 scripts/bench-parallel
