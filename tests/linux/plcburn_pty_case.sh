#!/usr/bin/env bash
# plcburn against plcsim on a pseudo-terminal, in real time: one case a call.
#   plcburn_pty_case.sh PLCBURN PLCSIM IMAGE MODEL CASE
# The image is the one built into PLCBURN; MODEL is the model it presets.
# CASE: see the table below; on-terminal runs in on_terminal.py.
set -euo pipefail
plcburn=$1 plcsim=$2 image=$3 model=$4 case=$5
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
sim_pid="" burn_pid="" tmux_server=""
cleanup() {
  for pid in $burn_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  [ -z "$tmux_server" ] || tmux -L "$tmux_server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$case]: $*"
  echo "--- plcburn output"; cat "$work"/burn*.out 2>/dev/null || true
  echo "--- transcript tail"; tail -5 "$work/burn.txt" 2>/dev/null || true
  echo "--- plcsim output"; cat "$work/sim.err" 2>/dev/null || true
  exit 1
}

# A PLC that answers at once and erases fast: the cases that go through the
# erase need not wait for it.
fast_plc=(--erase-latency-us 200 --reply-latency-us 50)

# Starts plcsim with the given options and waits for its terminal.
start_sim() {
  "$plcsim" --model "$model" --link "$work/tty" --timeout 180 "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -e "$work/tty" ] && return 0
    sleep 0.05
  done
  fail "plcsim made no terminal"
}

# Runs plcburn with the given options, no terminal on stdin; sets burn_rc.
run_burn() {
  set +e
  "$plcburn" "$@" </dev/null >"$work/burn.out" 2>&1
  burn_rc=$?
  set -e
}

# Starts plcburn in the background, waits until its output shows PATTERN,
# sends SIGNALS (a few ms apart) and waits for its end; sets burn_rc and stop_ms.
interrupt_burn() {  # PATTERN SIGNALS plcburn-options...
  local pattern=$1 signals=$2 signal
  shift 2
  # Not the last run's output: the shell truncates the file only in the child.
  rm -f "$work/burn.out"
  "$plcburn" "$@" </dev/null >"$work/burn.out" 2>&1 &
  burn_pid=$!
  for _ in $(seq 600); do
    grep -q -- "$pattern" "$work/burn.out" 2>/dev/null && break
    sleep 0.05
  done
  grep -q -- "$pattern" "$work/burn.out" || fail "plcburn never showed '$pattern'"
  local start end
  start=$(date +%s%N)
  for signal in $signals; do
    kill -"$signal" "$burn_pid"
    sleep 0.005
  done
  set +e; wait "$burn_pid"; burn_rc=$?; set -e
  end=$(date +%s%N)
  burn_pid=""
  stop_ms=$(( (end - start) / 1000000 ))
}

expect_burn() {  # RC MESSAGE
  [ "$burn_rc" -eq "$1" ] || fail "plcburn exit status $burn_rc, expected $1"
  grep -qxF -- "$2" "$work/burn.out" || fail "no line '$2'"
}

stop_sim() {  # leaves sim_rc
  kill -TERM "$sim_pid" 2>/dev/null || true
  set +e; wait "$sim_pid"; sim_rc=$?; set -e
  sim_pid=""
}

# plcsim ends by itself once the final EOT is acknowledged and the tool let go,
# and tells by its exit status whether it holds exactly the image.
expect_sim_holds_image() {
  set +e; wait "$sim_pid"; sim_rc=$?; set -e
  sim_pid=""
  [ "$sim_rc" -eq 0 ] || fail "plcsim does not hold exactly the image (exit $sim_rc)"
}

usb_model() { grep -q "^Link:  USB\|REPLUG" "$work/burn.out"; }
success_line() {
  if usb_model; then
    echo "Information: Firmware update is SUCCESSFUL!, please REPLUG the USB cable"
  else
    echo "INFORMATION: Firmware update is SUCCESSFUL"
  fi
}

# The tool side of the terminal as a person left it: not plcsim's raw mode.
set_tty_cooked() { stty -F "$work/tty" sane 2400; stty -F "$work/tty" -g >"$work/tty.before"; }
expect_tty_restored() {
  stty -F "$work/tty" -g | cmp -s - "$work/tty.before" ||
    fail "the port's settings were not restored: $(stty -F "$work/tty" -a | head -4)"
}

# An interrupted run: its end within a second, its status, its message, the
# transcript's footer and the port's settings; then a run that finishes.
expect_interrupted() {  # INTERRUPTED-MESSAGE
  [ "$stop_ms" -lt 1000 ] || fail "the stop took $stop_ms ms"
  expect_burn 130 "$1"
  [ "$(tail -2 "$work/burn.txt" | head -1 | cut -d' ' -f2-)" = "END $1" ] ||
    fail "no END record in the transcript"
  tail -1 "$work/burn.txt" | grep -qE "EXIT 130$" || fail "no EXIT 130 record in the transcript"
  expect_tty_restored
}
finish_update() {
  run_burn --port "$work/tty" --yes
  expect_burn 0 "$(success_line)"
  expect_sim_holds_image
}

# Runs plcburn in a tmux window COLUMNS wide and 24 rows high, as a person at
# a terminal would; sets burn_rc and leaves the window with its scrollback, as
# the person could scroll back through it, in $work/burn-screen.out.
on_tmux() {  # COLUMNS plcburn-options...
  local columns=$1
  shift
  command -v tmux >/dev/null || { echo "SKIP [$case]: no tmux (scripts/install-deps installs it)"; exit 77; }
  tmux_server="plcburn-pty-$$"
  rm -f "$work/burn.rc"
  tmux -L "$tmux_server" -f /dev/null new-session -d -x "$columns" -y 24 \
    "$(printf '%q ' "$plcburn" "$@"); echo \$? >$(printf '%q' "$work/burn.rc"); sleep 600"
  for _ in $(seq 1200); do
    [ -s "$work/burn.rc" ] && break
    sleep 0.1
  done
  tmux -L "$tmux_server" capture-pane -p -S - -E - >"$work/burn-screen.out"
  tmux -L "$tmux_server" kill-server
  tmux_server=""
  [ -s "$work/burn.rc" ] || fail "plcburn did not end in tmux"
  burn_rc=$(cat "$work/burn.rc")
}

nothing_erased="INTERRUPTED: nothing was erased; the PLC keeps its firmware (or waits in its bootloader if it had been asked to restart). Run plcburn again to update it."
erase_begun="INTERRUPTED: the erase had begun, so the PLC holds an incomplete image. Restart the PLC (replug the USB cable, or power it off and on), then run plcburn again to finish the update."

case "$case" in
  update)
    start_sim --expect "$image" --exit-after-update --transcript "$work/sim.jsonl"
    run_burn --port "$work/tty" --yes --transcript "$work/burn.txt"
    expect_sim_holds_image
    expect_burn 0 "$(success_line)"
    if usb_model; then
      # Once: the follow-up sent just before the close restarts the PLC into
      # its bootloader, so the second pass finds it there.
      [ "$(grep -cxF "Information: Please REPLUG the USB Cable, and then press OK to continue" "$work/burn.out")" -eq 1 ] ||
        fail "not exactly one replug prompt"
      grep -q '"event":"bootloader (replugged)"' "$work/sim.jsonl" || fail "plcsim saw no replug"
    else
      ! grep -q "REPLUG\|POWER OFF" "$work/burn.out" || fail "this COM model restarts by itself: no prompt"
    fi
    grep -qx "waiting [0-9] s for the PLC to restart" "$work/burn.out" || fail "the wait was not shown"
    grep -q "SET 115200 8N1" "$work/burn.txt" || fail "no switch to the fast line settings"
    grep -q "^[0-9.]* TX 02 01 FE" "$work/burn.txt" || fail "the transcript has no first block"
    grep -q '^# image: .*SHA-256 [0-9a-f]\{64\}$' "$work/burn.txt" || fail "no image in the transcript header"
    grep -q '^[0-9.]* OPEN .*tty -> /dev/pts/' "$work/burn.txt" || fail "the transcript names no device"
    grep -q 'TX 3A .*  ":006401590141"$' "$work/burn.txt" || fail "no first-stage frame as text"
    tail -1 "$work/burn.txt" | grep -qE "EXIT 0$" || fail "no EXIT record in the transcript"
    ;;
  run-mode)
    # Stage 1 refused: the PLC is in RUN mode; nothing is erased. The port is
    # named relative to the working directory.
    start_sim --start run
    set_tty_cooked
    cd "$work"
    run_burn --port ./tty --yes
    cd - >/dev/null
    expect_burn 5 "ERROR: PLC in RUN MODE"
    expect_tty_restored
    stop_sim
    grep -q "0 ERASE, 0 blocks accepted" "$work/sim.err" || fail "the PLC was erased or written"
    ;;
  flash-write-error)
    # The bootloader cannot write the third block.
    start_sim --fault kind=flasherror,req=block,index=2
    run_burn --port "$work/tty" --yes
    expect_burn 8 "ERROR: Flash write error, maybe due to flash write protection. RE-POWER PLC and update FW again"
    stop_sim
    grep -q "2 blocks accepted" "$work/sim.err" || fail "plcsim did not stop at the third block"
    ;;
  late-ack)
    # Block 5 acknowledged 3500 ms late (after plcburn's 3000 ms read), the
    # last block (512: sequence number 0) lost on the line every time; the
    # bootloader acknowledges EOT whatever it holds. The late ACK must not
    # answer the copy of block 5 and shift every later one: the last block fails.
    start_sim --fault kind=late,req=block,index=4,delay=3500 \
              --fault kind=noreply,req=block,index=511,count=6
    run_burn --port "$work/tty" --yes --transcript "$work/burn.txt"
    expect_burn 7 "ERROR: Firmware update is FAILED"
    stop_sim
    grep -q ", 511 blocks accepted" "$work/sim.err" || fail "plcsim does not hold blocks 1 to 511"
    # Sequence number 0: block 256 once, block 512 six times.
    [ "$(grep -c " TX 02 00 FF " "$work/burn.txt")" -eq 7 ] || fail "the last block not sent six times"
    # The erase sequence's EOT comes before the first block; none may follow it.
    ! awk '/ TX 02 01 FE/ { blocks = 1 } blocks && / TX 04$/' "$work/burn.txt" | grep -q . ||
      fail "EOT sent after a failed block"
    ;;
  late-ack-recovered)
    # The same late ACK, block 40 lost once: a true success.
    start_sim --expect "$image" --exit-after-update \
              --fault kind=late,req=block,index=4,delay=3500 --fault kind=noreply,req=block,index=511
    run_burn --port "$work/tty" --yes
    set +e; wait "$sim_pid"; sim_rc=$?; set -e
    sim_pid=""
    [ "$sim_rc" -eq 0 ] || fail "plcsim does not hold exactly the image (exit $sim_rc)"
    expect_burn 0 "INFORMATION: Firmware update is SUCCESSFUL"
    ;;
  link-vanishes)
    # The terminal goes away while blocks go out, as a USB-serial adapter
    # pulled out: the run ends at once (not after six attempts of 3 s) with
    # the transfer's message and plcburn's line naming the cause and the
    # PLC's state; the transcript records the system's error.
    start_sim --fault kind=pull,after=20000
    started=$(date +%s%N)
    run_burn --port "$work/tty" --yes --transcript "$work/burn.txt"
    took_ms=$(( ($(date +%s%N) - started) / 1000000 ))
    expect_burn 7 "ERROR: Firmware update is FAILED"
    grep -qF "plcburn: the link to the PLC is gone (Input/output error); the erase had begun" \
      "$work/burn.out" || fail "no line naming the lost link"
    grep -q " LINK-LOST Input/output error" "$work/burn.txt" || fail "the transcript has no LINK-LOST"
    [ "$(grep -c " ATTEMPT-FAILED " "$work/burn.txt")" -eq 1 ] || fail "attempts spent on a lost link"
    # One read constant at most after the terminal went; the erase and 20000
    # bytes before it take a few seconds.
    [ "$took_ms" -lt 12000 ] || fail "the run took $took_ms ms"
    stop_sim
    ;;
  never-restart)
    # The running firmware takes every restart request and keeps running.
    start_sim --never-restart
    run_burn --port "$work/tty" --yes
    expect_burn 9 "ERROR: PLC DOES NOT enter the bootloader, RE-POWER PLC and update FW again"
    stop_sim
    grep -q "3 restart requests, 0 ERASE, 0 blocks accepted" "$work/sim.err" ||
      fail "not three restart requests with nothing erased"
    ;;
  no-link)
    # The port named whole, and why it cannot be opened; --quiet shows no more.
    run_burn --port "$work/x/no-such-tty" --yes --quiet
    [ "$(wc -l <"$work/burn.out")" -eq 2 ] || fail "--quiet shows more than the message and reason"
    expect_burn 4 "ERROR: CANNOT open $work/x/no-such-tty Port!!!"
    grep -A1 -xF "ERROR: CANNOT open $work/x/no-such-tty Port!!!" "$work/burn.out" |
      grep -qxF "No such file or directory" || fail "no reason under the message"
    ;;
  port-busy)
    # Another program holds the port's lock.
    start_sim
    exec 9<"$work/tty"
    flock -x 9
    run_burn --port "$work/tty" --yes
    exec 9<&-
    expect_burn 4 "ERROR: CANNOT open $work/tty Port!!!"
    grep -qxF "Device or resource busy" "$work/burn.out" || fail "no reason under the message"
    grep -q "^Another program holds the port" "$work/burn.out" || fail "no advice under the reason"
    ;;
  transcript-is-port)
    start_sim --transcript "$work/sim.jsonl"
    run_burn --port "$work/tty" --yes --transcript "$work/tty"
    [ "$burn_rc" -eq 2 ] || fail "plcburn exit status $burn_rc, expected 2"
    grep -q "^plcburn: --transcript .* is a device" "$work/burn.out" || fail "no refusal"
    stop_sim
    ! grep -q '"dir":"to_plc"' "$work/sim.jsonl" || fail "the PLC received something"
    ;;
  pipe-closed)
    # The reader of plcburn's output goes away while the PLC is programmed:
    # the update still finishes. Slow block answers keep the transfer going
    # for a few progress lines after the reader has gone.
    start_sim --expect "$image" --exit-after-update --reply-latency-us 4000
    set +e
    "$plcburn" --port "$work/tty" --yes </dev/null 2>&1 | grep -q -m1 "Status: Programming"
    statuses=("${PIPESTATUS[@]}")
    set -e
    [ "${statuses[1]}" -eq 0 ] || fail "the reader never saw programming"
    [ "${statuses[0]}" -eq 0 ] || fail "plcburn exit status ${statuses[0]}, expected 0"
    expect_sim_holds_image
    ;;
  interrupt-stage1)
    # SIGTERM and SIGHUP while the PLC's firmware does not answer (the first
    # at once, the second once the retry is shown): nothing erased; the next
    # run (the PLC answers again) updates it.
    start_sim --expect "$image" --exit-after-update "${fast_plc[@]}" \
      --fault kind=noreply,req=id,count=3
    set_tty_cooked
    interrupt_burn "-> :006401594944B5" TERM --port "$work/tty" --yes --verbose --transcript "$work/burn.txt"
    expect_interrupted "$nothing_erased"
    interrupt_burn "no answer to identifier query, attempt 2 of 6" HUP \
      --port "$work/tty" --yes --transcript "$work/burn.txt"
    expect_interrupted "$nothing_erased"
    finish_update
    ;;
  interrupt-programming)
    # Ctrl-C while the PLC is programmed (its answer to block 5 held back
    # for 2 s): it holds part of an image; once it has been restarted the
    # next run finishes the update.
    start_sim --expect "$image" --exit-after-update "${fast_plc[@]}" \
      --fault kind=late,req=block,index=5,delay=2000
    set_tty_cooked
    interrupt_burn "Status: Programming" INT --port "$work/tty" --yes --transcript "$work/burn.txt"
    expect_interrupted "$erase_begun"
    kill -USR1 "$sim_pid"
    finish_update
    ;;
  interrupt-twice)
    # A second signal ends at once, before the worker has reached its end:
    # the port's settings are put back all the same. The PLC is erasing (its
    # answer to the sixth ERASE held back for 2 s): the erase has begun.
    start_sim "${fast_plc[@]}" --fault kind=late,req=boot-erase,index=5,delay=2000
    set_tty_cooked
    interrupt_burn "Status: Erasing" "INT TERM" --port "$work/tty" --yes --transcript "$work/burn.txt"
    [ "$stop_ms" -lt 1000 ] || fail "the stop took $stop_ms ms"
    expect_burn 130 "$erase_begun"
    [ "$(tail -2 "$work/burn.txt" | head -1 | cut -d' ' -f2-)" = "END $erase_begun (ended at once)" ] ||
      fail "no END record of an end at once in the transcript"
    expect_tty_restored
    ;;
  prompt-on-terminal)
    # A USB model's replug prompt with standard output in a file: the prompt
    # waits on the terminal, the file gets none of it; Ctrl-C at the prompt
    # ends the run, and the next run (the PLC now in its bootloader) finishes.
    if ! "$plcburn" --version | grep -q "^Link:  USB"; then
      echo "SKIP [$case]: the built-in image's model restarts without a prompt"
      exit 77
    fi
    start_sim --expect "$image" --exit-after-update "${fast_plc[@]}"
    python3 "$here/on_terminal.py" "$work/burn-terminal.out" "$work/burn.out" \
      "Press Enter to continue... " \
      "$plcburn" --port "$work/tty" --transcript "$work/burn.txt" || fail "on_terminal.py: $?"
    [ "$(cat "$work/burn.out.rc")" -eq 130 ] || fail "exit status $(cat "$work/burn.out.rc"), expected 130"
    grep -qF "Information: Please REPLUG the USB Cable" "$work/burn-terminal.out" || fail "no prompt on the terminal"
    ! grep -q "REPLUG\|Press Enter\|Status:" "$work/burn.out" || fail "the prompt went to standard output"
    grep -qxF "$nothing_erased" "$work/burn.out" || fail "no final message on standard output"
    grep -qE "PROMPT not answered: stopped$" "$work/burn.txt" || fail "the transcript has no prompt record"
    finish_update
    ;;
  status-line)
    # One update in a window 80 columns wide, where the status line is wider
    # than the window, and 120 wide, where the wait's "| waiting 1 s ..."
    # makes it so: redrawn in place, it leaves one line in the scrollback, and
    # the last shows the transfer's end.
    for columns in 80 120; do
      start_sim --expect "$image" --exit-after-update "${fast_plc[@]}"
      on_tmux "$columns" --port "$work/tty" --yes
      expect_sim_holds_image
      [ "$burn_rc" -eq 0 ] || fail "plcburn exit status $burn_rc at $columns columns"
      [ "$(grep -c "^Status:" "$work/burn-screen.out")" -eq 1 ] ||
        fail "not one status line at $columns columns: $(grep -c "^Status:" "$work/burn-screen.out")"
      grep -B1 -xF "$(success_line)" "$work/burn-screen.out" | head -1 |
        grep -q "^Status: Programming  Progress: 100 %" ||
        fail "the last status line before the final message is not 100 % at $columns columns"
      rm -f "$work/tty"
    done
    ;;
  ports-lines)
    # Two ports whose live lines are wider than an 80-column window: the
    # block is redrawn in place, so each port has one live line in the
    # scrollback (the summary table names it again, without the colon).
    ports=()
    for name in the-first-plc-on-a-rather-long-path the-second-plc-on-a-rather-long-path; do
      mkdir -p "$work/$name"
      "$plcsim" --model "$model" --link "$work/$name/tty" --timeout 180 --expect "$image" \
        --exit-after-update "${fast_plc[@]}" >"$work/sim-$name.out" 2>"$work/sim-$name.err" &
      sim_pid="$sim_pid $!"
      ports+=(--port "$work/$name/tty")
    done
    for name in the-first-plc-on-a-rather-long-path the-second-plc-on-a-rather-long-path; do
      for _ in $(seq 100); do [ -e "$work/$name/tty" ] && break; sleep 0.05; done
    done
    on_tmux 80 "${ports[@]}" --yes
    [ "$burn_rc" -eq 0 ] || fail "plcburn exit status $burn_rc"
    for name in the-first-plc-on-a-rather-long-path the-second-plc-on-a-rather-long-path; do
      [ "$(grep -cF "$work/$name/tty: " "$work/burn-screen.out")" -eq 1 ] ||
        fail "not one live line for $name: $(grep -cF "$work/$name/tty: " "$work/burn-screen.out")"
    done
    for pid in $sim_pid; do
      set +e; wait "$pid"; sim_rc=$?; set -e
      [ "$sim_rc" -eq 0 ] || fail "a plcsim does not hold exactly the image (exit $sim_rc)"
    done
    sim_pid=""
    ;;
  *)
    echo "unknown case $case"; exit 2 ;;
esac
echo "PASS [$case]"
