# plcburn against plcsim on a pseudo-terminal for a COM model (RU7, a 64 KiB
# image built in): the whole update, refusals, interruptions, a closed output
# pipe, a flash write error, a late ACK with the last block lost (and lost
# once), a firmware that never restarts into its bootloader, ports that cannot
# be opened.
# The KQ200 cases run with the native tests (step 10).
set -euo pipefail
build=build/cli-ru7
bash tests/linux/com_model_build.sh "$PWD" "$build"
ctest --test-dir "$build" -L plcburn-pty --output-on-failure
