#!/usr/bin/env bash
# plcburn --image against plcsim on a pseudo-terminal: a whole update of a
# file that is not the built-in image, and the refusals, which must end before
# any port is opened (their --port does not exist, so an open would end in 4).
#   run_image_cases.sh PLCBURN PLCSIM MAKE_IMAGE_PY
set -euo pipefail
plcburn=$1 plcsim=$2 make_image=$3

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$1]: $2"
  echo "--- plcburn output"; cat "$work/out" 2>/dev/null || true
  exit 1
}

image() {  # NAME LENGTH: a pseudo-random image in $work
  python3 "$make_image" "$work/$1" "$2" 0x1313 >/dev/null
  echo "$work/$1"
}

burn() {  # OPTIONS...; sets rc; stdout and stderr together in $work/out
  set +e
  "$plcburn" "$@" </dev/null >"$work/out" 2>&1
  rc=$?
  set -e
}

# A whole update of a COM model's image by a plcburn whose built-in image is
# another model's: the file's name presets RU7, plcsim holds exactly the file.
ru7=$(image RU7_v1.00.00_20220613_01.bin 65536)
"$plcsim" --model RU7 --link "$work/tty" --timeout 120 --expect "$ru7" --exit-after-update \
  >/dev/null 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/tty" ] && break; sleep 0.05; done
burn --image "$ru7" --port "$work/tty" --yes
set +e; wait "$sim_pid"; sim_rc=$?; set -e
sim_pid=""
[ "$rc" -eq 0 ] || fail update "exit status $rc"
[ "$sim_rc" -eq 0 ] || fail update "plcsim does not hold exactly the file (exit $sim_rc)"
grep -qxF "Model: RU7" "$work/out" || fail update "the file's name did not preset RU7"
digest=$(sha256sum "$ru7" | cut -d' ' -f1)
grep -qxF "Image: RU7_v1.00.00_20220613_01.bin, 65536 bytes, SHA-256 $digest" "$work/out" ||
  fail update "the header does not tell name, size and digest"
grep -qxF "INFORMATION: Firmware update is SUCCESSFUL" "$work/out" || fail update "no success"
echo "PASS [update]"

# Refusals: the worker's own size messages (status 3), and files that cannot
# serve as an image at all (status 2, with plcburn's reason).
mkdir "$work/KQ200_folder.bin"
while IFS='|' read -r name path status text; do
  burn --image "$path" --port "$work/no-such-tty" --yes
  [ "$rc" -eq "$status" ] || fail "$name" "exit status $rc, expected $status"
  grep -qF -- "$text" "$work/out" || fail "$name" "no '$text'"
  ! grep -q "CANNOT open" "$work/out" || fail "$name" "a port was opened"
  echo "PASS [$name]"
done <<CASES
too-large|$(image RU7_big.bin 493569)|3|ERROR: The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)
aio-too-large|$(image 30PN7-AIO_big.bin 12289)|3|ERROR: The file size EXCEEDS the MAXIMUM size (4 * 1024)
below-sector|$(image KQ200_short.bin 4095)|3|ERROR: The file size is BELOW the MINIMUM size (4 * 1024)
empty|$(image RU7_empty.bin 0)|3|ERROR: The firmware image is EMPTY
no-model|$(image NOPE_v1.bin 1024)|2|names no PLC model
no-underscore|$(image RU7.bin 1024)|2|names no PLC model
directory|$work/KQ200_folder.bin|2|is a directory
missing|$work/RU7_none.bin|2|cannot be read: No such file or directory
CASES
