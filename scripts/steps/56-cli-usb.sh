#!/usr/bin/env bash
# plcburn over libusb against plcsim behind a mocked USB device (umockdev) for
# a second USB model: plcburn-tk, TK with a 64 KiB image (its own replug wait,
# the second PLC chosen by bus path). The KQ200 cases run with the native tests
# (step 10) and under the sanitizers (step 20); here also the libusb link's
# tests under ThreadSanitizer, since umockdev answers libusb on a thread of its
# own.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

cmake --preset native >/dev/null
cmake --build build/native -j"$jobs" --target plcburn-tk plcsim
ctest --test-dir build/native -L '^plcburn-usb$' -L '^plcburn-tk$' --no-tests=error --output-on-failure

cmake --preset native-tsan
cmake --build --preset native-tsan -j"$jobs" --target libusb_link_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/linux/tsan-umockdev.supp" LD_PRELOAD=libumockdev-preload.so.0 \
  build/native-tsan/tests/linux/libusb_link_tests
