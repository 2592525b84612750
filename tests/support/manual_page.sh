# Shared by the manual-page tests (sourced): a scratch folder, fail(), and the
# check that groff renders MANUAL on every output device without a warning, as
# Debian's checker reads it.
export LC_ALL=C.UTF-8 # widths count characters

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "manual test: $*" >&2
  exit 1
}

check_groff() {
  local manual=$1 device
  for device in ps utf8 ascii; do
    groff -man -ww -z -T"$device" "$manual" 2> "$work/groff.err"
    [[ ! -s $work/groff.err ]] || { cat "$work/groff.err" >&2; fail "groff -T$device warns"; }
  done
  # The check as a reader runs it, with groff's default device.
  groff -man -ww -z "$manual" 2> "$work/groff.err"
  [[ ! -s $work/groff.err ]] || { cat "$work/groff.err" >&2; fail "groff -man -ww -z warns"; }
}
