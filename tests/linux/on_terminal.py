#!/usr/bin/env python3
"""Runs a command with a terminal on its standard input and error, as a person
at a terminal would, and standard output in a file; once the terminal shows
TEXT, presses Ctrl-C on that terminal.

  on_terminal.py TERMINAL-LOG STDOUT-FILE TEXT COMMAND...

Writes what the terminal showed to TERMINAL-LOG and the command's exit status
(128 + signal when a signal ended it) to STDOUT-FILE.rc.
"""
import fcntl
import os
import select
import subprocess
import sys
import termios
import time

log_path, out_path, text = sys.argv[1:4]
command = sys.argv[4:]

master, slave = os.openpty()


def take_terminal():
    # The terminal becomes the command's controlling terminal, so that Ctrl-C
    # typed on it is a SIGINT from the kernel, not from us.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


with open(out_path, "wb") as out:
    proc = subprocess.Popen(command, stdin=slave, stdout=out, stderr=slave,
                            start_new_session=True, preexec_fn=take_terminal)
os.close(slave)

shown = b""
pressed = False
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the command has gone and the terminal with it
            chunk = b""
        if not chunk and proc.poll() is not None:
            break
        shown += chunk
    if not pressed and text.encode() in shown:
        os.write(master, b"\x03")
        pressed = True
    if proc.poll() is not None and not ready:
        break
if proc.poll() is None:
    proc.kill()
rc = proc.wait()
with open(log_path, "wb") as log:
    log.write(shown)
with open(out_path + ".rc", "w") as f:
    f.write(str(rc if rc >= 0 else 128 - rc))
sys.exit(0 if pressed else 1)
