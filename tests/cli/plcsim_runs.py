"""What the plcburn --json tests share: the list of failed checks, plcsim on a
terminal of its own, and standard output read as one JSON object a line."""

import json
import os
import subprocess
import time

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}")
    return ok


def start_sim(plcsim, work, name, *options, model="RU7"):
    """plcsim for MODEL on a new terminal linked at WORK/NAME; -> (link, process)."""
    link = os.path.join(work, name)
    sim = subprocess.Popen([plcsim, "--model", model, "--link", link, "--timeout", "120",
                            "--exit-after-update", *options],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for _ in range(100):
        if os.path.exists(link):
            break
        time.sleep(0.05)
    return link, sim


def events_of(stdout, what="stdout"):
    """Every line must be one JSON object."""
    events = []
    for line in stdout.splitlines():
        try:
            event = json.loads(line)
            check(isinstance(event, dict), f"{what}: a line is not an object: {line!r}")
            events.append(event)
        except json.JSONDecodeError:
            check(False, f"{what}: a line of stdout is not JSON: {line!r}")
    return events


def port_transcript(transcript, link):
    """The transcript plcburn writes for the port at the path LINK (not under
    /dev) when several run: the whole path, "/" written as %2F. The links these
    tests make hold no other byte that is escaped."""
    return f"{transcript}.{link.replace('/', '%2F')}"
