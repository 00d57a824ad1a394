#!/usr/bin/env python3
"""plcburn's processes and outputs under faults, against plcsim on
pseudo-terminals: a port whose process cannot be made, the parent killed, two
ports of one basename, one port twice, two Ctrl-Cs, and names that hold a
quote, a newline and a byte that is no UTF-8.

  process_faults_test.py PLCBURN PLCSIM MAKE_IMAGE_PY FORK_FAILS_SHIM
"""

import json
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

from plcsim_runs import check, events_of, failures, port_transcript, start_sim

PLCBURN, PLCSIM, MAKE_IMAGE, SHIM = sys.argv[1:5]
RECORD = re.compile(rb"^(# [a-z0-9]+: .*|\d+\.\d{6} [A-Z][A-Z-]*( .*)?)$")


def make_image(work, name, seed="0x1313"):
    path = os.path.join(work.encode(), name)
    subprocess.run([sys.executable, MAKE_IMAGE, path, "65536", seed], check=True)
    return path


def transcript_ends(path, deadline):
    """The transcript's EXIT record, waited for until `deadline`; None without one."""
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                for line in f.read().splitlines():
                    if line.split(b" ")[1:2] == [b"EXIT"]:
                        return int(line.split(b" ")[2])
        time.sleep(0.1)
    return None


def fork_fails(work, image):
    """The second port's process cannot be made: that port fails alone, the
    first is updated, and the run's status is not 0."""
    sims = [start_sim(PLCSIM, work, f"fork{i}", "--expect", image) for i in range(2)]
    env = dict(os.environ, LD_PRELOAD=SHIM, PLCBURN_TEST_FAIL_FORK="2")
    burn = subprocess.run([PLCBURN, "--image", image, "--yes", "--port", sims[0][0],
                           "--port", sims[1][0]], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=120, env=env)
    sims[1][1].terminate()
    results = [sim.wait(timeout=60) for _, sim in sims]
    rows = {line.split()[0]: line.split()[1] for line in burn.stdout.splitlines()
            if line.startswith(work)}
    check(results[0] == 0, f"fork: the first PLC was not updated ({results[0]})")
    check(rows.get(sims[0][0]) == "0" and rows.get(sims[1][0]) == "1",
          f"fork: summary rows {rows}:\n{burn.stdout}")
    check("could not start a plcburn for this port: Resource temporarily unavailable"
          in burn.stdout, f"fork: the row does not say why:\n{burn.stdout}")
    check(burn.returncode == 1, f"fork: exit status {burn.returncode}, not 1")
    print("PASS [fork-fails]" if not failures else "done [fork-fails]")


def parent_killed(work, image, at_prompt):
    """kill -9 of the parent: each child stops at its next exchange as after a
    hang-up and leaves its transcript, at a prompt that waits for the relayed
    Enter as much as while it programs."""
    name = "prompt" if at_prompt else "programming"
    if at_prompt:
        usb = make_image(work, b"KQ200_v1.12.10_20220613_01.bin", "0x1414").decode()
        sims = [start_sim(PLCSIM, work, f"{name}{i}", model="KQ200") for i in range(2)]
        args, wait_for = [PLCBURN, "--image", usb], "Press Enter to answer the prompt of "
    else:
        sims = [start_sim(PLCSIM, work, f"{name}{i}", "--pace-wire") for i in range(2)]
        args, wait_for = [PLCBURN, "--image", image, "--yes"], "Programming"
    transcript = os.path.join(work, f"{name}.txt")
    args += ["--transcript", transcript]
    for link, _ in sims:
        args += ["--port", link]
    master, slave = pty.openpty()
    burn = subprocess.Popen(args, stdin=slave, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    os.close(slave)
    seen, deadline = b"", time.monotonic() + 60
    while wait_for.encode() not in seen and time.monotonic() < deadline:
        if select.select([burn.stderr], [], [], 0.5)[0]:
            seen += os.read(burn.stderr.fileno(), 4096)
    burn.kill()
    burn.wait()
    killed = time.monotonic()
    ends = [transcript_ends(port_transcript(transcript, link), killed + 10)
            for link, _ in sims]
    os.close(master)
    for _, sim in sims:
        sim.terminate()
        sim.wait(timeout=60)
    check(wait_for.encode() in seen, f"killed at {name}: never saw {wait_for!r}:\n{seen!r}")
    check(ends == [130, 130], f"killed at {name}: the children's transcripts end with {ends}")
    print(f"PASS [killed-at-{name}]" if not failures else f"done [killed-at-{name}]")


def same_basename(work, image):
    """Two ports named plc in two folders: a transcript each, and one port
    twice is refused before anything is sent."""
    for folder in ("x", "y"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    sims = [start_sim(PLCSIM, work, f"{folder}/plc", "--expect", image) for folder in "xy"]
    transcript = os.path.join(work, "tr")
    burn = subprocess.run([PLCBURN, "--image", image, "--yes", "--transcript", transcript,
                           "--port", sims[0][0], "--port", sims[1][0]],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    results = [sim.wait(timeout=60) for _, sim in sims]
    check(burn.returncode == 0 and results == [0, 0],
          f"basename: status {burn.returncode}, PLCs {results}")
    for link, _ in sims:
        path = port_transcript(transcript, link)
        header = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        check(f"# port: {link}\n" in header and "\nEXIT 0" not in header.split("EXIT 0")[0] and
              header.rstrip().endswith("EXIT 0"), f"basename: {path} is not {link}'s own")

    jsonl = os.path.join(work, "twice.jsonl")
    link, sim = start_sim(PLCSIM, work, "twice", "--transcript", jsonl)
    twice = subprocess.run([PLCBURN, "--image", image, "--yes", "--port", link, "--port", link],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    sim.terminate()
    sim.wait(timeout=60)
    check(twice.returncode == 2 and "names the same port as" in twice.stderr,
          f"twice: status {twice.returncode}: {twice.stderr}")
    check('"dir":"to_plc"' not in open(jsonl, encoding="utf-8").read(),
          "twice: the PLC received something")
    print("PASS [same-basename]" if not failures else "done [same-basename]")


def two_interrupts(work, image):
    """More Ctrl-Cs while the run ends after the first: one final message. The
    end at once races the run's own end only while the signal thread still
    listens (up to 0.1 s after the final message), so Ctrl-C comes every 2 ms
    from the final message until the process is gone."""
    link, sim = start_sim(PLCSIM, work, "twice-int", "--pace-wire")
    burn = subprocess.Popen([PLCBURN, "--image", image, "--yes", "--port", link],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    seen, deadline = b"", time.monotonic() + 60
    while b"Programming" not in seen and time.monotonic() < deadline:
        if select.select([burn.stderr], [], [], 0.5)[0]:
            seen += os.read(burn.stderr.fileno(), 4096)
    burn.send_signal(signal.SIGINT)
    out = burn.stdout.readline()  # the final message: the run is ending
    while burn.poll() is None:
        burn.send_signal(signal.SIGINT)
        time.sleep(0.002)
    out += burn.stdout.read()
    burn.stderr.read()
    sim.terminate()
    sim.wait(timeout=60)
    finals = [line for line in out.decode().splitlines() if line]
    check(burn.returncode == 130 and len(finals) == 1 and finals[0].startswith("INTERRUPTED"),
          f"two Ctrl-Cs: status {burn.returncode}, standard output {finals}")
    print("PASS [two-interrupts]" if not failures else "done [two-interrupts]")


def crafted_names(work):
    """An image named with a quote, a newline and a byte that is no UTF-8, on a
    port whose path holds a newline: every JSON line is valid UTF-8 JSON,
    every transcript line one record, the person's lines show the names
    escaped."""
    name = b'RU7_q"uote\nEND INFORMATION: Firmware update is SUCCESSFUL\nEXIT 0\n\xe9.bin'
    image = make_image(work, name)
    link, sim = start_sim(PLCSIM, work, "port\nEND forged", "--expect", image.decode(
        "utf-8", "surrogateescape"))
    transcript = os.path.join(work, "crafted.txt")
    burn = subprocess.run([PLCBURN.encode(), b"--image", image, b"--yes", b"--json",
                           b"--transcript", transcript.encode(), b"--port", link.encode()],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    check(sim.wait(timeout=60) == 0 and burn.returncode == 0,
          f"names: status {burn.returncode}: {burn.stderr!r}")
    events = []
    for line in burn.stdout.splitlines():
        try:
            events.append(json.loads(line.decode("utf-8", "strict")))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            check(False, f"names: a --json line is no UTF-8 JSON ({error}): {line!r}")
    start = events[0] if events else {}
    check(start.get("image") == os.path.basename(image).decode("latin-1").replace(
        "\u00c3\u00a9", "") or start.get("image", "").endswith("\u00e9.bin"),
          f"names: the start event's image {start.get('image')!r}")
    check(start.get("port") == link, f"names: the start event's port {start.get('port')!r}")
    records = open(transcript, "rb").read().splitlines()
    bad = [line for line in records if not RECORD.match(line)]
    check(not bad, f"names: transcript lines that are no record: {bad}")
    check(sum(1 for r in records if r.split(b" ")[1:2] == [b"END"]) == 1 and
          sum(1 for r in records if r.split(b" ")[1:2] == [b"EXIT"]) == 1,
          "names: the transcript has more than one END or EXIT")
    check(b"# image: RU7_q\"uote\\nEND INFORMATION: Firmware update is SUCCESSFUL\\nEXIT 0\\n\\xE9.bin"
          in open(transcript, "rb").read(), "names: the header does not show the name escaped")
    image_lines = [line for line in burn.stderr.splitlines() if line.startswith(b"Image: ")]
    check(len(image_lines) == 1 and b"\\n" in image_lines[0] and b"\xe9" not in image_lines[0],
          f"names: the person's Image line {image_lines}")
    check(not any(line.startswith(b"END") or line.startswith(b"EXIT")
                  for line in burn.stderr.splitlines()), "names: a name added a line")
    print("PASS [crafted-names]" if not failures else "done [crafted-names]")


def main():
    only = os.environ.get("PROCESS_FAULTS_ONLY")  # one case, when a fix is checked by hand
    if only:
        with tempfile.TemporaryDirectory() as work:
            image = make_image(work, b"RU7_v1.00.00_20220613_01.bin").decode()
            globals()[only](work, image)
        sys.exit(1 if failures else 0)
    with tempfile.TemporaryDirectory() as work:
        image = make_image(work, b"RU7_v1.00.00_20220613_01.bin").decode()
        fork_fails(work, image)
        same_basename(work, image)
        two_interrupts(work, image)
        parent_killed(work, image, at_prompt=False)
        parent_killed(work, image, at_prompt=True)
        crafted_names(work)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
