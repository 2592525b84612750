#!/bin/sh
# Impedance and effective permittivity of a microstrip on a 62 mil FR-4 board
# (1 oz copper, er 4.5) over a sweep of widths, as CSV: one kelovard-batch run.
#
#   width_sweep_csv.sh [WIDTHS]   mil, as a list (default: 10,20,40,62,80,116.6,160,200)
#                                 or a range START:STOP:STEP
#
# The program is taken from $KELOVARD_BATCH, or found on PATH. A width with no
# result gives a row with the reason in its error column, and exit status 1.
exec "${KELOVARD_BATCH:-kelovard-batch}" line=microstrip height=62 copper=1 er=4.5 \
  "width=${1:-10,20,40,62,80,116.6,160,200}"
