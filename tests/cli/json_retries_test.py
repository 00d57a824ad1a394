#!/usr/bin/env python3
"""plcburn --json against plcsim with fault plans that make plcburn retry:
the retry events count what the transcript shows was sent again, on one port
and on several at once (with the summary table's retries column).

  json_retries_test.py PLCBURN PLCSIM MAKE_IMAGE_PY
"""

import os
import subprocess
import sys
import tempfile
import time

from plcsim_runs import check, events_of, failures, port_transcript, start_sim

PLCBURN, PLCSIM, MAKE_IMAGE = sys.argv[1:4]

# Each fault plan with what it costs: the failed attempts (what the events
# count) and the requests sent again (what the transcript shows). An exchange
# that runs out of attempts is not sent a seventh time.
CASES = [
    # name, faults, status, final message, failed attempts, sent again
    ("recovered",
     ["kind=badlrc,req=handshake", "kind=refusal,req=block,index=5,count=2",
      "kind=refusal,req=block,index=400,count=3"],
     0, "INFORMATION: Firmware update is SUCCESSFUL", 6, 6),
    ("boot-id once",
     ["kind=garbage,req=boot-id"],
     0, "INFORMATION: Firmware update is SUCCESSFUL", 1, 1),
    # Six refusals of one block: the run fails right after them.
    ("exhausted",
     ["kind=badlrc,req=handshake", "kind=refusal,req=block,index=7,count=6"],
     7, "ERROR: Firmware update is FAILED", 7, 6),
]


def fault_options(faults):
    return [opt for fault in faults for opt in ("--fault", fault)]


def transcript_resends(path):
    """Requests sent again: the input thrown away, then the same bytes as the
    request before."""
    last_tx, purged, resends = None, False, 0
    for line in open(path, encoding="utf-8"):
        if line.startswith("#"):
            continue
        _, _, record = line.rstrip("\n").partition(" ")
        kind, _, rest = record.partition(" ")
        if kind == "PURGE":
            purged = True
        elif kind == "TX":
            resends += purged and rest == last_tx
            last_tx, purged = rest, False
    return resends


def transcript_end(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    end = lines[-2].split(" ", 2)[2] if lines[-2].split(" ")[1] == "END" else None
    status = int(lines[-1].split(" ")[2]) if lines[-1].split(" ")[1] == "EXIT" else None
    return end, status


def check_port(what, events, transcript, status, final, told, resent):
    """One port's events against its exit status, its final message and its
    transcript."""
    kinds = [e.get("event") for e in events]
    check(kinds[:1] == ["start"] and kinds[-2:] == ["final", "exit"],
          f"{what}: start first, final and exit last: {kinds}")
    if not check(len(events) >= 2, f"{what}: no events"):
        return
    check(events[-1].get("status") == status,
          f"{what}: exit event {events[-1]} against exit status {status}")
    check(f"{events[-2].get('caption')}: {events[-2].get('text')}" == final,
          f"{what}: final event {events[-2]}, not {final!r}")
    totals = [e.get("total_errors") for e in events if e.get("event") == "retry"]
    check(all(isinstance(n, int) for n in totals) and totals == sorted(set(totals)),
          f"{what}: retry totals do not grow: {totals}")
    check(totals[-1:] == [told], f"{what}: the retry events count {totals}, not {told}")
    if "final" in kinds and "retry" in kinds:
        last_retry = len(kinds) - 1 - kinds[::-1].index("retry")
        check(last_retry < kinds.index("final"), f"{what}: a retry told after the final message")
    check(transcript_resends(transcript) == resent,
          f"{what}: the transcript sends {transcript_resends(transcript)} requests again, "
          f"not {resent}")
    check(transcript_end(transcript) == (final, status),
          f"{what}: the transcript ends with {transcript_end(transcript)}")


def single_ports(work, image):
    for name, faults, status, final, told, resent in CASES:
        link, sim = start_sim(PLCSIM, work, "tty", *fault_options(faults))
        transcript = os.path.join(work, "burn.txt")
        burn = subprocess.run([PLCBURN, "--image", image, "--port", link, "--yes", "--json",
                               "--transcript", transcript],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=120)
        if status != 0:
            sim.terminate()  # it waits for blocks that never come
        sim.wait(timeout=60)
        check(burn.returncode == status, f"{name}: exit status {burn.returncode}, not {status}")
        check(final in burn.stderr.splitlines(), f"{name}: the person is not told {final!r}")
        check_port(name, events_of(burn.stdout, name), transcript, burn.returncode, final, told,
                   resent)
        print(f"done [{name}]")


def several_ports(work, image):
    """Two PLCs at once with different plans: each port's events, transcript
    and summary row tell its own retries."""
    runs = [CASES[0], CASES[2]]
    sims = [start_sim(PLCSIM, work, f"tty{i}", *fault_options(run[1])) for i, run in enumerate(runs)]
    transcript = os.path.join(work, "many.txt")
    args = [PLCBURN, "--image", image, "--yes", "--json", "--transcript", transcript]
    for link, _ in sims:
        args += ["--port", link]
    burn = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=180)
    for _, sim in sims:
        sim.terminate()
        sim.wait(timeout=60)
    check(burn.returncode == max(run[2] for run in runs),
          f"ports: exit status {burn.returncode}:\n{burn.stderr}")
    events = events_of(burn.stdout, "ports")
    for (link, _), (name, _, status, final, told, resent) in zip(sims, runs):
        own = [e for e in events if e.get("port") == link]
        check_port(f"ports {name}", own, port_transcript(transcript, link), status, final,
                   told, resent)
        row = [line.split() for line in burn.stderr.splitlines() if line.startswith(link + " ")]
        check(len(row) == 1 and row[0][1] == str(status) and row[0][4] == str(told),
              f"ports: the summary row of {link} is {row}, not status {status}, retries {told}")
    print("done [ports]")


def main():
    with tempfile.TemporaryDirectory() as work:
        image = os.path.join(work, "RU7_v1.00.00_20220613_01.bin")
        subprocess.run([sys.executable, MAKE_IMAGE, image, "65536", "0x1818"], check=True)
        single_ports(work, image)
        several_ports(work, image)
    print("PASS" if not failures else f"{len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
