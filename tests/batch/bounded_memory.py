"""kelovard-batch keeps its memory bounded whatever the number of rows: a sweep of
a million rows, and a table of a million rows through a pipe, each run to the end
with the program's data (heap and every private writable mapping) limited to
10 MB. A program that kept its rows would run out of memory within 10^5 rows.
(The peak resident size is not measured here: the child of a fork counts the
Python interpreter's pages until its exec.)

    bounded_memory.py PROGRAM
"""
import resource
import subprocess
import sys
import threading

program = sys.argv[1]
LIMIT_BYTES = 10_000_000
ROWS = 1_000_000
failures = []


def limit_data():
    resource.setrlimit(resource.RLIMIT_DATA, (LIMIT_BYTES, LIMIT_BYTES))


def count_lines(stream, counted):
    for chunk in iter(lambda: stream.read(1 << 16), b""):
        counted[0] += chunk.count(b"\n")


def run(name, arguments, rows, feed=None):
    child = subprocess.Popen([program, *arguments], stdin=subprocess.PIPE if feed else None,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=limit_data)
    counted = [0]
    reader = threading.Thread(target=count_lines, args=(child.stdout, counted))
    reader.start()
    if feed:
        try:
            feed(child.stdin)
            child.stdin.close()
        except BrokenPipeError:
            failures.append(f"{name}: the program stopped reading its table")
    reader.join()
    err = child.stderr.read().decode("utf-8", "replace")
    status = child.wait()
    print(f"{name}: status {status}, {counted[0]} lines")
    if status != 0:
        failures.append(f"{name}: exit status {status}: {err[:200]}")
    if counted[0] != rows + 1:
        failures.append(f"{name}: {counted[0]} lines, expected {rows + 1}")


def table(stdin):
    stdin.write(b"line,height,copper,er,width,freq,tand,length\n")
    row = b"microstrip,62,1,4.5,116.6,1,0.02,1000\n"
    for _ in range(ROWS // 10_000):
        stdin.write(row * 10_000)


# Widths 1 to 1000 mil in steps of 0.001 mil: 999,001 rows.
run("a sweep of a million rows",
    ["line=microstrip", "height=62", "copper=1", "er=4.5", "width=1:1000:0.001", "freq=1"], 999_001)
run("a table of a million rows through a pipe", ["-"], ROWS, feed=table)
if failures:
    sys.exit("\n".join(failures))
print(f"a million rows in {LIMIT_BYTES // 1_000_000} MB of data: bounded memory holds")
