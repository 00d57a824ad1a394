#!/usr/bin/env bash
# The build's image check answers as the worker does: the model from the name,
# the limits, the sector minimum and the empty image.
#   image_rule_check.sh TOOL
set -euo pipefail
tool=$1
failed=0
check() {  # NAME LENGTH RC TEXT
  set +e; out=$("$tool" "$1" "$2"); rc=$?; set -e
  if [ "$rc" -ne "$3" ] || ! grep -qF -- "$4" <<<"$out"; then
    echo "FAIL: $1 $2: exit $rc, '$out' (expected $3, '$4')"; failed=1
  fi
}
check KQ200_v1.12.10_20220613_01.bin 2076672 0 KQ200
check KQ200_v1.12.10_20220613_01.bin 2076673 1 "(2028 * 1024)"
check kq200_x.bin 4096 0 KQ200
check KQ200_x.bin 4095 1 "BELOW the MINIMUM size (4 * 1024)"
check RU7_v1.00.00_20220613_01.bin 493568 0 RU7
check RU7_v1.00.00_20220613_01.bin 493569 1 "(2 * 1024 * 240)"
check RU7_x.bin 0 1 "The firmware image is EMPTY"
check RU7_x.bin 1 0 RU7
check 30PN7-AIO_x.bin 12289 1 "(4 * 1024)"
check RU8_x.bin 10 1 "must start with a model name"
check RU7.bin 10 1 "must start with a model name"
exit $failed
