#!/usr/bin/env bash
# Bad input (a directory that cannot serve, a damaged baseline, an empty or missing operand) is
# refused before anything is recorded: exit status 2, one message on standard error that names
# the path (and the line of a damaged file), and nothing on standard output. Then the command
# line's conventions (--help wins, no command is a usage error) and a standard output that is
# closed or full. Every run has a deadline: a refusal that starts recording takes minutes.
# Libraries that cannot be recorded (cut short, crashing while loaded, never returning from a
# call) are named: exit status 1.
# Usage: bad_input_test.sh TOOL BASELINE LIB_DIR SCRATCH CRASH_AT_LOAD_LIBRARY
#          STUCK_PLUGIN STUCK_DEFLICKER
# BEHAVIOUR_CHECK_EMULATOR, when set, runs the tool (qemu-aarch64 for the cross build).
set -uo pipefail
tool=$1 baseline=$2 lib=$3 scratch=$4 crash_at_load=$5 stuck_plugin=$6 stuck_deflicker=$7
read -r -a emulator <<< "${BEHAVIOUR_CHECK_EMULATOR:-}"

rm -rf "$scratch"
mkdir -p "$scratch"
mkfifo "$scratch/fifo"
touch "$scratch/file"
# A baseline whose IMX586 transcript was cut to its header.
cp -r "$baseline" "$scratch/cut"
grep '^#' "$baseline/sensor_imx586.txt" > "$scratch/cut/sensor_imx586.txt"
# Damaged baselines: libdeflicker's transcript cut in the middle of a line, overwritten with
# random bytes, with a case twice, under another library's header; architectures.txt garbled,
# emptied, or cut to its comments.
damaged() {  # damaged NAME FILE: a copy of the baseline whose FILE the caller then damages
  cp -r "$baseline" "$scratch/$1"
  echo "$scratch/$1/$2"
}
file=$(damaged half libdeflicker.txt)
head -c $(( $(stat -c %s "$baseline/libdeflicker.txt") / 2 )) "$baseline/libdeflicker.txt" > "$file"
half_line=$(wc -l < "$file"); half_line=$((half_line + 1))
file=$(damaged random libdeflicker.txt)
printf 'binary\x00\x9c\x1b[2J' > "$file"
head -c 4096 /dev/urandom >> "$file"
file=$(damaged twice sensor_ov2685.txt)
sed -n '11p' "$baseline/sensor_ov2685.txt" >> "$file"
twice_id=$(sed -n '11p' "$baseline/sensor_ov2685.txt" | cut -d' ' -f1)
twice_line=$(wc -l < "$file")
file=$(damaged swapped sensor_imx219.txt)
cp "$baseline/sensor_ov2685.txt" "$file"
file=$(damaged sizes architectures.txt)
echo "instance-size x86_64 12 13" >> "$file"
sizes_line=$(wc -l < "$file")
file=$(damaged nosizes architectures.txt)
: > "$file"
file=$(damaged commentsizes architectures.txt)
grep '^#' "$baseline/architectures.txt" > "$file"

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
  "check $scratch/half --lib-dir $lib"                "baseline file $scratch/half/libdeflicker.txt, line $half_line: cut short: the file ends inside the line \(a damaged file: record the baseline again\)"
  "check $scratch/random --lib-dir $lib"              "baseline file $scratch/random/libdeflicker.txt, line 1: not text \(byte 0x00 at column 7\)"
  "check $scratch/twice --lib-dir $lib"               "baseline file $scratch/twice/sensor_ov2685.txt, line $twice_line: case $twice_id again \(first at line 11\)"
  "check $scratch/swapped --lib-dir $lib"             "baseline file $scratch/swapped/sensor_imx219.txt, line 1: not the transcript header \"# Behaviour transcript of sensor_imx219.\""
  "check $scratch/sizes --lib-dir $lib"               "baseline file $scratch/sizes/architectures.txt, line $sizes_line: not \"instance-size <architecture> <bytes>\""
  "check $scratch/nosizes --lib-dir $lib"             "baseline file $scratch/nosizes/architectures.txt: holds no instance size \(a damaged file: record the baseline again\)"
  "check $scratch/commentsizes --lib-dir $lib"        "baseline file $scratch/commentsizes/architectures.txt: holds no instance size"
  "record --lib-dir $lib ''"                          "argument 4 is empty \(\"\"\)"
  "record $scratch/new --lib-dir="                    "--lib-dir needs a value, not \"\""
  "record /sys/kernel/behaviour-new --lib-dir $lib"   "cannot create transcript directory /sys/kernel/behaviour-new: cannot write into /sys/kernel: "
  "compare $scratch/missing $lib"                     "library directory $scratch/missing: No such file or directory"
  "compare $lib $scratch/fifo"                        "library directory $scratch/fifo: not a directory \(a FIFO\)"
  "check $baseline --timeout=-1"                      "--timeout \"-1\" is not a whole number of seconds from 1 to 3600"
  "check $baseline --timeout nan"                     "--timeout \"nan\" is not a whole number of seconds from 1 to 3600"
  "check $baseline --timeout 1e300"                   "--timeout \"1e300\" is not a whole number of seconds from 1 to 3600"
  "check $baseline --timeout 0x10"                    "--timeout \"0x10\" is not a whole number of seconds from 1 to 3600"
  "check $baseline --timeout 4294967296"              "--timeout \"4294967296\" is not a whole number of seconds from 1 to 3600"
  "check $baseline --timeout 0"                       "--timeout \"0\" is not a whole number of seconds from 1 to 3600"
  "check $baseline --call-timeout 3601"               "--call-timeout \"3601\" is not a whole number of seconds from 1 to 3600"
)

run() {  # run ARGS...: the tool under its deadline, output into $scratch/out and $scratch/err
  timeout 120 "${emulator[@]}" "$tool" "$@" > "$scratch/out" 2> "$scratch/err"
}

failures=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  read -r -a args <<< "${cases[i]}"
  [ "${args[-1]}" = "''" ] && args[-1]=""
  message="^behaviour-check: error: ${cases[i + 1]}"
  run "${args[@]}"
  status=$?
  if [ "$status" -ne 2 ] || [ -s "$scratch/out" ] || [ "$(wc -l < "$scratch/err")" -ne 1 ] ||
     ! grep -Eq -- "$message" "$scratch/err"; then
    echo "FAILED: '${cases[i]}': exit status $status (not 2), or not the one message '$message':" >&2
    cat "$scratch/out" "$scratch/err" >&2
    failures=$((failures + 1))
  fi
done
[ ! -e "$scratch/new" ] || { echo "FAILED: a refused record made its directory" >&2; failures=$((failures + 1)); }

fail() {
  echo "FAILED: $1" >&2
  cat "$scratch/out" "$scratch/err" >&2
  failures=$((failures + 1))
}

# A library directory of links to the built libraries, in which the caller then replaces one.
library_directory() {  # library_directory NAME
  mkdir -p "$scratch/$1"
  for file in "$lib"/lib*.so; do ln -s "$file" "$scratch/$1/"; done
  echo "$scratch/$1"
}
# A plug-in cut short (the loader would map it past its end and the process die of SIGBUS) is
# refused by name, exit status 1, and the other libraries are checked all the same.
dir=$(library_directory cut-library)
rm "$dir/libsensor_imx586.so"
head -c 4096 "$lib/libsensor_imx586.so" > "$dir/libsensor_imx586.so"
run check "$baseline" --lib-dir "$dir" --brief
status=$?
[ $status -eq 1 ] && [ ! -s "$scratch/err" ] &&
  grep -q "^sensor_imx586: FAILED: cannot load $dir/libsensor_imx586.so: the file is damaged: its loadable segment" "$scratch/out" &&
  grep -q '^libdeflicker: ok' "$scratch/out" && grep -q '^sensor_imx219: ok' "$scratch/out" ||
  fail "a plug-in cut short: exit status $status, not 1 naming the file"
# A plug-in that crashes the process while it is loaded, after libdeflicker was recorded: the
# report names the plug-in, not the last case of the library before it.
dir=$(library_directory crash-at-load)
ln -sf "$crash_at_load" "$dir/libsensor_imx586.so"
run check "$baseline" --lib-dir "$dir"
status=$?
[ $status -eq 1 ] && [ ! -s "$scratch/out" ] &&
  grep -q "^behaviour-check: error: the library crashed the process (Bus error) in sensor_imx586, while it was loaded from $dir/libsensor_imx586.so$" "$scratch/err" ||
  fail "a plug-in that crashes while loaded: exit status $status, or not named"
# A plug-in whose table entry never returns, and a libdeflicker whose deflicker_init never does:
# the run gives up at the deadline, naming the library and the entry point.
for stuck in "libsensor_imx586.so $stuck_plugin GetSensorLibraryAPIs" \
             "libdeflicker.so $stuck_deflicker deflicker_init"; do
  read -r file library entry <<< "$stuck"
  dir=$(library_directory "stuck-$entry")
  ln -sf "$library" "$dir/$file"
  run check "$baseline" --lib-dir "$dir" --call-timeout 1
  status=$?
  [ $status -eq 1 ] && [ ! -s "$scratch/out" ] &&
    grep -q "^behaviour-check: error: $dir/$file: $entry did not return within 1 s (--call-timeout sets the deadline)$" "$scratch/err" ||
    fail "a library whose $entry never returns: exit status $status, or not named"
done

# No command: a usage error, with the usage on standard error.
run
[ $? -eq 2 ] && [ ! -s "$scratch/out" ] && head -1 "$scratch/err" | grep -q '^behaviour-check: error: no command given$' &&
  grep -q '^Usage: behaviour-check record DIR' "$scratch/err" || fail "no command: not exit 2 with the usage on standard error"
# --help wins over an unknown option, a missing operand or an empty argument beside it.
for line in "--bogus --help" "check -h" "'' --help"; do
  read -r -a args <<< "$line"
  [ "${args[0]}" = "''" ] && args[0]=""
  run "${args[@]}"
  [ $? -eq 0 ] && [ ! -s "$scratch/err" ] && grep -q '^Usage: behaviour-check' "$scratch/out" ||
    fail "'$line': the help did not win"
done
# A standard output that is closed or full: exit 1 with the reason, never a silent success.
: > "$scratch/out"
timeout 120 "${emulator[@]}" "$tool" --help 2> "$scratch/err" >&-
[ $? -eq 1 ] && grep -q '^behaviour-check: error: standard output is closed' "$scratch/err" ||
  fail "--help with standard output closed"
timeout 120 "${emulator[@]}" "$tool" --version 2> "$scratch/err" > /dev/full
[ $? -eq 1 ] && grep -q '^behaviour-check: error: cannot write standard output: No space left on device$' "$scratch/err" ||
  fail "--version to /dev/full"
timeout 120 "${emulator[@]}" "$tool" --help >&- 2>&-
[ $? -eq 1 ] || fail "--help with standard output and error closed"

[ "$failures" -eq 0 ] && echo "$((${#cases[@]} / 2 + 11)) bad inputs refused or named"
exit $((failures != 0))
