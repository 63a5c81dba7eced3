#!/usr/bin/env python3
"""Sums up Google Benchmark JSON files: one line per stated target, and every
benchmark that reported an error. Exits 1 when a benchmark errored (or a file
cannot be read), 0 otherwise; a missed target is not an error.
The counters follow benchmarks/support/benchmarktargets.h."""
import json
import sys

UNIT_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def main(paths):
    errors = []
    targets = {}  # name -> (figure, kind, bound); the last run of a name counts
    for path in paths:
        try:
            with open(path, encoding="utf-8") as handle:
                document = json.load(handle)
        except (OSError, ValueError) as error:
            errors.append(f"{path}: unreadable results ({error})")
            continue
        for run in document.get("benchmarks", []):
            if run.get("error_occurred"):
                errors.append(f"{run.get('name')}: {run.get('error_message', 'error')}")
                continue
            if run.get("run_type", "iteration") == "aggregate" and run.get("aggregate_name") != "mean":
                continue
            for key, value in run.items():
                for prefix, kind in (("want_max_ms_", "<="), ("want_max_", "<="), ("want_min_", ">=")):
                    if not key.startswith(prefix):
                        continue
                    name = key[len(prefix):]
                    if prefix == "want_max_ms_":
                        scale = UNIT_TO_MS.get(run.get("time_unit", "ns"), 1e-6)
                        figure = run["real_time"] * scale
                        targets[name + " (ms)"] = (figure, kind, value)
                    elif "target_" + name in run:
                        targets[name] = (run["target_" + name], kind, value)
                    break
    for name in sorted(targets):
        figure, kind, bound = targets[name]
        met = figure <= bound if kind == "<=" else figure >= bound
        print(f"target {name}: {figure:.4g} (want {kind} {bound:.4g}) {'met' if met else 'MISSED'}")
    for error in errors:
        print(f"error {error}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
