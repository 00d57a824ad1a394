#!/usr/bin/env bash
# The station's run script, as installed, with the installed plcburn, against
# the installed plcsim's TK behind a mocked USB device (bus path 1-1): one
# whole run, as a unit would start it for a PLC that libusb reaches, with an
# image whose path has a blank.
#
#   station_usb_run.sh ROOT    (ROOT: where dpkg installed the packages)
set -euo pipefail
root=$1
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runner=$root/usr/libexec/plcburn/plcburn-station
program=$(sed -n 's/^plcburn=//p' "$runner")
sed "s|^plcburn=.*|plcburn=$root$program|" "$runner" >"$work/plcburn-station"
chmod +x "$work/plcburn-station"
image="$work/images/TK_v1.00 spare.bin"
mkdir -p "$work/images"
head -c 65536 /dev/urandom >"$image"

status=0
LOGS_DIRECTORY=$work/log PLCBURN_IMAGE=$image \
  "$root/usr/bin/plcsim" --model TK --usb --expect "$image" -- "$work/plcburn-station" 1-1 \
  >"$work/journal" 2>&1 || status=$?
show() { grep -v '"event":"progress"' "$work/journal"; }
[ "$status" -eq 0 ] || { show; fail "the station's run ended with status $status"; }
prompts=$(grep -c '^<5>usb:1-1 needs the operator now: "Please REPLUG the USB Cable' "$work/journal" || true)
[ "$prompts" -eq 1 ] || { show; fail "$prompts operator lines for the one replug prompt"; }
grep -q '^{"event":"exit","port":"usb:1-1",.*"status":0}$' "$work/journal" ||
  { show; fail "no exit event with status 0"; }
transcripts=("$work"/log/1-1/*.txt)
[ ${#transcripts[@]} -eq 1 ] && grep -q '^# image: TK_v1.00 spare.bin, 65536 bytes' "${transcripts[0]}" ||
  fail "no transcript of the run under log/1-1/ naming its image"
echo "a station run over the mocked USB bus: SUCCESSFUL, one operator line, transcript $(basename "${transcripts[0]}")"
