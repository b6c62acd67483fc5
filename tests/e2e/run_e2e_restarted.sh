#!/bin/bash
# Runs a whole-program run twice in one data folder, each against its own simulated
# device: the second run finds what the first stored.
#   run_e2e_restarted.sh DEVICESIM RUNNER [devicesim options] -- [first run's options] -- [second run's options]
set -u
devicesim=$1
e2e=$2
shift 2
sim_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim_args+=("$1"); shift; done
[ $# -gt 0 ] && shift
first=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do first+=("$1"); shift; done
[ $# -gt 0 ] && shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
here=$(dirname "$0")
BRENVIK_E2E_DATA=$data "$here/run_e2e.sh" "$devicesim" "$e2e" "${sim_args[@]}" -- "${first[@]}" || exit $?
BRENVIK_E2E_DATA=$data "$here/run_e2e.sh" "$devicesim" "$e2e" "${sim_args[@]}" -- "$@"
