#!/usr/bin/env python3
"""Sums up Google Benchmark JSON files: one line per stated target, and every
benchmark that reported an error. The counters and the declarations in the
JSON context follow benchmarks/support/benchmarktargets.h.

A declared target that no run reported is listed as not run (MISSED). A name
stated by two runs is listed twice, each line with its run, and is an error:
names are unique, and one of the two figures would otherwise hide the other.
Exits 1 when a benchmark errored, a name was stated twice or a file cannot be
read; 0 otherwise. A missed target is not an error: the machines are shared
and noisy."""
import json
import sys

UNIT_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# Counter prefix -> (comparison, figure from the run's time in ms)
KINDS = {"want_max_ms_": ("<=", True), "want_max_": ("<=", False), "want_min_": (">=", False)}
CONTEXT_PREFIX = "target:"


def kind_of(key):
    """The counter's kind prefix and the target name, or (None, None)."""
    # The longest prefix first: "want_max_ms_" also starts with "want_max_".
    for prefix in sorted(KINDS, key=len, reverse=True):
        if key.startswith(prefix):
            return prefix, key[len(prefix):]
    return None, None


def counted_runs(runs):
    """The runs whose counters count: with repetitions only the mean of each
    benchmark, else every iteration run."""
    aggregated = {run.get("run_name") for run in runs if run.get("run_type") == "aggregate"}
    for run in runs:
        if run.get("error_occurred"):
            continue
        if run.get("run_type", "iteration") == "aggregate":
            if run.get("aggregate_name") == "mean":
                yield run
        elif run.get("run_name", run.get("name")) not in aggregated:
            yield run


def stated_targets(run):
    """(name, figure, comparison, bound) of every target the run stated."""
    for key, value in run.items():
        prefix, name = kind_of(key)
        if prefix is None:
            continue
        comparison, from_time = KINDS[prefix]
        if from_time:
            scale = UNIT_TO_MS.get(run.get("time_unit", "ns"), 1e-6)
            yield name + " (ms)", run["real_time"] * scale, comparison, value
        elif "target_" + name in run:
            yield name, run["target_" + name], comparison, value


def main(paths):
    errors = []
    declared = {}  # name -> (comparison, bound) from the programs' contexts
    stated = {}  # name -> [(figure, comparison, bound, run name)]
    for path in paths:
        try:
            with open(path, encoding="utf-8") as handle:
                document = json.load(handle)
        except (OSError, ValueError) as error:
            errors.append(f"{path}: unreadable results ({error})")
            continue
        for key, value in document.get("context", {}).items():
            if not key.startswith(CONTEXT_PREFIX):
                continue
            prefix, _, bound = str(value).partition(" ")
            if prefix not in KINDS:
                continue
            name = key[len(CONTEXT_PREFIX):] + (" (ms)" if KINDS[prefix][1] else "")
            try:
                declared[name] = (KINDS[prefix][0], float(bound))
            except ValueError:
                errors.append(f"{path}: unreadable declaration of target {name}")
        runs = document.get("benchmarks", [])
        for run in runs:
            if run.get("error_occurred"):
                errors.append(f"{run.get('name')}: {run.get('error_message', 'error')}")
        for run in counted_runs(runs):
            for name, figure, comparison, bound in stated_targets(run):
                stated.setdefault(name, []).append((figure, comparison, bound, run.get("name")))

    for name in sorted(set(stated) | set(declared)):
        entries = stated.get(name, [])
        if not entries:
            comparison, bound = declared[name]
            print(f"target {name}: not run (want {comparison} {bound:.4g}) MISSED")
            continue
        for figure, comparison, bound, run_name in entries:
            met = figure <= bound if comparison == "<=" else figure >= bound
            where = f" [{run_name}]" if len(entries) > 1 else ""
            print(f"target {name}: {figure:.4g} (want {comparison} {bound:.4g}) "
                  f"{'met' if met else 'MISSED'}{where}")
        if len(entries) > 1:
            errors.append(f"target {name} stated by {len(entries)} runs; names must be unique")
    for error in errors:
        print(f"error {error}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
