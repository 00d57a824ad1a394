#!/usr/bin/env bash
# Prints a registry file that makes each named COM port a present device of
# the Ports class, as a serial driver registers one on Windows, so that a
# SetupAPI scan (the window's port list, plcburn-cli --list-ports) finds it
# in a Wine prefix. The device itself is $WINEPREFIX/dosdevices/comN.
#   com_ports_reg.sh COM5 COM6 > serial-ports.reg
# (Not "com5.reg": COM5 with any extension is the device itself on Windows.)
set -euo pipefail
echo "REGEDIT4"
index=0
for port in "$@"; do
  printf '\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS\\%04d]\n' "$index"
  printf '"FriendlyName"="Communications Port (%s)"\n' "$port"
  printf '"ClassGUID"="{4D36E978-E325-11CE-BFC1-08002BE10318}"\n'
  printf '"Class"="Ports"\n'
  index=$((index + 1))
done
