#!/usr/bin/env bash
# The Windows program as shipped (i686, PE32) under wine32 on a private X
# server: the panel, port-list and operator tests with a display, then
# PlcBurn.exe driven by key presses and the UI-automation helper: the KQ200
# build, and its RU7 and PM7-D-V2 variants (PlcBurn-ru7, PlcBurn-pm7d) against
# plcsim on COM5. Screenshots land in build/win32/wine-ui/.
# PLCBURN_NATIVE_DIR / PLCBURN_WIN32_DIR choose other build directories,
# PLCBURN_WINE_UI_DIR another directory for the screenshots and Wine prefixes.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

native_dir=${PLCBURN_NATIVE_DIR:-build/native}
win32_dir=${PLCBURN_WIN32_DIR:-build/win32}
work=${PLCBURN_WINE_UI_DIR:-$win32_dir/wine-ui}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# plcsim runs natively.
cmake --preset native -B "$native_dir" >/dev/null
cmake --build "$native_dir" -j"$jobs" --target plcsim

# The default build, its two COM models' variants, the helper and the Windows UI tests.
cmake --preset win32 -B "$win32_dir" >/dev/null
cmake --build "$win32_dir" -j"$jobs" --target PlcBurn PlcBurn-ru7 PlcBurn-pm7d wine_ui_helper ui_tests
ru7_image=$(ls "$win32_dir"/variants/PlcBurn-ru7/RU7_*.bin)
pm7d_image=$(ls "$win32_dir"/variants/PlcBurn-pm7d/PM7-D-V2_*.bin)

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
  --ru7 "$win32_dir/variants/PlcBurn-ru7/PlcBurn.exe" --ru7-image "$ru7_image" \
  --pm7d "$win32_dir/variants/PlcBurn-pm7d/PlcBurn.exe" --pm7d-image "$pm7d_image"
