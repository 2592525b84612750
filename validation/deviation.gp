# Z0 deviation of the program from the field solver against W/h, one curve per board, with the
# solver's own uncertainty as error bars. Called by validation/run.py with data, out and blocks (the number
# of curves) set; the blocks come in the order stripline 10, 31 mil, microstrip 10 mil
# at εr 2.2, 4.5, 10, microstrip 62 mil at εr 2.2, 4.5, 10.
set terminal pngcairo size 1200,750 font "DejaVu Sans,13"
set output out
set title "KeloVard Z0 formulas against the atlc field solver, 1 oz copper"
set xlabel "W / h   (strip width over board thickness; log scale)"
set ylabel "Z0 deviation = (program − solver) / solver   (%)"
set logscale x
set xrange [0.08:7]
set xtics (0.1, 0.2, 0.5, 1, 2, 5)
set ytics 1
set yrange [-9.5:2]
set grid xtics ytics
set key outside right center box spacing 1.3 title "line, board, εr\n(bars: solver uncertainty)"
set arrow from graph 0, first 0 to graph 1, first 0 nohead lw 1.5 lc rgb "black"
set errorbars small
# stripline: grey, dashed; microstrip 10 mil: reds; microstrip 62 mil: blues; εr by point shape
set style line 1 lc rgb "#555555" lw 2 dt 2 pt 6
set style line 2 lc rgb "#000000" lw 2 dt 2 pt 4
set style line 3 lc rgb "#f4a582" lw 2 pt 8
set style line 4 lc rgb "#d6604d" lw 2 pt 7
set style line 5 lc rgb "#8b0000" lw 2 pt 5
set style line 6 lc rgb "#92c5de" lw 2 pt 8
set style line 7 lc rgb "#4393c3" lw 2 pt 7
set style line 8 lc rgb "#08306b" lw 2 pt 5
plot for [i=0:blocks-1] data index i using 1:2:3 with yerrorlines ls (i + 1) title columnheader(1)
