#!/usr/bin/env python3
"""scripts/benchsummary.py against made-up Google Benchmark results: what it
prints and its exit status. Usage: benchsummary_test.py <scripts folder>."""
import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1))
import benchsummary  # noqa: E402


def run(name, **fields):
    return dict({"name": name, "run_name": name, "run_type": "iteration",
                 "real_time": 1.0, "time_unit": "ms"}, **fields)


class Summary(unittest.TestCase):
    def summarize(self, *documents):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for index, document in enumerate(documents):
                path = os.path.join(folder, f"{index}.json")
                with open(path, "w", encoding="utf-8") as handle:
                    json.dump(document, handle)
                paths.append(path)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = benchsummary.main(paths)
            return status, out.getvalue().splitlines()

    def test_met_missed_and_time_targets(self):
        status, lines = self.summarize({
            "context": {"target:a": "want_max_ 2", "target:b": "want_min_ 20",
                        "target:t": "want_max_ms_ 1"},
            "benchmarks": [
                run("BM_A", target_a=1.5, want_max_a=2.0),
                run("BM_B", target_b=10.0, want_min_b=20.0),
                run("BM_T", real_time=1500.0, time_unit="us", want_max_ms_t=1.0),
            ]})
        self.assertEqual(status, 0)
        self.assertEqual(lines, ["target a: 1.5 (want <= 2) met",
                                 "target b: 10 (want >= 20) MISSED",
                                 "target t (ms): 1.5 (want <= 1) MISSED"])

    def test_a_declared_target_that_no_run_reported_is_named(self):
        status, lines = self.summarize({
            "context": {"target:a": "want_max_ 2", "target:t": "want_max_ms_ 3"},
            "benchmarks": [run("BM_Other")]})
        self.assertEqual(status, 0)
        self.assertEqual(lines, ["target a: not run (want <= 2) MISSED",
                                 "target t (ms): not run (want <= 3) MISSED"])

    def test_a_name_stated_twice_is_listed_twice_and_fails(self):
        status, lines = self.summarize(
            {"context": {"target:a": "want_max_ 2"},
             "benchmarks": [run("BM_A", target_a=1.0, want_max_a=2.0)]},
            {"context": {"target:a": "want_max_ 2"},
             "benchmarks": [run("BM_B", target_a=3.0, want_max_a=2.0)]})
        self.assertEqual(status, 1)
        self.assertEqual(lines, ["target a: 1 (want <= 2) met [BM_A]",
                                 "target a: 3 (want <= 2) MISSED [BM_B]",
                                 "error target a stated by 2 runs; names must be unique"])

    def test_repetitions_count_once_through_their_mean(self):
        status, lines = self.summarize({"benchmarks": [
            run("BM_A", target_a=1.0, want_max_a=2.0),
            run("BM_A", target_a=5.0, want_max_a=2.0),
            run("BM_A_mean", run_name="BM_A", run_type="aggregate", aggregate_name="mean",
                target_a=3.0, want_max_a=2.0),
            run("BM_A_stddev", run_name="BM_A", run_type="aggregate", aggregate_name="stddev",
                target_a=2.0, want_max_a=2.0),
        ]})
        self.assertEqual(status, 0)
        self.assertEqual(lines, ["target a: 3 (want <= 2) MISSED"])

    def test_an_errored_benchmark_fails_and_its_target_is_not_run(self):
        status, lines = self.summarize({
            "context": {"target:a": "want_max_ 2"},
            "benchmarks": [run("BM_A", error_occurred=True, error_message="nothing hit")]})
        self.assertEqual(status, 1)
        self.assertEqual(lines, ["target a: not run (want <= 2) MISSED",
                                 "error BM_A: nothing hit"])


if __name__ == "__main__":
    unittest.main()
