#!/usr/bin/env bash
# The Windows program as shipped (i686, PE32) under wine32 on a private X
# server: the panel, port-list and operator tests with a display, then
# PlcBurn.exe driven by key presses and the UI-automation helper: the KQ200
# build, and RU7 and PM7-D-V2 builds against plcsim on COM5. Screenshots land
# in build/wine-ui/.
# PLCBURN_NATIVE_DIR / PLCBURN_WIN32_DIR / PLCBURN_WINE_UI_DIR choose other
# build directories, PLCBURN_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${PLCBURN_JOBS:-$(nproc)}
native_dir=${PLCBURN_NATIVE_DIR:-build/native}
win32_dir=${PLCBURN_WIN32_DIR:-build/win32}
work=${PLCBURN_WINE_UI_DIR:-build/wine-ui}
mkdir -p "$work/images"
work=$(cd "$work" && pwd)

# plcsim runs natively.
cmake --preset native -B "$native_dir" >/dev/null
cmake --build "$native_dir" -j"$jobs" --target plcsim

# The default build, the helper and the Windows UI tests.
cmake --preset win32 -B "$win32_dir" >/dev/null
cmake --build "$win32_dir" -j"$jobs" --target PlcBurn wine_ui_helper ui_tests

# Small stand-in images for two COM models, each built into its own PlcBurn.exe.
build_with_image() {  # <dir> <image file name> <length>
  local image=$work/images/$2
  python3 resources/make_standin_image.py "$image" "$3" 0x20220613
  cmake -S . -B "$work/$1" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPLCBURN_TESTS=OFF -DFIRMWARE_IMAGE="$image" >/dev/null
  cmake --build "$work/$1" -j"$jobs" --target PlcBurn
}
build_with_image ru7 RU7_v1.00.00_20220613_01.bin 196608
build_with_image pm7d PM7-D-V2_v1.00.00_20220613_01.bin 32768

# Fresh Wine prefixes on every run, as on a new machine: nothing a former run
# or another program left in them counts. The tests get one of their own; the
# program's runs make theirs.
rm -rf "$work/wineprefix-tests" "$work/wineprefix"
export WINEPREFIX=$work/wineprefix-tests WINEDEBUG=-all
echo "--- ui_tests with a display"
# Through ctest, whose test passes on gtest's own summary (tests/CMakeLists.txt).
xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
  ctest --test-dir "$win32_dir" -R '^ui_tests$' --no-tests=error --output-on-failure -V
/usr/lib/wine/wineserver -w
unset WINEPREFIX

echo "--- PlcBurn.exe"
bash tests/e2e/wine_ui_test.sh \
  --helper "$win32_dir/tests/ui/wine_ui_helper.exe" \
  --plcsim "$native_dir/sim/plcsim" \
  --work "$work" \
  --kq200 "$win32_dir/ui/PlcBurn.exe" \
  --ru7 "$work/ru7/ui/PlcBurn.exe" --ru7-image "$work/images/RU7_v1.00.00_20220613_01.bin" \
  --pm7d "$work/pm7d/ui/PlcBurn.exe" --pm7d-image "$work/images/PM7-D-V2_v1.00.00_20220613_01.bin"
