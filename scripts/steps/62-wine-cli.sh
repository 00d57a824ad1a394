#!/usr/bin/env bash
# plcburn-cli.exe, the shipped PE32 Windows console program, under wine32
# against plcsim through COM mappings, side by side with the Linux plcburn:
# --list-ports, a whole update of a COM model from an --image file, PLC
# refusals, the open failure, --image refusals, --json, two ports at once.
# PLCBURN_NATIVE_DIR / PLCBURN_WIN32_DIR choose other build directories.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

native_dir=${PLCBURN_NATIVE_DIR:-build/native}
win32_dir=${PLCBURN_WIN32_DIR:-build/win32}

cmake --preset native -B "$native_dir" >/dev/null
cmake --build "$native_dir" -j"$jobs" --target plcsim plcburn
cmake --preset win32 -B "$win32_dir" >/dev/null
cmake --build "$win32_dir" -j"$jobs" --target plcburn
bash tests/e2e/wine_cli_test.sh "$win32_dir/cli/plcburn-cli.exe" "$native_dir/cli/plcburn" \
  "$native_dir/sim/plcsim" resources/make_standin_image.py "$win32_dir/wine-cli"
