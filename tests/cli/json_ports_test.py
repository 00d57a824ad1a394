#!/usr/bin/env python3
"""plcburn --json and several ports at once, against plcsim on pseudo-terminals.

  json_ports_test.py PLCBURN PLCSIM MAKE_IMAGE_PY
"""

import hashlib
import json
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time

from plcsim_runs import check, events_of, failures, start_sim

PLCBURN, PLCSIM, MAKE_IMAGE = sys.argv[1:4]


def transcript_story(path):
    """The person-facing records of a transcript: messages and prompts in order,
    the answers, the final message and the exit status."""
    shown, answers, end, status, fast = [], 0, None, None, False
    for line in open(path, encoding="utf-8"):
        _, _, record = line.rstrip("\n").partition(" ")
        kind, _, rest = record.partition(" ")
        if kind == "MESSAGE":
            shown.append(rest)
        elif kind == "PROMPT":
            answers += 1
        elif kind == "END":
            end = rest
        elif kind == "EXIT":
            status = int(rest)
        elif record == "SET 115200 8N1":
            fast = True
    return shown, answers, end, status, fast


def single_port(work):
    """A whole KQ200 update (a USB model: the replug prompt) with --json and a
    transcript: the events tell the transcript's story."""
    image = os.path.join(work, "KQ200_v1.12.10_20220613_01.bin")
    subprocess.run([sys.executable, MAKE_IMAGE, image, "65536", "0x1515"], check=True)
    link, sim = start_sim(PLCSIM, work, "tty", "--expect", image, model="KQ200")
    transcript = os.path.join(work, "burn.txt")
    burn = subprocess.run([PLCBURN, "--image", image, "--port", link, "--yes", "--json",
                           "--transcript", transcript],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    check(sim.wait(timeout=60) == 0, "json: plcsim does not hold exactly the image")
    events = events_of(burn.stdout)
    kinds = [e.get("event") for e in events]
    check(kinds[:1] == ["start"] and kinds[-2:] == ["final", "exit"],
          f"json: start first, final and exit last: {kinds}")
    check(all(e.get("port") == link for e in events), "json: every event names the port")
    start, final, end = events[0], events[-2], events[-1]
    digest = hashlib.sha256(open(image, "rb").read()).hexdigest()
    check((start.get("model"), start.get("image"), start.get("size"), start.get("sha256"))
          == ("KQ200", os.path.basename(image), 65536, digest), f"json: start event {start}")
    check(isinstance(start.get("version"), str) and start["version"], "json: start has the version")
    check(end.get("status") == burn.returncode == 0,
          f"json: exit event {end} against exit status {burn.returncode}")
    check((final.get("caption"), final.get("text")) ==
          ("Information", "Firmware update is SUCCESSFUL!, please REPLUG the USB cable"),
          f"json: final event {final}")
    phases = [e["phase"] for e in events if e.get("event") == "phase"]
    check("Erasing" in phases and "Programming" in phases
          and phases.index("Erasing") < phases.index("Programming"),
          f"json: phases in order: {phases}")
    progress = [e for e in events if e.get("event") == "progress"]
    times = [e["t"] for e in progress if e.get("percent") != 100]
    check(all(b - a >= 0.99 for a, b in zip(times, times[1:])),
          f"json: progress at most once a second: {times}")
    check(progress and progress[-1].get("percent") == 100,
          f"json: the last progress of a successful transfer is not 100 %: {progress[-1:]}")

    # The same story as the transcript: every message and prompt shown, each
    # answer, the final message, the exit status, and programming at 115200.
    shown, answers, ending, status, fast = transcript_story(transcript)
    told = [f"{e['caption']}: {e['text']}" for e in events if e.get("event") in ("message", "prompt")]
    check(told == shown, f"json: messages and prompts {told} against the transcript's {shown}")
    check(kinds.count("answered") == answers == 1,
          f"json: {kinds.count('answered')} answers against the transcript's {answers}")
    check(ending == f"{final['caption']}: {final['text']}" and status == end["status"],
          f"json: the transcript ends with {ending!r}, {status}")
    check(fast == ("Programming" in phases), "json: programming without the fast line settings")
    print("PASS [json]" if not failures else "done [json]")


def several_ports(work, image):
    # The second PLC is in RUN mode: it is refused, the others are updated.
    sims = [start_sim(PLCSIM, work, f"tty{i}", *options) for i, options in
            enumerate((["--expect", image], ["--start", "run"], ["--expect", image]))]
    args = [PLCBURN, "--image", image, "--yes", "--json"]
    for link, _ in sims:
        args += ["--port", link]
    burn = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=180)
    sims[1][1].terminate()  # refused: it waits for an update that never comes
    results = [sim.wait(timeout=60) for _, sim in sims]
    check(results[0] == 0 and results[2] == 0,
          f"ports: the other PLCs do not hold the image: {results}")
    check(burn.returncode == 5, f"ports: the worst status is 5, not {burn.returncode}")
    events = events_of(burn.stdout)
    for (link, _), status in zip(sims, (0, 5, 0)):
        own = [e for e in events if e.get("port") == link]
        check(own and own[0].get("event") == "start" and own[-1] == {**own[-1], "event": "exit",
                                                                    "status": status},
              f"ports: {link} does not run from start to exit {status}")
        row = [line for line in burn.stderr.splitlines() if line.startswith(link + " ")]
        check(len(row) == 1 and row[0].split()[1] == str(status),
              f"ports: the summary row of {link}: {row}")
    print("PASS [ports]" if not failures else "done [ports]")


def prompts_per_port(work):
    """Without --yes, on a terminal: each port's replug prompt waits for its own
    Enter, relayed by the parent, and the update goes on only then."""
    image = os.path.join(work, "KQ200_v1.12.10_20220613_01.bin")
    subprocess.run([sys.executable, MAKE_IMAGE, image, "65536", "0x1414"], check=True)
    sims = [start_sim(PLCSIM, work, f"usb{i}", "--expect", image, model="KQ200") for i in range(2)]
    master, slave = pty.openpty()
    burn = subprocess.Popen([PLCBURN, "--image", image, "--json", "--port", sims[0][0],
                             "--port", sims[1][0]], stdin=slave, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    os.close(slave)
    answered, seen, deadline = 0, "", time.monotonic() + 120
    while burn.poll() is None and time.monotonic() < deadline:
        ready, _, _ = select.select([burn.stderr], [], [], 0.2)
        if not ready:
            continue
        line = burn.stderr.readline()
        seen += line
        if line.startswith("Press Enter to answer the prompt of "):
            time.sleep(0.5)  # the PLC must wait for the person, not run ahead
            os.write(master, b"\n")
            answered += 1
    out, rest = burn.communicate(timeout=60)
    seen += rest
    os.close(master)
    results = [sim.wait(timeout=60) for _, sim in sims]
    check(burn.returncode == 0 and results == [0, 0],
          f"prompts: status {burn.returncode}, PLCs {results}:\n{seen}")
    check(answered == 2, f"prompts: {answered} Enter presses asked for, not 2:\n{seen}")
    events = events_of(out)
    for link, _ in sims:
        kinds = [e["event"] for e in events if e.get("port") == link]
        how = [e.get("how") for e in events if e.get("port") == link and e["event"] == "answered"]
        check("prompt" in kinds and how == ["enter"], f"prompts: {link}: {kinds} {how}")
    print("PASS [prompts]" if not failures else "done [prompts]")


def interrupted_ports(work, image):
    """Ctrl-C reaches every port: each stops at its next exchange with the
    interruption's own status, and so does the parent."""
    sims = [start_sim(PLCSIM, work, f"slow{i}", "--pace-wire") for i in range(2)]
    args = [PLCBURN, "--image", image, "--yes", "--json"]
    for link, _ in sims:
        args += ["--port", link]
    burn = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    programming, lines, deadline = set(), [], time.monotonic() + 120
    while len(programming) < 2 and time.monotonic() < deadline:
        line = burn.stdout.readline()
        if not line:
            break
        lines.append(line)
        event = json.loads(line)
        if event.get("phase") == "Programming":
            programming.add(event["port"])
    burn.send_signal(signal.SIGINT)
    rest, errors = burn.communicate(timeout=60)
    for _, sim in sims:
        sim.terminate()
        sim.wait(timeout=60)
    events = events_of("".join(lines) + rest)
    check(burn.returncode == 130, f"interrupt: the parent ends with {burn.returncode}:\n{errors}")
    for link, _ in sims:
        own = [e for e in events if e.get("port") == link]
        ends = [e.get("status") for e in own if e["event"] == "exit"]
        check(ends == [130], f"interrupt: {link} ends with {ends}")
        kinds = [e["event"] for e in own]
        after = kinds[kinds.index("stop") + 1:] if "stop" in kinds else []
        check("stop" in kinds and "retry" not in after and "message" not in after,
              f"interrupt: {link}: a failure told after the stop: {kinds}")
        final = [e for e in own if e["event"] == "final"]
        check(len(final) == 1 and final[0].get("outcome") == "interrupted"
              and final[0].get("text", "").startswith("INTERRUPTED: the erase had begun"),
              f"interrupt: {link}: final {final}")
        row = [line for line in errors.splitlines() if line.startswith(link + " ")]
        check(len(row) == 1 and row[0].split()[4] == "0",
              f"interrupt: the summary row of {link} counts retries: {row}")
    print("PASS [interrupt]" if not failures else "done [interrupt]")


def long_port_paths(work, image):
    """Ports named by long paths: every output names them whole, the message
    of the one that cannot be opened too."""
    station = os.path.join(work, "srv", "station")
    os.makedirs(station)
    link, sim = start_sim(PLCSIM, station, "plc-1", "--expect", image)
    missing = os.path.join(station, "plc-2")
    burn = subprocess.run([PLCBURN, "--image", image, "--yes", "--json", "--port", link,
                           "--port", missing], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=180)
    check(sim.wait(timeout=60) == 0, "long: the PLC does not hold the image")
    check(burn.returncode == 4, f"long: the worst status is 4, not {burn.returncode}")
    events = events_of(burn.stdout)
    finals = {e["port"]: e for e in events if e.get("event") == "final"}
    whole = f"CANNOT open {missing} Port!!!"
    check(finals.get(missing, {}).get("text") == whole
          and finals[missing].get("outcome") == "link-not-opened",
          f"long: final event of {missing}: {finals.get(missing)}")
    check(finals.get(link, {}).get("outcome") == "success", f"long: final event of {link}")
    rows = [line for line in burn.stderr.splitlines() if line.startswith(missing + " ")]
    check(len(rows) == 1 and rows[0].endswith("ERROR: " + whole),
          f"long: the summary row of {missing}: {rows}")
    print("PASS [long]" if not failures else "done [long]")


def main():
    with tempfile.TemporaryDirectory() as work:
        image = os.path.join(work, "RU7_v1.00.00_20220613_01.bin")
        subprocess.run([sys.executable, MAKE_IMAGE, image, "65536", "0x1313"], check=True)
        single_port(work)
        several_ports(work, image)
        interrupted_ports(work, image)
        long_port_paths(work, image)
        prompts_per_port(work)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
