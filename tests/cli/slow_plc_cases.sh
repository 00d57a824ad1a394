#!/usr/bin/env bash
# A PLC slow on every ERASE (3.6 s and 4.5 s: past the 3000 ms read, below
# twice it) that refuses the final EOT once, in real time on a pseudo-terminal:
# every ERASE is answered to its first request only after the retry went out,
# so every exchange leaves a reply owed. The run must end in success with the
# PLC holding exactly the image and having accepted the final EOT; a reply
# taken for the wrong request would have the refused EOT "accepted" by a
# stale ACK while plcsim misses the image. Both latencies run at once.
#   slow_plc_cases.sh PLCBURN PLCSIM MAKE_IMAGE_PY
set -euo pipefail
plcburn=$1 plcsim=$2 make_image=$3

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

image="$work/PM7-PN7-V2_v1.00.00_20221211_01.bin"
python3 "$make_image" "$image" 4096 0x4545 >/dev/null

run_case() {  # LATENCY_US: plcsim and plcburn; the exit statuses in $work/LATENCY.rc
  local latency=$1 dir="$work/$1"
  mkdir "$dir"
  "$plcsim" --model PM7-PN7-V2 --erase-latency-us "$latency" --fault kind=refusal,req=final-eot \
    --link "$dir/tty" --timeout 120 --expect "$image" --exit-after-update \
    >/dev/null 2>"$dir/sim.err" &
  local sim=$!
  for _ in $(seq 100); do [ -e "$dir/tty" ] && break; sleep 0.05; done
  set +e
  "$plcburn" --port "$dir/tty" --image "$image" --yes --transcript "$dir/burn.txt" \
    </dev/null >"$dir/burn.out" 2>&1
  local burn_rc=$?
  wait "$sim"
  local sim_rc=$?
  set -e
  echo "$burn_rc $sim_rc" >"$dir/rc"
}

for latency in 3600000 4500000; do
  run_case "$latency" &
  pids+=($!)
done
wait "${pids[@]}"
pids=()

failed=0
for latency in 3600000 4500000; do
  dir="$work/$latency"
  read -r burn_rc sim_rc <"$dir/rc"
  if [ "$burn_rc" -ne 0 ] || [ "$sim_rc" -ne 0 ] ||
     ! grep -qx "INFORMATION: Firmware update is SUCCESSFUL" "$dir/burn.out"; then
    echo "FAIL [erase latency $latency us]: plcburn exit $burn_rc, plcsim exit $sim_rc"
    echo "--- plcburn output"; cat "$dir/burn.out"
    echo "--- plcsim output"; cat "$dir/sim.err"
    echo "--- transcript tail"; tail -20 "$dir/burn.txt"
    failed=1
  else
    echo "ok [erase latency $latency us]: $(tail -1 "$dir/sim.err")"
  fi
done
exit "$failed"
