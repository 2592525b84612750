# Deviation of the line library's models from the field solver, one PNG per line family. Called by
# validation/lines_report.py with data, out, blocks (curves), boards (boards per quantity), title and
# xlabel set. The first `boards` blocks are the first quantity (filled points), the rest the second
# (open points); one colour per board.
set terminal pngcairo size 1200,750 font "DejaVu Sans,13"
set output out
set title title
set xlabel xlabel
set ylabel "deviation = (model − solver) / solver   (%)"
set logscale x
set grid xtics ytics
set key outside right center box spacing 1.2
set arrow from graph 0, first 0 to graph 1, first 0 nohead lw 1.5 lc rgb "black"
array colours[8] = ["#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e", "#e6ab02", "#a6761d", "#666666"]
plot for [i=0:blocks-1] data index i using 1:2 with points \
     pt (i < boards ? 7 : 6) ps 1.6 lc rgb colours[(i % boards) + 1] title columnheader(1)
