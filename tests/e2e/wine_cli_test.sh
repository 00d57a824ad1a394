#!/usr/bin/env bash
# plcburn-cli.exe (the shipped PE32, under wine32) against plcsim through a COM
# mapping: $WINEPREFIX/dosdevices/comN is plcsim's terminal. Each update case also runs the Linux plcburn against the
# same simulated PLC on a plain terminal: both must end with the same final
# message and exit status, since they are one front end on two systems.
#   wine_cli_test.sh PLCBURN_CLI_EXE PLCBURN PLCSIM MAKE_IMAGE_PY WORK_DIR
set -euo pipefail
exe=$1 plcburn=$2 plcsim=$3 make_image=$4 work=$5
# shellcheck source=../../cmake/wine.sh
. "$(dirname "$0")/../../cmake/wine.sh"
wine=$(wine_loader "$exe")
mkdir -p "$work"
work=$(cd "$work" && pwd)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
failures=0
sims=()

cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

check() {  # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# Nothing left over from an earlier run holds the prefix.
"$wineserver" -k 2>/dev/null || true
wine_prefix_ready || { echo "FAIL: no working Wine prefix"; exit 1; }
# COM5 and COM6 as present devices of the Ports class, as a driver registers
# them on Windows: the SetupAPI scan of --list-ports finds them there.
bash "$(dirname "$0")/com_ports_reg.sh" COM5 COM6 >"$work/serial-ports.reg"
"$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Enum\ROOT\PORTS' /f >/dev/null 2>&1 || true
"$wine" regedit /s "$("$wine" winepath -w "$work/serial-ports.reg" 2>/dev/null | tr -d '\r')" \
  >/dev/null 2>&1
# One server for every run below; its own output never mixes with theirs.
"$wineserver" -p 60 >/dev/null 2>&1 || true

winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# start_sim NAME LINK MODEL [plcsim options...]: plcsim on a new terminal at LINK.
start_sim() {
  local name=$1 link=$2 model=$3
  shift 3
  rm -f "$link"
  "$plcsim" --model "$model" --link "$link" --timeout 120 "$@" \
    >"$work/$name.sim.out" 2>"$work/$name.sim.err" &
  sims+=($!)
  for _ in $(seq 100); do [ -L "$link" ] && return 0; sleep 0.05; done
  echo "FAIL $name: plcsim made no terminal"
  failures=$((failures + 1))
}

# run NAME PROGRAM ARGS...: sets rc; stdout in NAME.out, stderr in NAME.err,
# both without Windows' carriage returns.
run() {
  local name=$1
  shift
  set +e
  "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  rc=$?
  set -e
  sed -i 's/\r$//' "$work/$name.out" "$work/$name.err"
}

final() { tail -1 "$work/$1.out"; }

image=$work/RU7_v1.00.00_20220613_01.bin
python3 "$make_image" "$image" 65536 0x1313 >/dev/null
winimage=$(winpath "$image")

# --- --list-ports shows the mapped ports --------------------------------
run list "$wine" "$exe" --list-ports
check "--list-ports exits 0" [ "$rc" = 0 ]
check "--list-ports shows COM5 and COM6" grep -qx COM5 "$work/list.out"
check "--list-ports shows COM6" grep -qx COM6 "$work/list.out"

# --- update cases: Windows and Linux side by side -----------------------
# NAME | plcsim options | expected status | expected final message
cases=(
  "whole-update|--exit-after-update --expect $image|0|INFORMATION: Firmware update is SUCCESSFUL"
  "run-mode|--start run|5|ERROR: PLC in RUN MODE"
  "flash-error|--fault kind=flasherror,req=block,index=3|8|ERROR: Flash write error, maybe due to flash write protection. RE-POWER PLC and update FW again"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name simopts want_rc want_final <<<"$row"
  # shellcheck disable=SC2086
  start_sim "$name-win" "$WINEPREFIX/dosdevices/com5" RU7 --erase-latency-us 200 $simopts
  run "$name-win" "$wine" "$exe" --image "$winimage" --port COM5 --yes
  # shellcheck disable=SC2086
  start_sim "$name-linux" "$work/tty" RU7 --erase-latency-us 200 $simopts
  run "$name-linux" "$plcburn" --image "$image" --port "$work/tty" --yes
  check "$name: Windows exits $want_rc (got $rc)" [ "$rc" = "$want_rc" ]
  check "$name: Windows says \"$want_final\" (got \"$(final "$name-win")\")" \
    [ "$(final "$name-win")" = "$want_final" ]
  check "$name: Linux says the same" [ "$(final "$name-linux")" = "$(final "$name-win")" ]
  check "$name: the headers name the same image" \
    [ "$(grep '^Image:' "$work/$name-win.err")" = "$(grep '^Image:' "$work/$name-linux.err")" ]
done
check "whole-update: plcsim holds exactly the image" \
  grep -q "image complete" "$work/whole-update-win.sim.err"

# --- the open failure --------------------------------------------------
run open-failure "$wine" "$exe" --image "$winimage" --port COM9 --yes
check "open failure exits 4 (got $rc)" [ "$rc" = 4 ]
check "open failure says \"ERROR: CANNOT open COM9 Port!!!\"" \
  grep -qx 'ERROR: CANNOT open COM9 Port!!!' "$work/open-failure.out"
check "open failure gives Windows' reason" grep -q "Windows error" "$work/open-failure.err"

# --- --image refusals end before any port is opened (COM9 does not exist) --
mkdir -p "$work/RU7_dir"
python3 "$make_image" "$work/NOSUCHMODEL_v1.bin" 4096 0x1313 >/dev/null
refusals=(
  "no-model|$(winpath "$work/NOSUCHMODEL_v1.bin")|names no PLC model"
  "missing|$(winpath "$work/RU7_missing.bin")|RU7_missing.bin"
  "directory|$(winpath "$work/RU7_dir")|RU7_dir"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name path says <<<"$row"
  run "refuse-$name" "$wine" "$exe" --image "$path" --port COM9 --yes
  check "--image $name: exit status 2 (got $rc)" [ "$rc" = 2 ]
  check "--image $name: says why" grep -q "$says" "$work/refuse-$name.err"
  check "--image $name: the refusal names plcburn-cli" grep -q '^plcburn-cli: ' "$work/refuse-$name.err"
  check "--image $name: no port opened" bash -c "! grep -q 'CANNOT open' '$work/refuse-$name.out'"
done

# --- no --port for a COM model: COM5 and COM6 are both there ----------------
run no-port "$wine" "$exe" --image "$winimage" --yes
check "no --port with two COM ports: exit status 2 (got $rc)" [ "$rc" = 2 ]
check "no --port with two COM ports: names both" \
  bash -c "grep -q 'several serial ports' '$work/no-port.err' && grep -qx '  COM5' '$work/no-port.err' && grep -qx '  COM6' '$work/no-port.err'"

# --- --json: every line an object, the story ends with the exit status ----
start_sim json "$WINEPREFIX/dosdevices/com5" RU7 --erase-latency-us 200 --exit-after-update
run json "$wine" "$exe" --image "$winimage" --port COM5 --yes --json
check "--json run exits 0 (got $rc)" [ "$rc" = 0 ]
check "--json: every line parses, start first, exit 0 last" python3 - "$work/json.out" <<'PY'
import json, sys
events = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
assert events[0]["event"] == "start" and events[0]["port"] == "COM5", events[0]
assert events[-1] == {"event": "exit", "port": "COM5", "status": 0} or \
    (events[-1]["event"] == "exit" and events[-1]["status"] == 0), events[-1]
PY

# --- several ports at once: one child process each ----------------------
start_sim multi5 "$WINEPREFIX/dosdevices/com5" RU7 --erase-latency-us 200 --exit-after-update \
  --expect "$image"
start_sim multi6 "$WINEPREFIX/dosdevices/com6" RU7 --erase-latency-us 200 --start run
run multi "$wine" "$exe" --image "$winimage" --port COM5 --port COM6 --yes
check "two ports: the worst status, 5 (got $rc)" [ "$rc" = 5 ]
check "two ports: COM5 succeeded in the table" \
  grep -q '^COM5 .*Firmware update is SUCCESSFUL' "$work/multi.out"
check "two ports: COM6 refused in the table" grep -q '^COM6 .*PLC in RUN MODE' "$work/multi.out"
check "two ports: COM6's refusal left COM5's image whole" \
  grep -q "image complete" "$work/multi5.sim.err"

# --- --all: every COM port --list-ports shows -----------------------------
start_sim all5 "$WINEPREFIX/dosdevices/com5" RU7 --erase-latency-us 200 --exit-after-update \
  --expect "$image"
start_sim all6 "$WINEPREFIX/dosdevices/com6" RU7 --erase-latency-us 200 --exit-after-update \
  --expect "$image"
run all "$wine" "$exe" --image "$winimage" --all --yes
check "--all: both PLCs updated, exit 0 (got $rc)" [ "$rc" = 0 ]
check "--all: COM5 and COM6 in the table" \
  bash -c "grep -q '^COM5 .*SUCCESSFUL' '$work/all.out' && grep -q '^COM6 .*SUCCESSFUL' '$work/all.out'"
check "--all: both images whole" \
  bash -c "grep -q 'image complete' '$work/all5.sim.err' && grep -q 'image complete' '$work/all6.sim.err'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; outputs in $work"
  exit 1
fi
echo "all plcburn-cli checks passed"
