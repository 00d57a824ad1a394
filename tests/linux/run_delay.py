#!/usr/bin/env python3
"""Runs a command and writes, when it has ended, the seconds it spent on a CPU
and the seconds it was ready to run but waiting for one (the kernel's
schedstat run delay: the machine's share of its time, not its own).
Passes the command's exit status through.

  run_delay.py OUT_FILE COMMAND [ARG...]    OUT_FILE gets "cpu_s waiting_s"
"""

import os
import signal
import subprocess
import sys


def main():
    out, command = sys.argv[1], sys.argv[2:]
    child = subprocess.Popen(command)
    # Whoever stops this wrapper means the command.
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda number, _frame: child.send_signal(number))
    # Still a zombie after this: its /proc entry keeps the final figures.
    while True:
        try:
            os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
            break
        except InterruptedError:
            continue
    with open(f"/proc/{child.pid}/schedstat") as stat:
        on_cpu_ns, waiting_ns = (int(x) for x in stat.read().split()[:2])
    status = child.wait()
    with open(out, "w") as f:
        f.write(f"{on_cpu_ns / 1e9:.3f} {waiting_ns / 1e9:.3f}\n")
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
