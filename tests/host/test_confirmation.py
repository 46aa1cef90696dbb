#!/usr/bin/env python3
"""oa confirm: the prediction at the confirmation runs' settings, its interval and the verdict,
worked out here from the bundled example's results and the L8 matrix.

Usage: test_confirmation.py PATH/TO/oa [unittest options]
"""
import csv
import io
import json
import math
import os

import oa_run
from exact import column_s
from oa_run import L8, run

EXPERIMENT = oa_run.BONDING
RESULTS = oa_run.BONDING_RESULTS
# Factor columns (from 0) of the example: temperature, time, preparation, thickness, pressure;
# the interaction of temperature and time in column 2; pressure pooled, column 6 free.
A, B, C, D, P, AB, FREE = 0, 1, 3, 4, 5, 2, 6
HEADER = "Cure temperature,Cure time,Surface preparation,Bond line thickness,Clamp pressure"
BEST = "150 C,90 min,grit blast,0.1 mm,0.2 MPa"
# The tables' critical F at 5 % (three significant digits, as the tables hold them).
F_1_2, F_1_10 = 18.5, 4.96


def example():
    with open(RESULTS) as f:
        rows = list(csv.DictReader(f))
    return [[float(r["y1"]), float(r["y2"])] for r in rows]


def prediction(y, levels):
    """Grand mean + main effects of A, B, C, D + the A x B effect, at levels (1 or 2) of A, B, C, D."""
    g = sum(y) / len(y)
    mean = lambda col, l: sum(v for v, r in zip(y, L8) if r[col] == l) / (len(y) / 2)
    cell = sum(v for v, r in zip(y, L8) if r[A] == levels[0] and r[B] == levels[1]) / (len(y) / 4)
    mains = sum(mean(col, l) - g for col, l in zip((A, B, C, D), levels))
    return g + mains + (cell - mean(A, levels[0]) - mean(B, levels[1]) + g)


class Confirm(oa_run.InFolder):
    def setUp(self):
        super().setUp()
        self.values = example()
        self.means = [sum(v) / 2 for v in self.values]

    def sheet(self, rows, name="confirmation.csv", header=HEADER + ",y1,y2"):
        return self.write(name, header + "\n" + "".join(r + "\n" for r in rows))

    def confirm(self, path, *options):
        return oa_run.run_json(["confirm", EXPERIMENT, RESULTS, path, "--format", "json", *options])

    def test_per_run_analysis(self):
        # Error: the free column and pooled clamp pressure, 2 df; n_e = 8 / (1 + 5 terms' df).
        y = self.means
        v_e = (column_s(y, L8, FREE, 2) + column_s(y, L8, P, 2)) / 2
        runs = [(23.0, 23.4), (22.9, 23.2), (23.3, 23.1)]
        got = self.confirm(self.sheet([f"{BEST},{a},{b}" for a, b in runs]), "--per-run")
        predicted = prediction(y, (2, 2, 2, 1))
        observed = sum((a + b) / 2 for a, b in runs) / len(runs)
        half = math.sqrt(F_1_2 * v_e * (6 / 8 + 1 / len(runs)))
        self.assertAlmostEqual(got["predicted"], predicted, delta=1e-9 * abs(predicted))
        self.assertAlmostEqual(got["observed"], observed, delta=1e-12 * abs(observed))
        self.assertAlmostEqual(got["interval"]["halfWidth"], half, delta=1e-9 * half)
        self.assertEqual((got["unit"], got["count"]), ("run", 3))
        self.assertEqual(got["verdict"], "inside" if abs(observed - predicted) <= half else "outside")

    def test_replicate_error_and_verdicts(self):
        # Every value analysed: terms' S from the run means times 2, error 10 df, n_e = 16 / 6.
        flat = [v for pair in self.values for v in pair]
        g = sum(flat) / 16
        total = sum((v - g) ** 2 for v in flat)
        terms = sum(2 * column_s(self.means, L8, col, 2) for col in (A, B, C, D, AB))
        v_e = (total - terms) / 10
        predicted = prediction(self.means, (2, 2, 2, 1))
        for values, verdict in (((23.0, 23.4), "inside"), ((25.5, 25.9), "outside")):
            with self.subTest(values=values):
                got = self.confirm(self.sheet([f"{BEST},{values[0]},{values[1]}"]))
                half = math.sqrt(F_1_10 * v_e * (6 / 16 + 1 / 2))
                self.assertEqual((got["unit"], got["count"]), ("value", 2))
                self.assertAlmostEqual(got["interval"]["halfWidth"], half, delta=1e-9 * half)
                self.assertEqual(got["verdict"], verdict)
                self.assertEqual(abs(sum(values) / 2 - predicted) <= half, verdict == "inside")
        code, out, _ = run(["confirm", EXPERIMENT, RESULTS, self.sheet([f"{BEST},25.5,25.9"])])
        self.assertEqual(code, 0)
        self.assertIn("Verdict: outside", out)

    def test_other_settings_use_the_model(self):
        got = self.confirm(self.sheet(["120 C,60 min,solvent wipe,0.3 mm,0.5 MPa,14.0,14.4"]), "--per-run")
        predicted = prediction(self.means, (1, 1, 1, 2))
        self.assertAlmostEqual(got["predicted"], predicted, delta=1e-9 * abs(predicted))

    def test_values_across_the_range(self):
        # No offset shared: the mean is formed from the values themselves, exactly 0 here.
        for rows, options in [([f"{BEST},1.7e308,-1.7e308"], []),
                              ([f"{BEST},0.9e308,0.8e308", f"{BEST},-0.9e308,-0.8e308"], ["--per-run"])]:
            with self.subTest(rows=rows, options=options):
                self.assertEqual(self.confirm(self.sheet(rows), *options)["observed"], 0.0)

    def test_bad_input(self):
        cases = [
            ("a label that is not a level", ["150 C,99 min,grit blast,0.1 mm,0.2 MPa,23,23"], HEADER + ",y1,y2", [],
             "99 min"),
            ("runs at two settings", [f"{BEST},23,23", "120 C,90 min,grit blast,0.1 mm,0.2 MPa,20,20"],
             HEADER + ",y1,y2", [], "settings differ"),
            ("a factor missing", ["150 C,90 min,grit blast,0.1 mm,23,23"],
             "Cure temperature,Cure time,Surface preparation,Bond line thickness,y1,y2", [], "Clamp pressure"),
            ("a value that is not a number", [f"{BEST},23,abc"], HEADER + ",y1,y2", [], "abc"),
            ("no runs", [], HEADER + ",y1,y2", [], "no confirmation runs"),
            ("confidence 97", [f"{BEST},23,23"], HEADER + ",y1,y2", ["--confidence", "97"], "97"),
            # Each row's own mean is finite; the values' sum over the rows is not.
            ("the values' sum overflows", [f"{BEST},1.7e308,0", f"{BEST},1.7e308,0"],
             HEADER + ",y1,y2", [], "confirmation.csv:3: confirmation run 2: the sum of the results overflows"),
            ("a run's mean overflows", [f"{BEST},23,23", f"{BEST},1.7e308,1.7e308"], HEADER + ",y1,y2", ["--per-run"],
             "confirmation.csv:3: confirmation run 2: the mean of these results overflows"),
        ]
        for name, rows, header, options, needle in cases:
            with self.subTest(name):
                path = self.sheet(rows, header=header)
                self.assertRefused(run(["confirm", EXPERIMENT, RESULTS, path, *options]), needle)

    def test_result_columns_are_matched_by_heading(self):
        # Each run's values are listed in the results sheet's order of headings, whatever the
        # confirmation sheet's order: an outer run's value beside the same outer run's.
        seal, seal_results = (os.path.join(oa_run.EXAMPLES, n) for n in ("seal.toml", "seal-results.csv"))
        with open(seal_results, newline="") as f:
            outer = next(csv.reader(f))[4:]
        with open(EXPERIMENT) as f:
            listed = self.write("listed.toml", f.read().replace("pool = ", 'results = ["coupon 1", "coupon 2"]\npool = '))
        with open(RESULTS) as f:
            coupons = self.write("coupons.csv", f.read().replace(",y1,y2", ",coupon 1,coupon 2", 1))
        cases = [
            ("y1, y2", EXPERIMENT, RESULTS, HEADER.split(","), BEST.split(","), ["y1", "y2"]),
            ("results = [...]", listed, coupons, HEADER.split(","), BEST.split(","), ["coupon 1", "coupon 2"]),
            ("an outer array", seal, seal_results, ["Gasket", "Torque", "Groove"], ["nitrile", "low", "A"], outer),
        ]
        for case, experiment, results, factors, labels, headings in cases:
            values = {h: 20 + k + 0.25 for k, h in enumerate(headings)}
            for order in (headings, headings[::-1]):
                with self.subTest(case=case, order=order):
                    out = io.StringIO()
                    csv.writer(out, lineterminator="\r\n").writerows([factors + order,
                                                                         labels + [values[h] for h in order]])
                    code, got, err = run(["confirm", experiment, results, self.write("c.csv", out.getvalue()),
                                          "--format", "json"])
                    self.assertEqual(code, 0, err)
                    self.assertEqual(json.loads(got)["runValues"][0]["values"], [values[h] for h in headings])


if __name__ == "__main__":
    oa_run.main()
