#!/usr/bin/env bash
# plcburn over libusb against plcsim behind a mocked USB device (umockdev), in
# real time: one case a call.
#   plcburn_usb_case.sh PLCBURN PLCSIM IMAGE MODEL CASE
# The image is the one built into PLCBURN; MODEL is the (USB) model it presets.
# CASE: update, cable-pulled, no-device, second-plc, all-plcs, permission.
set -euo pipefail
plcburn=$1 plcsim=$2 image=$3 model=$4 case=$5

# A build for a COM model has nothing to do here (CTest: skipped).
if "$plcsim" --model "$model" --usb -- true 2>&1 | grep -q "reached over a COM port"; then
  echo "SKIP: $model is a COM model"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL [$case]: $*"
  echo "--- output"; grep -v '^Status:' "$work/out" 2>/dev/null || true
  exit 1
}

# plcsim serves the mocked bus and runs plcburn as its child; sets rc.
run() {
  set +e
  "$plcsim" --model "$model" --usb --timeout 120 "$@" </dev/null >"$work/out" 2>&1
  rc=$?
  set -e
}

expect() {  # RC LINE...
  [ "$rc" -eq "$1" ] || fail "exit status $rc, expected $1"
  shift
  for line in "$@"; do grep -qxF -- "$line" "$work/out" || fail "no line '$line'"; done
}

case "$case" in
  update)
    # The whole update over libusb, no tty involved; the replug is the device
    # leaving the bus and coming back at a new address; plcsim's status says
    # whether the PLC holds exactly the image.
    run --expect "$image" --transcript "$work/sim.jsonl" -- "$plcburn" --yes
    expect 0 "Information: Firmware update is SUCCESSFUL!, please REPLUG the USB cable" \
      "Information: Please REPLUG the USB Cable, and then press OK to continue" \
      "Link:  usb:1-1  USB PLC 0b7e:0001, serial SIM$model, through libusb"
    grep -qF '"event":"bootloader (replugged)"' "$work/sim.jsonl" || fail "the PLC saw no replug"
    grep -qF '"event":"link closed"' "$work/sim.jsonl" || fail "the device never left the bus"
    ;;
  cable-pulled)
    # The cable comes out while blocks go out: the run fails, nothing hangs
    # (the test's time-out would tell).
    run --fault kind=pull,after=40000 -- "$plcburn" --yes
    expect 7 "ERROR: Firmware update is FAILED"
    ;;
  no-device)
    set +e
    umockdev-run -- "$plcburn" --yes </dev/null >"$work/out" 2>&1
    rc=$?
    set -e
    expect 4 "ERROR: CANNOT open USB Port!!!"
    ;;
  second-plc)
    # A silent device with the PLC's ids at 1-1, the PLC at 1-2: both listed,
    # and the bus path picks the PLC, before and after the replug (at a new
    # address).
    run --usb-decoys 1 -- "$plcburn" --list-ports
    expect 1 "usb:1-1  USB PLC 0b7e:0001, through libusb" \
      "usb:1-2  USB PLC 0b7e:0001, serial SIM$model, through libusb"
    run --usb-decoys 1 --expect "$image" -- "$plcburn" --yes --port usb:1-2
    expect 0 "Information: Firmware update is SUCCESSFUL!, please REPLUG the USB cable"
    ;;
  all-plcs)
    # Two PLCs, each behind a device of its own, after two devices that miss
    # the PLC's ids by a hair (0b7e:0002, 1209:0001) at 1-1 and 1-2: --all
    # lists and updates both PLCs, each replugged on its own, and never takes
    # the others (plcsim's status would say so, as it says whether each PLC
    # holds exactly the image).
    others=(--usb-others 2 --usb-plcs 2)
    run "${others[@]}" -- "$plcburn" --list-ports
    expect 1 "usb:1-3  USB PLC 0b7e:0001, serial SIM$model, through libusb" \
      "usb:1-4  USB PLC 0b7e:0001, serial SIM$model-2, through libusb"
    [ "$(grep -c '^usb:' "$work/out")" -eq 2 ] || fail "--list-ports lists a device that is not the PLC"
    run "${others[@]}" --expect "$image" -- "$plcburn" --all --yes
    expect 0
    for plc in 1-3 1-4; do
      grep -q "^plcsim: $plc: image complete," "$work/out" || fail "no image complete at $plc"
    done
    # The summary table: one row a port, status 0.
    rows=$(grep -E '^usb:[^ ]+ +[0-9]+ +[0-9.]+ s ' "$work/out" | awk '{print $1, $2}' | tr '\n' ' ' || true)
    [ "$rows" = "usb:1-3 0 usb:1-4 0 " ] || fail "summary rows: $rows"
    ! grep -qE 'usb:1-[12]\b' "$work/out" || fail "a device that is not the PLC was taken"
    ;;
  permission)
    # The device node as without the udev rule. root opens anything, so as
    # root the tool runs as nobody.
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
    run --usb-deny-access -- "${as_user[@]}" "$plcburn" --yes
    expect 4 "ERROR: CANNOT open USB Port!!!"
    grep -qF "udev rule 60-plcburn.rules" "$work/out" || fail "no hint at the udev rule"
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
echo "PASS [$case]"
