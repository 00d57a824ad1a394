#!/usr/bin/env python3
"""Matches the installed udev rules against devices that umockdev describes,
with udev's own matcher: `udevadm test` on each uevent of a scene (a PLC
plugged in, replugged, a near miss), in a mount namespace of its own where
/usr/lib/udev/rules.d holds only the rules under test and /run is empty.

  station_rules_test.py RULES_DIR DEVICES_DIR

Each scene lists its uevents and, for each, the station runs it asks systemd
for (SYSTEMD_WANTS) and whether it gives the seat's user the device (the
uaccess tag of 60-plcburn.rules). Needs root (for the namespace), umockdev-run
and udevadm.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HUB = "/devices/pci0000:00/0000:00:14.0/usb1/1-4"
PLC = HUB + "/1-4.2"
TTY_PLC = "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1.3/2-1.3.4"
RUN_1_4_2 = ["plcburn-station@1-4.2.service"]

# (scene, [(devices file, syspath, action, wanted units, uaccess or None: either)])
SCENES = [
    ("a PLC reached through libusb is plugged in", [
        ("plc-libusb", PLC, "add", RUN_1_4_2, True),
        ("plc-libusb", PLC + "/1-4.2:1.0", "add", [], False),
    ]),
    ("a PLC that the kernel gives a tty is plugged in", [
        ("plc-tty", TTY_PLC, "add", ["plcburn-station@2-1.3.4.service"], True),
        ("plc-tty", TTY_PLC + "/2-1.3.4:1.0", "add", [], False),
        ("plc-tty", TTY_PLC + "/2-1.3.4:1.0/tty/ttyACM0", "add", [], False),
    ]),
    # The second start names the instance that is still activating: it joins
    # that run rather than starting another.
    ("the PLC re-enumerates in its socket after its replug", [
        ("plc-libusb", PLC, "add", RUN_1_4_2, True),
        ("plc-libusb", PLC, "remove", [], None),
        ("plc-replugged", PLC, "add", RUN_1_4_2, True),
    ]),
    ("the rules are reloaded and triggered with a PLC plugged in", [
        ("plc-libusb", PLC, "change", [], True),
        ("plc-libusb", PLC, "bind", [], True),
    ]),
    ("near misses are plugged in", [
        ("near-miss", HUB, "add", [], False),
        ("near-miss", HUB + "/1-4.3", "add", [], False),
        ("near-miss", HUB + "/1-4.3/1-4.3:1.0/tty/ttyACM1", "add", [], False),
        ("near-miss", HUB + "/1-4.4", "add", [], False),
        ("near-miss", HUB + "/1-4.4/1-4.4:1.0/ttyUSB0/tty/ttyUSB0", "add", [], False),
    ]),
]

# The namespace: only the rules under test, an empty /etc/udev/rules.d and a
# fresh /run (udev's database), so nothing of the machine's is read or written.
ISOLATE = """set -e
mount --bind "$1" /usr/lib/udev/rules.d
mount -t tmpfs plcburn-test /etc/udev/rules.d
mount -t tmpfs plcburn-test /run
exec umockdev-run -d "$2" -- udevadm test --action="$3" "/sys$4"
"""


def udevadm_test(rules, devices, syspath, action):
    run = subprocess.run(["unshare", "--mount", "sh", "-c", ISOLATE, "sh", rules, devices,
                          action, syspath],
                         capture_output=True, text=True)
    output = run.stdout + run.stderr
    if run.returncode != 0:
        raise RuntimeError(f"udevadm test {action} {syspath}: status {run.returncode}\n{output}")
    # A rule udev cannot read is logged with its file and line, then skipped.
    complaints = [line for line in output.splitlines() if ".rules:" in line]
    if complaints:
        raise RuntimeError("udev complains about the rules:\n" + "\n".join(complaints))
    properties = dict(line.split("=", 1) for line in output.splitlines()
                      if "=" in line and line.split("=", 1)[0].isupper())
    return properties


def plain_description(source, work):
    """umockdev's format has no comments: the files keep theirs, umockdev gets
    a copy without them."""
    target = os.path.join(work, os.path.basename(source))
    with open(source, encoding="utf-8") as src, open(target, "w", encoding="utf-8") as dst:
        dst.writelines(line for line in src if not line.startswith("#"))
    return target


def main():
    rules, devices_dir = sys.argv[1:3]
    missing = [tool for tool in ("unshare", "umockdev-run", "udevadm") if not shutil.which(tool)]
    if missing or os.geteuid() != 0:
        print("cannot run udevadm test here: " +
              (f"{' '.join(missing)} missing" if missing else "not root (the test needs a mount namespace)"))
        return 2
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for scene, events in SCENES:
            print(f"{scene}:")
            for name, syspath, action, wanted, uaccess in events:
                devices = plain_description(os.path.join(devices_dir, name + ".umockdev"), work)
                try:
                    got = udevadm_test(rules, devices, syspath, action)
                except RuntimeError as error:
                    print(f"FAIL {error}")
                    return 1
                got_wanted = got.get("SYSTEMD_WANTS", "").split()
                got_uaccess = "uaccess" in got.get("CURRENT_TAGS", "").strip(":").split(":")
                ok = got_wanted == wanted and uaccess in (None, got_uaccess)
                failures += not ok
                print(f"  {'ok  ' if ok else 'FAIL'} {action:6} {syspath.split('/')[-1]:10} "
                      f"wants {' '.join(got_wanted) or 'nothing'}"
                      f"{', uaccess' if got_uaccess else ''}"
                      + ("" if ok else f"; expected {' '.join(wanted) or 'nothing'}"
                                       f"{', uaccess' if uaccess else ''}"))
    print("the station's rules match as expected" if failures == 0
          else f"{failures} uevents matched otherwise than expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
