#!/bin/sh
# Impedance and effective permittivity of a microstrip over a sweep of widths,
# printed as CSV: how KeloVard is driven from a script.
#
#   width_sweep_csv.sh [WIDTH_MIL...]     (default: 10 20 40 62 80 116.6 160 200)
#
# The board is set below. The program is taken from $KELOVARD, or found on PATH.
set -eu

program=${KELOVARD:-kelovard}
thickness_mil=62   # board (dielectric) thickness
copper_oz=1        # copper weight, oz per square foot
epsilon_r=4.5      # relative permittivity of the board
[ $# -gt 0 ] || set -- 10 20 40 62 80 116.6 160 200

answers=$(mktemp)
screen=$(mktemp)
trap 'rm -f "$answers" "$screen"' EXIT

# The answers, one a line: microstrip, mil units (empty answer), the board, the
# impedance of a given width (design mode 2), then the first width. At the main
# menu any answer other than 1 to 5 (here 0) asks the next width; 5 quits.
{
  echo 2
  echo
  echo "$thickness_mil"
  echo "$copper_oz"
  echo "$epsilon_r"
  echo 2
  first=yes
  for width in "$@"; do
    [ "$first" = yes ] || echo 0
    first=no
    echo "$width"
  done
  echo 5
} > "$answers"

# The run must end at the quit (status 0); an answer that cannot be read or an
# input that ends early gives status 1 and a report on standard error.
"$program" < "$answers" > "$screen"

# Each width gives an "Epsi eff =" line, then a "ZL=" line, in the order of the
# widths; a width with no sound result (0, say) gives "No valid result" instead,
# and an empty row here. Answers are not echoed, so a result may follow its
# prompt on one line; the numbers are passed on as the program shows them.
awk -v widths="$*" '
  BEGIN { count = split(widths, width, " "); print "width_mil,impedance_ohm,epsilon_eff" }
  /Epsi eff =/ { sub(/.*Epsi eff =/, ""); epsilon = $1 }
  /ZL=/ { sub(/.*ZL=/, ""); n++; printf "%s,%s,%s\n", width[n], $1, epsilon }
  /No valid result/ { n++; printf "%s,,\n", width[n] }
  END { if (n != count) { print "expected " count " results, got " n + 0 > "/dev/stderr"; exit 1 } }
' "$screen"
