"""JSON lines of kelovard-batch read back with Python's own JSON parser: every line
one object, the same rows and cells as the CSV of the same run, numbers as JSON
numbers of the same value, empty cells left out.

    check_jsonl.py PROGRAM TABLE
"""
import csv
import io
import json
import subprocess
import sys

program, table = sys.argv[1], sys.argv[2]
# The stack-up table times a sweep that includes rows with errors.
arguments = [table, "freq=0,1,2.5", "phase=90", "end=terminated,open,other"]


def run(*options):
    result = subprocess.run([program, *arguments, *options], capture_output=True, check=False)
    if result.returncode != 1:  # the sweep includes error rows
        sys.exit(f"{' '.join(options)}: exit status {result.returncode}: {result.stderr!r}")
    return result.stdout.decode("utf-8")


rows = list(csv.DictReader(io.StringIO(run(), newline="")))
lines = run("--format=jsonl").splitlines()
if len(lines) != len(rows) or not rows:
    sys.exit(f"{len(lines)} JSON lines for {len(rows)} CSV rows")
numbers = errors = 0
for number, (row, line) in enumerate(zip(rows, lines), start=1):
    record = json.loads(line)
    if not isinstance(record, dict):
        sys.exit(f"row {number}: not a JSON object: {line}")
    for column, cell in row.items():
        if cell == "":
            if column in record:
                sys.exit(f"row {number}: empty {column} written as {record[column]!r}")
            continue
        value = record.get(column)
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            numbers += 1
            if float(cell) != float(value):
                sys.exit(f"row {number}: {column} is {cell} in CSV, {value!r} in JSON")
        elif value != cell:
            sys.exit(f"row {number}: {column} is {cell!r} in CSV, {value!r} in JSON")
    errors += "error" in record
    if set(record) - set(row):
        sys.exit(f"row {number}: columns beyond the CSV header: {set(record) - set(row)}")
if errors == 0 or errors == len(rows) or numbers == 0:
    sys.exit(f"the run shows too little: {errors} error rows of {len(rows)}, {numbers} numbers")
print(f"{len(rows)} JSON lines read back, {numbers} numbers, {errors} error rows")
