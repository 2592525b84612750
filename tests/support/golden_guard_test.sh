#!/usr/bin/env bash
# The golden test scripts refuse to rewrite their expected files under CI, and
# still rewrite them outside it. Works on copies, so nothing in the tree changes.
#   golden_guard_test.sh PROGRAM TESTS_SOURCE_DIR CMAKE
set -u
program=$1 tests=$2 cmake=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An expected screen that the program does not write: a rewrite would change it.
cp "$tests/transcripts/quit.in" "$scratch/quit.in"
echo "not the screen" > "$scratch/quit.out"
transcript() {
  "$cmake" -DPROGRAM="$program" -DTRANSCRIPT="$scratch/quit" \
    -DGOLDEN_SCRIPT="$tests/transcripts/run_transcript.cmake" -P "$tests/support/golden_guard.cmake"
}

if (cd "$scratch" && CI=true KELOVARD_REGENERATE=1 transcript) > "$scratch/log" 2>&1; then
  fail "transcript: passed with KELOVARD_REGENERATE under CI"
fi
grep -q "KELOVARD_REGENERATE is set under CI" "$scratch/log" || fail "transcript: no clear refusal"
[[ $(cat "$scratch/quit.out") == "not the screen" ]] || fail "transcript: rewritten under CI"

(cd "$scratch" && unset CI && KELOVARD_REGENERATE=1 transcript) > "$scratch/log" 2>&1 ||
  fail "transcript: regeneration outside CI failed: $(cat "$scratch/log")"
cmp -s "$scratch/quit.out" "$tests/transcripts/quit.out" || fail "transcript: not rewritten outside CI"

cp "$tests/screen/microstrip_typical.screen" "$scratch/screen"
echo "not the screen" >> "$scratch/screen"
if CI=true KELOVARD_REGENERATE=1 "$tests/screen/run_screen.sh" "$program" \
  "$tests/screen/microstrip_typical.road" "$scratch/screen" > "$scratch/log" 2>&1; then
  fail "screen: passed with KELOVARD_REGENERATE under CI"
fi
grep -q "KELOVARD_REGENERATE is set under CI" "$scratch/log" || fail "screen: no clear refusal"
[[ $(tail -n 1 "$scratch/screen") == "not the screen" ]] || fail "screen: rewritten under CI"

exit $((failures > 0))
