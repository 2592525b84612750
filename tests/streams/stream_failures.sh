#!/usr/bin/env bash
# Runs the real program where its standard streams fail and checks that the
# failure ends the run with status 1 and the system's reason on standard error.
#   stream_failures.sh PROGRAM CASE
# CASE: full_disk | closed_output | directory_input | broken_pipe | file_too_large
set -u
program=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)
answers="$here/../transcripts/microstrip_typical.in"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
expect_equal() {  # what, actual, expected
  if [[ "$2" != "$3" ]]; then
    printf '%s: got\n%s\nexpected\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}
# The report stands between two line ends, and nothing follows it.
report() { printf '\n%s\n' "$1"; }

case "$case_name" in
  full_disk)
    "$program" < "$answers" > /dev/full 2> "$scratch/err"
    status=$?
    expected_err=$(report "Error: cannot write the output: No space left on device.")
    ;;
  closed_output)
    "$program" < "$answers" >&- 2> "$scratch/err"
    status=$?
    expected_err=$(report "Error: cannot write the output: Bad file descriptor.")
    ;;
  directory_input)
    "$program" < / > "$scratch/out" 2> "$scratch/err"
    status=$?
    expected_err=$(report "Error: cannot read the answer: Is a directory.")
    # The banner and the first question were written before the read failed.
    expect_equal "standard output" "$(cat "$scratch/out")" "$(cat "$here/directory_input.out")"
    ;;
  broken_pipe)
    # A reader that goes away after the first bytes. With SIGPIPE ignored (as
    # some shells and supervisors start programs) the write fails with EPIPE.
    # Far more output than a pipe holds, so a write after the reader left is sure.
    { printf '2\n\n62\n1\n4.5\n1\n50\n'; for _ in $(seq 5000); do echo x; done; } > "$scratch/in"
    (trap '' PIPE; "$program" < "$scratch/in" 2> "$scratch/err" | head -c 100 > /dev/null;
     exit "${PIPESTATUS[0]}")
    status=$?
    expected_err=$(report "Error: cannot write the output: Broken pipe.")
    ;;
  file_too_large)
    # An output file that may grow to one byte less than the whole screen (a
    # limit its caller set): every prompt is written, but the last line, written
    # at the quit, does not fit. With SIGXFSZ ignored, as a caller may start the
    # program, the write fails with EFBIG; the lost line is not a success.
    screen="$here/../transcripts/microstrip_typical.out"
    limit=$(($(wc -c < "$screen") - 1))
    (trap '' XFSZ; exec prlimit --fsize="$limit" "$program" < "$answers" > "$scratch/out" 2> "$scratch/err")
    status=$?
    expected_err=$(report "Error: cannot write the output: File too large.")
    expect_equal "standard output" "$(od -c "$scratch/out")" "$(head -c "$limit" "$screen" | od -c)"
    ;;
  *)
    echo "unknown case $case_name"; exit 2 ;;
esac

expect_equal "exit status" "$status" "1"
# $(...) drops the last line end; compare the exact bytes through od as well.
expect_equal "standard error" "$(od -c "$scratch/err")" "$(printf '%s\n' "$expected_err" | od -c)"
exit $((failures > 0))
