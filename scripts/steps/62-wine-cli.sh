#!/usr/bin/env bash
# plcburn-cli.exe, the Windows console program (its 64-bit build), under
# wine64 against plcsim through COM mappings, side by side with the Linux
# plcburn: --list-ports, a whole update of a COM model from an --image file,
# PLC refusals, the open failure, --image refusals, --json, two ports at once.
# PLCBURN_NATIVE_DIR / PLCBURN_WIN64_DIR choose other build directories,
# PLCBURN_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${PLCBURN_JOBS:-$(nproc)}
native_dir=${PLCBURN_NATIVE_DIR:-build/native}
win64_dir=${PLCBURN_WIN64_DIR:-build/win64}

cmake --preset native -B "$native_dir" >/dev/null
cmake --build "$native_dir" -j"$jobs" --target plcsim plcburn
cmake --preset win64 -B "$win64_dir" >/dev/null
cmake --build "$win64_dir" -j"$jobs" --target plcburn
bash tests/e2e/wine_cli_test.sh "$win64_dir/cli/plcburn-cli.exe" "$native_dir/cli/plcburn" \
  "$native_dir/sim/plcsim" resources/make_standin_image.py "$win64_dir/wine-cli"
