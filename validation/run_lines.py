#!/usr/bin/env python3
"""The coupled and coplanar lines and the modern single-line models against the atlc field solver.

    python3 validation/run_lines.py --solve      # solve what is missing (atlc), saving as it goes
    python3 validation/run_lines.py              # remake the tables and plots from the caches

Solver results are cached in validation/solutions_lines.json, one entry per bitmap. The model numbers
come from the line library through build/release/validation/kelovard_model_values (see
model_values.cpp), the classic single-line numbers from the dialogue (program.py).
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lines_report  # noqa: E402
import lines_study  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "solutions_lines.json")


def load_cache(path=CACHE):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    return {"solutions": {}, "sessions": []}


def save_cache(data, path=CACHE):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(data, f, indent=0, sort_keys=True)
    os.replace(path + ".tmp", path)


FAMILY_ORDER = {"CMS": 0, "CSL": 1, "GCPW": 2, "CPW": 3}


def solve_all(cases, data, jobs, timeout_s, path=CACHE, cheapest_first=False):
    """Solves every missing bitmap, `jobs` at a time, each bounded by timeout_s; saves after each."""
    cache, wanted = data["solutions"], {}
    for case in cases:
        for key, args, eps in case.bitmaps():
            if key not in cache and key not in wanted:
                wanted[key] = (FAMILY_ORDER[case.family], args, eps)
    # Cheap families first, within one the largest bitmaps first so that no long run starts last.
    order = sorted(wanted, key=lambda k: (wanted[k][0], -lines_study.cost(wanted[k][1])))
    if cheapest_first:  # a second process beside one that takes the largest first: they meet midway
        order.reverse()
    total, done, failed = len(order), 0, []
    print(f"{total} solver runs to do, {jobs} at a time", flush=True)
    if not total:
        return failed
    if shutil.which("atlc") is None:
        raise SystemExit("atlc is not installed (apt-get install atlc)")
    lock, start = threading.Lock(), time.monotonic()
    workdir = tempfile.mkdtemp(prefix="kelovard-atlc-lines-")
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(lines_study.solve, wanted[k][1], wanted[k][2], workdir, timeout_s): k for k in order}
        for future in concurrent.futures.as_completed(futures):
            key = futures[future]
            with lock:
                done += 1
                try:
                    cache[key] = future.result()
                    save_cache(data, path)
                    note = f"{key} {cache[key]['seconds']:.0f} s"
                except Exception as error:  # a failed or timed-out run is reported, the rest go on
                    failed.append(key)
                    note = f"FAILED {key}: {str(error)[:120]}"
                print(f"[{done}/{total}] {(time.monotonic() - start) / 60:5.1f} min  {note}", flush=True)
    shutil.rmtree(workdir, ignore_errors=True)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solve", action="store_true", help="solve the missing bitmaps first")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--families", default="CMS,CSL,CPW,GCPW")
    parser.add_argument("--cheapest-first", action="store_true")
    parser.add_argument("--cache", default=CACHE, help="the cache to solve into (the report reads every "
                        "solutions_lines*.json beside it)")
    args = parser.parse_args()
    data = load_cache(args.cache)
    # What another cache already holds is not solved again.
    for path in lines_report.cache_files():
        if os.path.abspath(path) != os.path.abspath(args.cache):
            for key, value in load_cache(path)["solutions"].items():
                data["solutions"].setdefault(key, value)
    failed = []
    if args.solve:
        start = time.monotonic()
        cases = [c for c in lines_study.designs() if c.family in args.families.split(",")]
        failed = solve_all(cases, data, args.jobs, args.timeout, args.cache, args.cheapest_first)
        data["sessions"].append({"wall_seconds": round(time.monotonic() - start), "jobs": args.jobs,
                                 "ended": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())})
        save_cache(data, args.cache)
    if failed:
        print(f"{len(failed)} solver runs failed:", *failed, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
