#!/bin/bash
# Runs the simulated device with the given options and a whole-program run
# (e2e_sync, e2e_ui) against it.  run_e2e.sh DEVICESIM RUNNER [devicesim options] -- [runner options]
set -u
devicesim=$1
e2e=$2
shift 2
sim_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim_args+=("$1"); shift; done
[ $# -gt 0 ] && shift
log=$(mktemp)
"$devicesim" "${sim_args[@]}" >"$log" 2>&1 &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
    grep -q '^BRENVIK_SIMULATOR=' "$log" && break
    sleep 0.1
done
address=$(sed -n 's/^BRENVIK_SIMULATOR=//p' "$log")
if [ -z "$address" ]; then
    echo "run_e2e: devicesim did not start"; cat "$log"; exit 2
fi
BRENVIK_SIMULATOR=$address "$e2e" "$@"
