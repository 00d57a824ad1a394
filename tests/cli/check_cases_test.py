"""plcburn --check against plcsim on pseudo-terminals and behind the mocked
USB bus: for each PLC state the verdict and exit status equal those of a real
update of a PLC in the same state, and the checked PLC heard no restart
request, no ERASE, no UPDATE and no block; the inventory of three PLCs at
once; the image guards (--expect-sha256, --model) and an --image symlink.

  check_cases_test.py PLCBURN PLCSIM MAKE_IMAGE"""

import hashlib
import json
import os
import subprocess
import sys
import tempfile

from plcsim_runs import check, events_of, failures, start_sim

PLCBURN, PLCSIM, MAKE_IMAGE = sys.argv[1:4]

NOTHING_CHANGED = "0 restart requests, 0 ERASE, 0 blocks accepted"

# name, model, plcsim options, the final message both runs end with ("" for success)
STATES = [
    ("running firmware", "RU7", [], ""),
    ("RUN mode", "RU7", ["--start", "run"], "PLC in RUN MODE"),
    ("foreign identifier", "RU7", ["--id", "0x7777"], "NO RESPONSE @ State 2"),
    ("28-point RC behind an RC7 image", "RC7", ["--d1148", "1"],
     "Check PLC, 12RC7 is different than 28RC7"),
    ("old AIO bootloader", "KQ200-AIO", ["--fw-version", "0x09"],
     "The bootloader version is V0.9, do not support AIO FW update"),
    ("unknown AIO bootloader", "KQ200-AIO", ["--fw-version", "0x0F"],
     "The bootloader version is unknown, do not support AIO FW update"),
    ("already in its bootloader", "RU7", ["--start", "bootloader"], ""),
    ("bootloader of another model", "RU7", ["--start", "bootloader", "--boot-id", "0x0015"],
     "PLC type is WRONG"),
    ("no answer", "RU7", ["--fault", "kind=noreply,req=handshake,count=6"], "NO RESPONSE @ State 1"),
]


def sent_to_plc(transcript):
    """Every byte the tool sent, from plcsim's transcript."""
    sent = b""
    with open(transcript) as lines:
        for line in lines:
            record = json.loads(line)
            if record.get("dir") == "to_plc":
                sent += bytes.fromhex(record["hex"])
    return sent


def image_for(work, model):
    image = os.path.join(work, f"{model}_v1.00.00_20240101_01.bin")
    if not os.path.exists(image):
        subprocess.run([sys.executable, MAKE_IMAGE, image, "16384", "0x1919"], check=True)
    return image


def burn(*args, timeout=120):
    return subprocess.run([PLCBURN, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=timeout)


def final_of(events):
    finals = [e for e in events if e.get("event") == "final"]
    return finals[-1] if finals else {}


def states_as_an_update_ends(work):
    for name, model, options, message in STATES:
        image = image_for(work, model)
        transcript = os.path.join(work, "sim.jsonl")
        tag = name.replace(" ", "-")
        link, sim = start_sim(PLCSIM, work, "check-" + tag, "--transcript", transcript, *options,
                              model=model)
        checked = burn("--image", image, "--port", link, "--check", "--json")
        sim.terminate()
        summary = sim.communicate(timeout=30)[1]
        events = events_of(checked.stdout, name)
        report = [e for e in events if e.get("event") == "check"]
        check(len(report) == 1, f"{name}: no check event")
        check(NOTHING_CHANGED in summary, f"{name}: the checked PLC was changed: {summary}")
        sent = sent_to_plc(transcript)
        for word in (b"ERASE", b"UPDATE", b"4552415345", b"\x02\x01\xfe"):
            check(word not in sent, f"{name}: the check sent {word!r}")

        link, sim = start_sim(PLCSIM, work, "update-" + tag, *options, model=model)
        updated = burn("--image", image, "--port", link, "--yes", "--json")
        sim.terminate()
        sim.communicate(timeout=30)
        update_final = final_of(events_of(updated.stdout, name + " (update)"))
        check(checked.returncode == updated.returncode,
              f"{name}: --check exits {checked.returncode}, the update {updated.returncode}")
        if message:
            check(report and report[0].get("verdict") == message == update_final.get("text"),
                  f"{name}: verdict {report and report[0].get('verdict')!r}, update ended "
                  f"{update_final.get('text')!r}, expected {message!r}")
            check(f"Verdict: {message}\n" in checked.stderr + checked.stdout,
                  f"{name}: no verdict line")
        else:
            check(report and report[0].get("would_update") is True and updated.returncode == 0,
                  f"{name}: expected 'would update' and a successful update: {report}")

    # No link: the check and the update end alike, before anything is sent.
    image = image_for(work, "RU7")
    missing = os.path.join(work, "no-such-tty")
    checked = burn("--image", image, "--port", missing, "--check")
    updated = burn("--image", image, "--port", missing, "--yes")
    check(checked.returncode == updated.returncode == 4,
          f"no link: --check exits {checked.returncode}, the update {updated.returncode}")
    check(f"Verdict: CANNOT open {missing} Port!!!" in checked.stdout, "no link: no verdict")


def inventory_of_three(work):
    image = image_for(work, "RU7")
    sims = [start_sim(PLCSIM, work, f"inv{i}", *options, model="RU7")
            for i, options in enumerate(([], ["--start", "run"], ["--start", "bootloader"]))]
    args = ["--image", image, "--check"]
    for link, _ in sims:
        args += ["--port", link]
    result = burn(*args)
    rows = {}
    for line in result.stdout.splitlines():
        for i, (link, _) in enumerate(sims):
            if line.startswith(link + " "):
                rows[i] = line
    check(result.stdout.lstrip().startswith("port "), f"inventory: no table head: {result.stdout}")
    check(len(rows) == 3, f"inventory: not one row a PLC: {result.stdout}")
    check(rows.get(0, "").endswith("0  would update") and "0x000E RU7" in rows.get(0, ""),
          f"inventory: first PLC: {rows.get(0)}")
    check(rows.get(1, "").endswith("5  PLC in RUN MODE"), f"inventory: second PLC: {rows.get(1)}")
    check(rows.get(2, "").endswith("0  would update"), f"inventory: third PLC: {rows.get(2)}")
    check(result.returncode == 5, f"inventory: exit status {result.returncode}, expected 5")
    for i, (_, sim) in enumerate(sims):
        sim.terminate()
        summary = sim.communicate(timeout=30)[1]
        check(NOTHING_CHANGED in summary, f"inventory: PLC {i} was changed: {summary}")


def inventory_over_usb(work):
    image = image_for(work, "KQ200")
    result = subprocess.run([PLCSIM, "--model", "KQ200", "--usb", "--usb-plcs", "3", "--",
                             PLCBURN, "--image", image, "--all", "--check"],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    rows = [line for line in result.stdout.splitlines() if line.startswith("usb:")]
    check([row.split()[1] for row in rows] == ["SIMKQ200", "SIMKQ200-2", "SIMKQ200-3"],
          f"usb inventory: serials: {result.stdout}")
    check(all(row.endswith("0  would update") for row in rows) and len(rows) == 3,
          f"usb inventory: verdicts: {result.stdout}")
    check(result.stderr.count(NOTHING_CHANGED) == 3, f"usb inventory: a PLC changed: {result.stderr}")


def guards(work):
    image = image_for(work, "RU7")
    digest = hashlib.sha256(open(image, "rb").read()).hexdigest()
    transcript = os.path.join(work, "guard.jsonl")
    link, sim = start_sim(PLCSIM, work, "guard-tty", "--transcript", transcript, model="RU7")
    refusals = [
        (["--expect-sha256", "0" * 64], "has SHA-256 " + digest),
        (["--expect-sha256", "abc"], "takes 64 hex digits"),
        (["--model", "KQ200"], "presets RU7"),
        (["--model", "NOPE"], "no such PLC model"),
    ]
    for options, why in refusals:
        result = burn("--image", image, "--port", link, "--yes", *options)
        check(result.returncode == 2 and why in result.stderr,
              f"guard {options}: exit {result.returncode}, stderr {result.stderr!r}")
    # The guards pass an image that is what they say: the check goes ahead.
    result = burn("--image", image, "--port", link, "--check",
                  "--expect-sha256", digest.upper(), "--model", "ru7")
    check(result.returncode == 0, f"guards pass: exit {result.returncode}: {result.stderr}")
    # A symbolic link whose own name names no model: its target's name does.
    current = os.path.join(work, "current.bin")
    os.symlink(image, current)
    result = burn("--image", current, "--port", link, "--check", "--model", "RU7")
    check(result.returncode == 0 and "Model: RU7" in result.stderr,
          f"symlink: exit {result.returncode}: {result.stderr}")
    sim.terminate()
    sim.communicate(timeout=30)
    refused_before = sent_to_plc(transcript)
    check(b"ERASE" not in refused_before, "guards: something was erased")


def main():
    with tempfile.TemporaryDirectory() as work:
        guards(work)
        inventory_of_three(work)
        inventory_over_usb(work)
        states_as_an_update_ends(work)
    if failures:
        print(f"{len(failures)} failed")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
