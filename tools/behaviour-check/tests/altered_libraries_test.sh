#!/usr/bin/env bash
# Two deliberately altered libraries (one register address of the IMX586 list, the cap of the
# gain table) must be named with the case that shows them: by check against the baseline, and
# by compare against the libraries as built; the unaltered plug-ins must pass.
# Usage: altered_libraries_test.sh TOOL BASELINE BUILT_LIB_DIR ALTERED_LIB_DIR UNALTERED_SENSOR...
# BEHAVIOUR_CHECK_EMULATOR, when set, runs the tool (qemu-aarch64 for the cross build).
set -uo pipefail
tool=$1 baseline=$2 built=$3 altered=$4
shift 4
unaltered=("$@")
read -r -a emulator <<< "${BEHAVIOUR_CHECK_EMULATOR:-}"
run() { "${emulator[@]}" "$tool" "$@"; }

imx586_case=fill/lines/0-0
deflicker_case=sequence/model/amplitude-0-offset-0.25/frame-002
failures=0
expect() {  # expect DESCRIPTION GREP-PATTERN TEXT
  if ! grep -Eq -- "$2" <<< "$3"; then
    echo "FAILED: $1: no line matching '$2' in:" >&2
    echo "$3" >&2
    failures=$((failures + 1))
  fi
}

out=$(run check "$baseline" --lib-dir "$altered" --brief)
status=$?
[ "$status" -eq 1 ] || { echo "FAILED: check exit status $status, not 1" >&2; failures=$((failures + 1)); }
expect "check names the register case" "^sensor_imx586: differs in [0-9]+ of [0-9]+ cases; first ${imx586_case}: .*3100.*3101" "$out"
expect "check names the gain-table case" "^libdeflicker: differs in [0-9]+ of [0-9]+ cases; first ${deflicker_case}: " "$out"
for plugin in "${unaltered[@]}"; do
  expect "check passes sensor_${plugin}" "^sensor_${plugin}: ok \([0-9]+ cases\)$" "$out"
done

out=$(run compare "$built" "$altered")
status=$?
[ "$status" -eq 1 ] || { echo "FAILED: compare exit status $status, not 1" >&2; failures=$((failures + 1)); }
expect "compare names the register case" "^  case ${imx586_case}$" "$out"
expect "compare names the gain-table case" "^  case ${deflicker_case}$" "$out"
expect "compare shows both sides" "^    B: .*3101:2:1" "$out"
for plugin in "${unaltered[@]}"; do
  expect "compare finds sensor_${plugin} alike" "^sensor_${plugin}: ok" "$out"
done

out=$(run compare "$built" "$built" --json)
status=$?
[ "$status" -eq 0 ] || { echo "FAILED: compare of a build with itself: exit status $status" >&2; failures=$((failures + 1)); }
expect "compare of a build with itself" '"same": true' "$out"

[ "$failures" -eq 0 ] && echo "altered libraries reported with their cases"
exit $((failures != 0))
