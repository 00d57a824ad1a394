# shellcheck shell=bash
# Sourced first by every step (scripts/steps/NN-*.sh), so that each runs alike
# from scripts/run-all-tests or on its own from any directory:
#  - from the repository root;
#  - with $jobs parallel jobs: PLCBURN_JOBS, by default every core (exported,
#    so that the scripts a step calls take the same);
#  - printing its own time at its end, passed or failed.
# A step that must clean up at its end names a function of its own with
# on_exit FUNCTION; a trap of its own would take the place of the time's.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
export PLCBURN_JOBS=${PLCBURN_JOBS:-$(nproc)}
# shellcheck disable=SC2034  # for the step that sources this file
jobs=$PLCBURN_JOBS

step_name=$(basename "$0" .sh)
step_started=$SECONDS
step_exit_functions=()
on_exit() { step_exit_functions+=("$1"); }
step_end() {
  local status=$? function
  for function in "${step_exit_functions[@]}"; do "$function" || true; done
  if [ "$status" -eq 0 ]; then
    echo "=== $step_name passed in $((SECONDS - step_started)) s"
  else
    echo "=== $step_name FAILED (exit status $status) after $((SECONDS - step_started)) s"
  fi
}
trap step_end EXIT
