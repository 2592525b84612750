#!/usr/bin/env python3
"""Smoke run of a Google Benchmark: every benchmark runs once and must report a positive rate.

Usage: check_benchmark_rates.py BENCHMARK COUNTER
"""

import json
import subprocess
import sys


def main():
    program, counter = sys.argv[1], sys.argv[2]
    done = subprocess.run([program, "--benchmark_min_time=0.000001", "--benchmark_format=json"],
                          capture_output=True, text=True, timeout=110)
    if done.returncode != 0:
        print(done.stderr, file=sys.stderr)
        return 1
    runs = json.loads(done.stdout)["benchmarks"]
    if not runs:
        print("the benchmark ran nothing", file=sys.stderr)
        return 1
    bad = [r["name"] for r in runs if not r.get(counter, 0) > 0]
    for r in runs:
        print(f"{r['name']}: {r.get(counter, 0):.1f} {counter}")
    if bad:
        print(f"no positive {counter}: {', '.join(bad)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
