#!/bin/sh
# Runs one example command and compares its standard output, byte for byte, with
# EXPECTED; standard error must stay empty and the exit status 0.
# With KELOVARD_REGENERATE=1, EXPECTED is rewritten instead (review with git diff),
# except under CI, where the expected files are compared and never rewritten.
#
#   run_example.sh EXPECTED COMMAND [ARGUMENT...]
set -u
if [ -n "${CI:-}" ] && [ -n "${KELOVARD_REGENERATE+set}" ]; then
  echo "KELOVARD_REGENERATE is set under CI (CI=$CI): the expected files are not rewritten" \
    "in CI. Unset KELOVARD_REGENERATE." >&2
  exit 1
fi
expected=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$@" > "$scratch/out" 2> "$scratch/err"
status=$?
if [ "${KELOVARD_REGENERATE:-}" = 1 ]; then
  cp "$scratch/out" "$expected"
  echo "regenerated $expected (exit status $status)"
  exit 0
fi
failed=0
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; failed=1; }
[ ! -s "$scratch/err" ] || { echo "unexpected standard error:"; cat "$scratch/err"; failed=1; }
diff -u "$expected" "$scratch/out" || { echo "standard output differs from $expected"; failed=1; }
exit "$failed"
