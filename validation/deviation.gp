# Z0 deviation of the program from the field solver against W/h, one curve per board.
# Called by validation/run.py with data='...deviation.dat' and out='...deviation.png'.
set terminal pngcairo size 1100,700 font "DejaVu Sans,12"
set output out
set title "KeloVard impedance formulas against the atlc field solver"
set xlabel "W / h  (strip width over board thickness)"
set ylabel "Z0 deviation, (program − solver) / solver  (%)"
set logscale x
set xrange [0.08:7]
set xtics (0.1, 0.2, 0.5, 1, 2, 5)
set grid xtics ytics mxtics
set key outside right top title "board, εr" box
set style data linespoints
set pointsize 1.2
set arrow from graph 0, first 0 to graph 1, first 0 nohead lw 1.5 lc rgb "black"
stats data using 1 nooutput
plot for [i=0:STATS_blocks-1] data index i using 1:2 title columnheader(1) lw 2 pt (i % 7) + 4
