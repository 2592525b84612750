#!/usr/bin/env python3
"""Runs a measuring tool for a moment and checks that it measured something: a
tool that runs to its end but reports no rate, or a rate of zero, has rotted.

  check_smoke.py throughput PROGRAM... -- KELOVARD_THROUGHPUT ARGS...
      Every program named (the calculator and each loop, by its row name) has a
      positive, finite answers/s and peak in each output section.
  check_smoke.py benchmark GOOGLE_BENCHMARK_PROGRAM ARGS...
      Every benchmark the program lists ran without an error and reports a
      positive, finite rate (iterations per second of real time).
"""
import json
import math
import os
import subprocess
import sys
import tempfile


def fail(message, output=""):
    sys.stderr.write(output)
    sys.exit("check_smoke: " + message)


def positive(text):
    try:
        value = float(text)
    except ValueError:
        return False
    return math.isfinite(value) and value > 0


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=50)
    if done.returncode != 0:
        fail(f"{command[0]} ended with status {done.returncode}", done.stdout)
    return done.stdout


def check_throughput(rows, command):
    output = run(command)
    sections = output.split("\noutput to ")[1:]
    if len(sections) != 2:
        fail(f"{len(sections)} output sections, expected /dev/null and a file", output)
    for section in sections:
        where = section.split(maxsplit=1)[0]
        # A row: its name, then the answers per second and the peak in KiB.
        table = {}
        for line in section.splitlines()[1:]:
            cells = line.split()
            if len(cells) >= 3:
                table.setdefault(" ".join(cells[:-2]), []).append(cells[-2:])
        for row in rows:
            found = table.get(row, [])
            if len(found) != 1:
                fail(f"output to {where}: no single row for {row!r}", output)
            rate, peak = found[0]
            if not positive(rate) or not positive(peak):
                fail(f"output to {where}: {row!r} reports {rate} answers/s, peak {peak} KiB",
                     output)
    print(output, end="")


def check_benchmark(command):
    names = run([command[0], "--benchmark_list_tests=true"]).split()
    if not names:
        fail("the tool lists no benchmark")
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "benchmark.json")
        output = run(command + ["--benchmark_out=" + report, "--benchmark_out_format=json"])
        with open(report, encoding="utf-8") as file:
            results = {entry["name"]: entry for entry in json.load(file)["benchmarks"]}
    for name in names:
        entry = results.get(name)
        if entry is None:
            fail(f"{name} reports nothing", output)
        if entry.get("error_occurred"):
            fail(f"{name}: {entry.get('error_message', 'error')}", output)
        # Google Benchmark reports the real time of one iteration.
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        seconds = entry["real_time"] * unit
        if not positive(entry["iterations"]) or not positive(seconds):
            fail(f"{name}: {entry['iterations']} iterations of {entry['real_time']} "
                 f"{entry['time_unit']}, no positive rate", output)
        print(f"{name}: {1.0 / seconds:.4g} per second over {entry['iterations']} iterations")


def main(argv):
    if len(argv) >= 2 and argv[0] == "throughput" and "--" in argv:
        split = argv.index("--")
        check_throughput(argv[1:split], argv[split + 1:])
    elif len(argv) >= 2 and argv[0] == "benchmark":
        check_benchmark(argv[1:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
