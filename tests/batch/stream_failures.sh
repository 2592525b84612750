#!/usr/bin/env bash
# The real kelovard-batch where its streams fail: each case must end with status
# 1, the system's reason on standard error in one line, and no other report.
#   stream_failures.sh PROGRAM
set -u
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # what, status, expected status, expected standard error
  local err
  err=$(cat "$scratch/err")
  if [[ $2 != "$3" || $err != "$4" ]]; then
    printf '%s: status %s (expected %s), standard error:\n%s\nexpected:\n%s\n' "$1" "$2" "$3" "$err" "$4"
    failures=$((failures + 1))
  fi
}
sweep=(line=microstrip height=62 copper=1 er=4.5 width=1:10000:1)

# More rows than any buffer holds, to a full disk.
"$program" "${sweep[@]}" > /dev/full 2> "$scratch/err"
check "full disk" $? 1 "kelovard-batch: cannot write the output: No space left on device"
# The help alone, to a full disk.
"$program" --help > /dev/full 2> "$scratch/err"
check "help to a full disk" $? 1 "kelovard-batch: cannot write the output: No space left on device"
# A closed standard output.
"$program" "${sweep[@]}" >&- 2> "$scratch/err"
check "closed output" $? 1 "kelovard-batch: cannot write the output: Bad file descriptor"
# A directory as the table, named or as standard input.
"$program" / > "$scratch/out" 2> "$scratch/err"
check "directory as the table" $? 1 "kelovard-batch: cannot read the table: Is a directory"
"$program" - < / > "$scratch/out" 2> "$scratch/err"
check "directory as standard input" $? 1 "kelovard-batch: cannot read the table: Is a directory"
[[ ! -s $scratch/out ]] || { echo "output written for an unreadable table"; failures=$((failures + 1)); }
# A reader that goes away, with SIGPIPE ignored: the write fails with EPIPE.
(trap '' PIPE; "$program" "${sweep[@]}" 2> "$scratch/err" | head -c 100 > /dev/null;
 exit "${PIPESTATUS[0]}")
check "broken pipe" $? 1 "kelovard-batch: cannot write the output: Broken pipe"

((failures == 0)) || exit 1
echo "stream failures checked"
