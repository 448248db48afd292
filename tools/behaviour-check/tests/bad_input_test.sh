#!/usr/bin/env bash
# Bad input (a directory that cannot serve, a damaged baseline) is refused before anything is
# recorded: exit status 2, one message on standard error that names the path, and nothing on
# standard output.
# Usage: bad_input_test.sh TOOL BASELINE LIB_DIR SCRATCH
# BEHAVIOUR_CHECK_EMULATOR, when set, runs the tool (qemu-aarch64 for the cross build).
set -uo pipefail
tool=$1 baseline=$2 lib=$3 scratch=$4
read -r -a emulator <<< "${BEHAVIOUR_CHECK_EMULATOR:-}"

rm -rf "$scratch"
mkdir -p "$scratch"
mkfifo "$scratch/fifo"
touch "$scratch/file"
# A baseline whose IMX586 transcript was cut to its header.
cp -r "$baseline" "$scratch/cut"
grep '^#' "$baseline/sensor_imx586.txt" > "$scratch/cut/sensor_imx586.txt"

# A command line, then the message that must name what is wrong.
cases=(
  "record /dev/full"                                  "transcript directory /dev/full: not a directory \(a character device\)"
  "record $scratch/fifo"                              "transcript directory $scratch/fifo: not a directory \(a FIFO\)"
  "record $scratch/file/new"                          "transcript directory $scratch/file/new: Not a directory"
  "record $scratch/new --lib-dir $scratch/missing"    "--lib-dir $scratch/missing: No such file or directory"
  "check $baseline --lib-dir /dev/zero"               "--lib-dir /dev/zero: not a directory \(a character device\)"
  "check $baseline --lib-dir $scratch/missing"        "--lib-dir $scratch/missing: No such file or directory"
  "check /dev/zero --lib-dir $lib"                    "baseline /dev/zero: not a directory \(a character device\)"
  "check $scratch/missing --lib-dir $lib"             "baseline $scratch/missing: No such file or directory"
  "check $scratch/cut --lib-dir $lib"                 "baseline file $scratch/cut/sensor_imx586.txt: holds no cases"
  "compare $scratch/missing $lib"                     "library directory $scratch/missing: No such file or directory"
  "compare $lib $scratch/fifo"                        "library directory $scratch/fifo: not a directory \(a FIFO\)"
)

failures=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  read -r -a args <<< "${cases[i]}"
  message="^behaviour-check: error: ${cases[i + 1]}\$"
  "${emulator[@]}" "$tool" "${args[@]}" > "$scratch/out" 2> "$scratch/err"
  status=$?
  if [ "$status" -ne 2 ] || [ -s "$scratch/out" ] || [ "$(wc -l < "$scratch/err")" -ne 1 ] ||
     ! grep -Eq -- "$message" "$scratch/err"; then
    echo "FAILED: '${cases[i]}': exit status $status (not 2), or not the one message '$message':" >&2
    cat "$scratch/out" "$scratch/err" >&2
    failures=$((failures + 1))
  fi
done
[ ! -e "$scratch/new" ] || { echo "FAILED: a refused record made its directory" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "$((${#cases[@]} / 2)) bad inputs refused by name"
exit $((failures != 0))
