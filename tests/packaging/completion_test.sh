#!/usr/bin/env bash
# plcburn's bash completion as bash calls it: each case sets the words of a
# command line and checks the words offered (COMPREPLY, inserted as they are).
# A stand-in plcburn on PATH lists the ports; the files have awkward names.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir bin folder
touch "RU7_with space.bin" "RU7_quo\"te'.bin" RU7_v1.bin burn.txt
mkfifo pipe
cat >bin/plcburn <<'LIST'
#!/bin/sh
echo "/dev/null  (a stand-in tty)"
echo "usb:1-4.2  USB PLC 0b7e:0001, serial 12345678, through libusb"
echo "usb:1-5  USB PLC 0b7e:0001, through /dev/ttyACM0"
echo "usb:1-4.2  USB PLC 0b7e:0001, listed twice"
LIST
chmod +x bin/plcburn
PATH=$work/bin:$PATH
# shellcheck source=/dev/null
source "$completion"

failed=0
# WORDS as bash splits them ("usb:1" is three words: usb, :, 1) | offered, "|"-separated
while IFS='#' read -r words wanted; do
  eval "COMP_WORDS=($words)"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _plcburn
  # In any order; each once.
  got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
  wanted=$(tr '|' '\n' <<<"$wanted" | LC_ALL=C sort | paste -sd'|')
  if [ "$got" = "$wanted" ]; then
    echo "PASS [$words]"
  else
    echo "FAIL [$words]: offered '$got', wanted '$wanted'"
    failed=1
  fi
done <<'CASES'
plcburn --image 'RU7_w'#RU7_with\ space.bin
plcburn --image 'RU7_q'#RU7_quo\"te\'.bin
plcburn --image 'RU7_v'#RU7_v1.bin
plcburn --image 'fo'#folder/
plcburn --transcript ''#bin/|burn.txt|folder/
plcburn --port '/dev/nul'#/dev/null
plcburn --port 'us'#usb:1-4.2|usb:1-5
plcburn --port 'usb' ':'#1-4.2|1-5
plcburn --port 'usb' ':' '1-4'#1-4.2
plcburn --ver#--verbose|--version
CASES
exit $failed
