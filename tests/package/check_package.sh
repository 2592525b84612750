#!/usr/bin/env bash
# Makes the Debian package of a build tree with cpack, unpacks it into a
# temporary root (dpkg-deb -x: nothing is installed on this machine), checks its
# fields and contents, runs a whole session with the unpacked program and reads
# the unpacked manual page as `man kelovard` would show it.
#
#   check_package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

build=$1 source=$2 version=$3
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
architecture=$(dpkg --print-architecture)
[[ $(basename "$deb") == "kelovard_${version}-1_${architecture}.deb" ]] ||
  fail "unexpected file name $(basename "$deb")"

# The control fields.
dpkg-deb -I "$deb" > "$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kelovard ]] || fail "Package: $(field Package)"
[[ $(field Version) == "${version}-1" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$architecture" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == electronics ]] || fail "Section: $(field Section)"
[[ $(field Priority) == optional ]] || fail "Priority: $(field Priority)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ -n $(field Installed-Size) ]] || fail "no Installed-Size"
# Depends comes from dpkg-shlibdeps: the C and C++ run-time libraries, with versions.
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ ", $depends" == *", $library (>= "[0-9]* ]] || fail "Depends lacks $library: $depends"
done
# A one-line summary, then a long description of indented lines.
mapfile -t description < <(field Description)
[[ ${description[0]} == *stripline*microstrip* ]] ||
  fail "summary: ${description[0]}"
((${#description[@]} >= 3)) || fail "no long description"
for line in "${description[@]:1}"; do
  [[ $line == " "* ]] || fail "long description line not indented: '$line'"
  ((${#line} <= 80)) || fail "long description line wider than 80 columns: '$line'"
done
grep -q '^ Description: ' "$work/info" || fail "dpkg-deb -I shows no Description"

# The contents: program, compressed manual page, README and examples.
dpkg-deb -c "$deb" | awk '{ print $1, $NF }' > "$work/contents"
entries=(
  "-rwxr-xr-x ./usr/bin/kelovard"
  "-rwxr-xr-x ./usr/bin/kelovard-batch"
  "-rw-r--r-- ./usr/share/man/man1/kelovard.1.gz"
  "-rw-r--r-- ./usr/share/man/man1/kelovard-batch.1.gz"
  "-rw-r--r-- ./usr/share/doc/kelovard/README.md"
  "-rw-r--r-- ./usr/share/doc/kelovard/changelog.Debian.gz"
  "-rw-r--r-- ./usr/share/doc/kelovard/examples/microstrip_fr4_loss.txt"
  "-rw-r--r-- ./usr/share/doc/kelovard/examples/quarter_wave_open_stub.txt"
  "-rw-r--r-- ./usr/share/doc/kelovard/examples/stripline_width_sweep.txt"
  "-rwxr-xr-x ./usr/share/doc/kelovard/examples/width_sweep_csv.sh"
  "-rwxr-xr-x ./usr/share/doc/kelovard/examples/loss_sweep.sh"
  "-rw-r--r-- ./usr/share/doc/kelovard/examples/stackup.csv"
)
for entry in "${entries[@]}"; do
  grep -qxF -- "$entry" "$work/contents" || fail "missing from the package: $entry"
done
# Nothing else: no test or benchmark program, no header, no library.
files=$(grep -vc '^d' "$work/contents")
((files == ${#entries[@]})) ||
  { cat "$work/contents" >&2; fail "expected ${#entries[@]} files in the package, found $files"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/kelovard
kind=$(file -b "$program")
[[ $kind == ELF*", stripped"* ]] || fail "not a stripped ELF program: $kind"

# A whole session with the unpacked program: the typical microstrip road...
"$program" < "$source/tests/transcripts/microstrip_typical.in" > "$work/typical.out" ||
  fail "typical road: exit status $?"
cmp -s "$work/typical.out" "$source/tests/transcripts/microstrip_typical.out" ||
  fail "typical road: the screen differs from tests/transcripts/microstrip_typical.out"
# ...and an example as a user runs it from the documentation folder.
examples=$root/usr/share/doc/kelovard/examples
"$program" < "$examples/quarter_wave_open_stub.txt" > "$work/stub.out" ||
  fail "quarter-wave stub example: exit status $?"
cmp -s "$work/stub.out" "$source/tests/examples/quarter_wave_open_stub.out" ||
  fail "quarter-wave stub example: the screen differs from its expected file"
KELOVARD_BATCH=$root/usr/bin/kelovard-batch "$examples/width_sweep_csv.sh" > "$work/sweep.csv" ||
  fail "width sweep script: exit status $?"
cmp -s "$work/sweep.csv" "$source/tests/examples/width_sweep_csv.out" ||
  fail "width sweep script: the CSV differs from its expected file"

# The manual page as `man kelovard` shows it once the package is installed.
MANWIDTH=80 man -M "$root/usr/share/man" kelovard > "$work/man.txt" 2> "$work/man.err" ||
  { cat "$work/man.err" >&2; fail "man could not show the unpacked page"; }
[[ ! -s $work/man.err ]] || { cat "$work/man.err" >&2; fail "man printed warnings"; }
for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "$heading" "$work/man.txt" || fail "the rendered page has no $heading section"
done
grep -q '^KELOVARD(1) ' "$work/man.txt" || fail "the rendered page has no KELOVARD(1) header"
grep -q 'atlc(1)' "$work/man.txt" || fail "the rendered page does not point to atlc(1)"

echo "package $(basename "$deb") checked: fields, contents, session, manual page"
