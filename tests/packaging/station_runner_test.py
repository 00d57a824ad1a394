#!/usr/bin/env python3
"""Runs the station's run script (plcburn-station, as installed) against a
stand-in plcburn that records its arguments and plays a run's JSON events, and
checks what a station relies on: the arguments plcburn gets, whole; one journal
line per prompt; a transcript per run that never replaces an earlier one; the
exit status; and a stop that still lets plcburn's last events through.

  station_runner_test.py INSTALLED_RUNNER
"""

import os
import signal
import subprocess
import sys
import tempfile

PROMPT = ('{"event":"prompt","port":"usb:1-4.2","t":1.021,'
          '"text":"Please REPLUG the USB Cable, and then press OK to continue",'
          '"caption":"Information"}')
PROMPT_LINE = ('<5>usb:1-4.2 needs the operator now: "Please REPLUG the USB Cable, and then '
               'press OK to continue" (nothing to press: the run goes on by itself)')

# The stand-in: its arguments NUL-separated into $FAKE_ARGS, a line into the
# transcript, $FAKE_PROMPTS prompt events, then $FAKE_STATUS; with $FAKE_WAIT
# it waits for SIGTERM and ends as plcburn does when stopped.
FAKE_PLCBURN = r"""#!/bin/bash
[ -z "${FAKE_WAIT:-}" ] || trap 'stopped=1' TERM
printf '%s\0' "$@" >"$FAKE_ARGS"
while [ $# -gt 0 ]; do [ "$1" = --transcript ] && echo "run $FAKE_RUN" >"$2"; shift; done
echo '{"event":"start","port":"usb:1-4.2","t":0.000}'
echo 'Information: something for the person' >&2
for _ in $(seq "${FAKE_PROMPTS:-1}"); do
  echo '""" + PROMPT + r"""'
  echo '{"event":"answered","port":"usb:1-4.2","t":1.021,"how":"yes-option"}'
done
if [ -n "${FAKE_WAIT:-}" ]; then
  until [ -n "${stopped:-}" ]; do sleep 0.05; done
  sleep 0.3
  echo '{"event":"final","port":"usb:1-4.2","t":2.000,"text":"INTERRUPTED"}'
  echo '{"event":"exit","port":"usb:1-4.2","t":2.001,"status":130}'
  exit 130
fi
echo '{"event":"exit","port":"usb:1-4.2","t":3.000,"status":'"${FAKE_STATUS:-0}"'}'
exit "${FAKE_STATUS:-0}"
"""

# Every run starts in the same second, as runs a clock set back would meet.
FAKE_DATE = "#!/bin/sh\necho 20261213-051500\n"


class Station:
    def __init__(self, runner, work):
        self.work = work
        self.logs = os.path.join(work, "log")
        self.args_file = os.path.join(work, "args")
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        plcburn = self._script(os.path.join(bin_dir, "plcburn"), FAKE_PLCBURN)
        self._script(os.path.join(bin_dir, "date"), FAKE_DATE)
        with open(runner, encoding="utf-8") as f:
            lines = f.read().splitlines(keepends=True)
        setting = [i for i, line in enumerate(lines) if line.startswith("plcburn=")]
        if len(setting) != 1:
            sys.exit(f"{runner} should set plcburn= once; it does {len(setting)} times")
        lines[setting[0]] = f"plcburn={plcburn}\n"
        self.runner = self._script(os.path.join(work, "plcburn-station"), "".join(lines))
        self.env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"],
                        LOGS_DIRECTORY=self.logs, FAKE_ARGS=self.args_file)
        self.runs = 0

    @staticmethod
    def _script(path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def start(self, **env):
        self.runs += 1
        return subprocess.Popen([self.runner, "1-4.2"], cwd=self.work, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True,
                                env=dict(self.env, FAKE_RUN=str(self.runs), **env))

    def run(self, **env):
        process = self.start(**env)
        journal = finish(process).splitlines()
        return process.returncode, journal

    def plcburn_args(self):
        with open(self.args_file, encoding="utf-8") as f:
            return f.read().split("\0")[:-1]


def finish(process):
    """The rest of the run's journal; a run that hangs is ended, every process."""
    try:
        return process.communicate(timeout=20)[0]
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        return process.communicate()[0] + "\n(hung: ended after 20 s)"


def check(failures, what, ok, detail=""):
    print(f"  {'ok  ' if ok else 'FAIL'} {what}{'' if ok else ': ' + detail}")
    if not ok:
        failures.append(what)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        station = Station(sys.argv[1], work)
        # A file that a wildcard in the image's path would expand to.
        open(os.path.join(work, "KQ200 spare.bin"), "w").close()

        print("a run with an image whose path has blanks and a wildcard:")
        image = "/var/lib/plcburn/images/KQ200 *.bin"
        status, journal = station.run(PLCBURN_IMAGE=image, FAKE_STATUS="7", FAKE_PROMPTS="2")
        first = os.path.join(station.logs, "1-4.2", "20261213-051500.txt")
        wanted = ["--port", "usb:1-4.2", "--yes", "--json", "--quiet", "--transcript", first,
                  "--image", image]
        check(failures, "plcburn gets the port, the station's options and the image whole",
              station.plcburn_args() == wanted, f"{station.plcburn_args()}")
        check(failures, "the exit status is plcburn's", status == 7, f"{status}")
        check(failures, "every prompt event is one line of its own",
              journal.count(PROMPT_LINE) == 2 and journal.count(PROMPT) == 2, "\n".join(journal))
        events = [line for line in journal if line.startswith("{")]
        check(failures, "the events and plcburn's own lines reach the journal unchanged",
              events[0] == '{"event":"start","port":"usb:1-4.2","t":0.000}' and
              events[1] == PROMPT and len(events) == 6 and
              events[-1] == '{"event":"exit","port":"usb:1-4.2","t":3.000,"status":7}' and
              "Information: something for the person" in journal, "\n".join(journal))
        check(failures, "the first line names the run's transcript",
              journal[0] == f"usb:1-4.2: plcburn starts; transcript {first}", journal[0])

        print("runs without an image, in the same second as the first:")
        station.run()
        station.run()
        check(failures, "no --image without PLCBURN_IMAGE", "--image" not in station.plcburn_args(),
              f"{station.plcburn_args()}")
        kept = {}
        for name in sorted(os.listdir(os.path.dirname(first))):
            with open(os.path.join(os.path.dirname(first), name), encoding="utf-8") as f:
                kept[name] = f.read()
        check(failures, "each run has a transcript of its own, none replaced",
              kept == {"20261213-051500.txt": "run 1\n", "20261213-051500-2.txt": "run 2\n",
                       "20261213-051500-3.txt": "run 3\n"}, f"{kept}")

        print("a stop (SIGTERM to the unit's every process, as systemd sends it):")
        process = station.start(FAKE_WAIT="1")
        seen = []
        while PROMPT not in seen:
            line = process.stdout.readline()
            if not line:
                break
            seen.append(line.rstrip("\n"))
        os.killpg(process.pid, signal.SIGTERM)
        journal = seen + finish(process).splitlines()
        check(failures, "plcburn's last events still reach the journal",
              journal[-1] == '{"event":"exit","port":"usb:1-4.2","t":2.001,"status":130}',
              "\n".join(journal))
        check(failures, "the unit ends with plcburn's status", process.returncode == 130,
              f"{process.returncode}")

    print("the station's run script does what the station needs" if not failures
          else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
