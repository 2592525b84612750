#!/usr/bin/env bash
# Checks the manual page: groff finds nothing to warn about on any device, man
# renders it within 80 columns, its EXAMPLES session is the screen that the
# terminal test sees, and DIAGNOSTICS lists every message that PROGRAM prints
# (each one is made to appear here by a run with answers that provoke it).
#
#   check_manual.sh MANUAL PROGRAM SCREEN
set -euo pipefail

manual=$1 program=$2 screen_file=$3
source "$(dirname "$0")/../support/manual_page.sh"
check_groff "$manual"

render() { MANWIDTH=$1 man -l "$manual" 2> "$work/man.err"; }
render 80 > "$work/page.txt"
[[ ! -s $work/man.err ]] || { cat "$work/man.err" >&2; fail "man -l warns"; }
mapfile -t page < "$work/page.txt"
((${#page[@]} > 100)) || fail "man -l rendered only ${#page[@]} lines"
for line in "${page[@]}"; do
  ((${#line} <= 80)) || fail "rendered line wider than 80 columns: '$line'"
done
for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS EXAMPLES FILES BUGS "SEE ALSO"; do
  grep -qx -- "$heading" "$work/page.txt" || fail "no $heading section"
done
for subsection in "Line geometry" "The dialogue" "Attenuation" "Line length and phase" \
  "Answers" "Results" "Models" "Limits"; do
  grep -qx -- "   $subsection" "$work/page.txt" || fail "no subsection $subsection"
done

# The complete session of EXAMPLES, line for line the screen of the terminal test.
mapfile -t screen < "$screen_file"
indent="           "
session_at() { # true when the screen stands in the page from line $1 on
  local k expected
  for k in "${!screen[@]}"; do
    expected=${screen[k]:+$indent${screen[k]}}
    [[ ${page[$1 + k]-} == "$expected" ]] || return 1
  done
}
found=no
for i in "${!page[@]}"; do
  if [[ ${page[i]} == "$indent${screen[0]}" ]] && session_at "$i"; then found=yes && break; fi
done
[[ $found == yes ]] || fail "the EXAMPLES session is not the screen of $screen_file"

# Every message: provoke it, then find it in the page rendered wide enough
# that no message is broken over two lines.
render 250 > "$work/wide.txt"
messages() { # answers one a line on standard input; prints the run's message lines
  "$program" > "$work/out" 2> "$work/err" || true
  grep -aoE 'Due to geometry, no loss solution\.|No valid result for these values\.|Stop - Program terminated\.' "$work/out" || true
  grep -a . "$work/err" || true
}
{
  # A stripline strip of 1 mil under 1.4 mil copper has no loss formula; then a
  # width of 0 on a microstrip, and the quit.
  printf '%s\n' 1 '' 10 1 4.5 2 1 1 1 0.02 4 2 '' 62 1 4.5 2 0 5 | messages
  printf '%s\n' 2 '' 62 1 4.5 x | messages # a letter for a whole number
  printf '%s\n' 2 '' abc | messages        # not a number
  printf '%s\n' 2 '' 62 1 4.5 | messages   # the input ends at a whole number
  printf '%s\n' 2 '' | messages            # the input ends at a number
  # Standard input a directory, then closed; standard output a full disk.
  "$program" < / > /dev/null 2> "$work/err" || true
  grep -a . "$work/err" || true
  "$program" <&- > /dev/null 2> "$work/err" || true
  grep -a . "$work/err" || true
  printf '%s\n' 2 '' 62 1 4.5 1 50 5 | "$program" > /dev/full 2> "$work/err" || true
  grep -a . "$work/err" || true
} > "$work/messages"
mapfile -t provoked < "$work/messages"
((${#provoked[@]} == 10)) || fail "expected 10 messages from the program, got: ${provoked[*]}"
for message in "${provoked[@]}"; do
  grep -qF -- "$message" "$work/wide.txt" || fail "DIAGNOSTICS lacks the message '$message'"
done

echo "manual page checked: groff, man -l, EXAMPLES session, ${#provoked[@]} messages"
