#!/usr/bin/env python3
"""What a practitioner asks of `oa analyse` after the table: the interval on the prediction,
the error from the replicates, the pure contribution and the pooling rules. Every figure is
recomputed here with exact fractions from the raw values (as read) and textbook critical F.

Usage: test_intervals_pooling.py PATH/TO/oa [unittest options]
"""
import json
import math
import os
import re
import tempfile
import unittest
from fractions import Fraction

import oa_run
import test_exact_analysis as reference  # the bonding design and the exact analysis of variance
from exact import least_squares as exact_fit, normal_equations, solve
from oa_run import L8, L9, run

EXAMPLE = oa_run.BONDING
RESULTS = oa_run.BONDING_RESULTS
POOLED = ("Clamp pressure",)


def analyse(*args):
    return oa_run.analyse_both(EXAMPLE, RESULTS, *args)


def values():
    return [[reference.as_read(c) for c in r] for r in reference.bonding_cells()]


class Intervals(unittest.TestCase):
    def check_interval(self, js, text, ve, error_df, n_points, critical):
        terms_df = 5  # Cure temperature, Cure time, Surface preparation, Bond line thickness, the interaction
        ne = Fraction(n_points, 1 + terms_df)
        pi = js["prediction"]["interval"]
        self.assertAlmostEqual(pi["criticalF"], critical, delta=0.005 * critical)
        self.assertEqual(pi["errorDf"], error_df)
        self.assertAlmostEqual(pi["effectiveReplications"], float(ne), places=12)
        half = math.sqrt(pi["criticalF"] * float(ve) / float(ne))
        conf = math.sqrt(pi["criticalF"] * float(ve) * (1 / float(ne) + 1 / 3))
        self.assertAlmostEqual(pi["halfWidth"], half, places=9)
        self.assertAlmostEqual(pi["confirmationHalfWidth"], conf, places=9)
        self.assertIn(f"+- {half:.4f}", text)
        self.assertIn(f"+- {conf:.4f}", text)
        return half, conf

    def test_per_run_analysis(self):
        js, text = analyse("--per-run")
        exact = reference.exact_analysis(reference.BONDING, values(), POOLED)
        ve = exact["error"][0] / exact["error"][1]
        self.assertAlmostEqual(float(ve), 0.1606, places=4)
        half, conf = self.check_interval(js, text, ve, 2, 8, 18.5)
        self.assertEqual((round(half, 2), round(conf, 2)), (1.49, 1.79))
        self.assertEqual(js["anova"]["errorSource"], "run means")
        self.assertAlmostEqual(js["prediction"]["value"], 23.1875, places=9)
        # rho' on the example: cure temperature 48.2 beside rho 48.5.
        temp = next(r for r in js["anova"]["rows"] if r["source"] == "Cure temperature")
        self.assertEqual((round(temp["contribution"], 1), round(temp["pureContribution"], 1)), (48.5, 48.2))

    def test_confidence_and_ina(self):
        exact = reference.exact_analysis(reference.BONDING, values(), POOLED)
        ve = exact["error"][0] / exact["error"][1]
        for confidence, critical in (("90", 8.53), ("99", 98.5)):
            with self.subTest(confidence=confidence):
                js, text = analyse("--per-run", "--confidence", confidence)
                self.check_interval(js, text, ve, 2, 8, critical)
                self.assertIn(f"{confidence} % interval on the predicted mean", text)
        # Ina: 1/n_e = 1/2 (the interaction's cell) + 1/4 + 1/4 (two level means) - 2/8 (grand mean twice).
        js, _ = analyse("--per-run", "--ne", "ina")
        self.assertAlmostEqual(js["prediction"]["interval"]["effectiveReplications"], 1 / (0.5 + 0.25 + 0.25 - 0.25))

    def test_replicate_error_is_the_default(self):
        js, text = analyse()
        raw = values()
        exact = reference.exact_analysis(reference.BONDING, raw, POOLED, replicate_error=True)
        # The error from an independent least-squares fit on all sixteen values: intercept and
        # one +-1 contrast per unpooled term's column.
        cols = [0, 1, 3, 4, 2]  # the five unpooled terms' columns
        x, y = [], []
        for j, reps in enumerate(raw):
            for v in reps:
                x.append([1] + [1 if L8[j][c] == 1 else -1 for c in cols])
                y.append(v)
        residual = exact_fit(x, y)[1]
        self.assertEqual(residual, exact["error"][0])
        self.assertTrue(reference.close(js["anova"]["error"]["S"], float(residual)))
        self.assertEqual(js["anova"]["error"]["df"], 16 - 1 - 5)
        self.assertEqual(js["anova"]["errorSource"], "replicates")
        self.assertEqual(js["anova"]["dataPoints"], 16)
        within = sum((v - sum(r) / len(r)) ** 2 for r in raw for v in r)
        parts = {p["name"]: p for p in js["anova"]["error"]["parts"]}
        self.assertTrue(reference.close(parts["e2"]["S"], float(within)))
        self.assertEqual((parts["e1"]["df"], parts["e2"]["df"]), (2, 8))
        self.assertTrue(reference.close(parts["e1"]["S"], float(residual - within)))
        e1_over_e2 = ((residual - within) / 2) / (within / 8)
        self.assertTrue(reference.close(js["anova"]["error"]["e1OverE2"], float(e1_over_e2)))
        rows = {r["source"]: r for r in js["anova"]["rows"]}
        for name, want in exact["terms"].items():
            for key, js_key in (("S", "S"), ("F", "F"), ("rho'", "pureContribution")):
                if key in want:
                    self.assertTrue(reference.close(rows[name][js_key], float(want[key])), (name, key))
        # Bond line thickness and the interaction move from 10 % to 1 % significance.
        self.assertEqual(rows["Bond line thickness"]["mark"], "***")
        self.assertEqual(rows["Cure temperature x Cure time"]["mark"], "***")
        ve = exact["error"][0] / exact["error"][1]
        self.check_interval(js, text, ve, 10, 16, 4.96)
        self.assertIn("All 16 values analysed", text)
        self.assertIn("confirmation values", text)


def least_squares(levels, y, point, fitted=False):
    """Main-effects least squares on factors with any level counts. levels: per run, the level
    (from 0) of each factor. Returns the residual S and x0'(X'X)^-1 x0 at `point`, the variance of
    the fitted value there in units of the error variance (and with `fitted` the fitted value)."""
    def row(ls):
        return [Fraction(1)] + [Fraction(int(l == k)) for f, l in enumerate(ls)
                                for k in range(1, 1 + max(r[f] for r in levels))]
    x = [row(r) for r in levels]
    beta, residual = exact_fit(x, y)
    xtx, _ = normal_equations(x, y)
    x0 = row(point)
    variance = sum(a * b for a, b in zip(x0, solve(xtx, x0)))
    if fitted:
        return residual, variance, sum(b * xi for b, xi in zip(beta, x0))
    return residual, variance


# Factors whose levels are run unequally often or are not their column's. Dummy: L9, Speed in
# column 1 and Coolant in column 3 with "dry" in the column's levels 1 and 3 (6 runs, "flood" 3);
# the best settings put Coolant at "dry", where Ina's 1/n_e = 1/3 + 1/6 - 1/9 (n_e = 18/7), not
# 1/3 + 1/3 - 1/9 as if every level mean held 3 runs. Merged: L8, Adhesive in columns 1, 2, 3
# (four levels of 2 runs) and Primer in column 4: 1/n_e = 1/2 + 1/4 - 1/8 (1.6), not 3/8.
UNEVEN = (
    ("dummy", L9,
     '[[factors]]\nname = "Speed"\ncolumn = 1\nlevels = ["100", "150", "200"]\n'
     '[[factors]]\nname = "Coolant"\ncolumn = 3\nlevels = ["dry", "flood"]\ndummy = "dry"\n',
     lambda row: [row[0] - 1, 0 if row[2] in (1, 3) else 1],
     (("100", "150", "200"), ("dry", "flood")),
     ["3.2", "2.6", "3.9", "2.4", "2.0", "2.9", "4.1", "3.3", "3.6"], (2, 0), Fraction(7, 18), 6.61),
    ("merged", L8,
     '[[factors]]\nname = "Adhesive"\ncolumns = [1, 2, 3]\nlevels = ["A", "B", "C", "D"]\n'
     '[[factors]]\nname = "Primer"\ncolumn = 4\nlevels = ["none", "silane"]\n',
     lambda row: [(row[0] - 1) * 2 + row[1] - 1, row[3] - 1],
     (("A", "B", "C", "D"), ("none", "silane")),
     ["21.2", "23.9", "19.8", "22.1", "17.5", "18.2", "14.9", "16.4"], (0, 1), Fraction(5, 8), 10.1),
)


class UnevenLevelIntervals(unittest.TestCase):
    """Ina's n_e with the level means' real counts, checked against the least-squares variance
    of the prediction, for `oa analyse` at the best settings and `oa confirm` at its own."""

    def test_dummy_and_merged(self):
        for name, matrix, factors, own, labels, cells, best, inverse_ne, critical in UNEVEN:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                title = {8: "L8_2_7", 9: "L9_3_4"}[len(matrix)]
                exp = os.path.join(d, "exp.toml")
                with open(exp, "w") as f:
                    f.write(f'array = "{title}"\n{factors}')
                res = os.path.join(d, "res.csv")
                levels = [own(row) for row in matrix]
                with open(res, "w") as f:
                    f.write("run,F1,F2,y1\n".replace("F1,F2", ",".join(n for n in re.findall(r'name = "(.*)"', factors))))
                    for j, (ls, c) in enumerate(zip(levels, cells)):
                        f.write(f"{j + 1},{labels[0][ls[0]]},{labels[1][ls[1]]},{c}\n")
                y = [reference.as_read(c) for c in cells]
                residual, variance = least_squares(levels, y, best)
                self.assertEqual(variance, inverse_ne)  # the textbook value is the least-squares one
                error_df = len(matrix) - 1 - sum(max(r[f] for r in levels) for f in range(2))
                ve = residual / error_df
                js = oa_run.analyse_json(exp, res, "--ne", "ina")
                self.assertEqual([s["level"] - 1 for s in js["prediction"]["settings"]], list(best))
                pi = js["prediction"]["interval"]
                self.assertAlmostEqual(pi["criticalF"], critical, delta=0.005 * critical)
                self.assertTrue(reference.close(pi["errorV"], float(ve)))
                self.assertTrue(reference.close(pi["effectiveReplications"], float(1 / variance)),
                                (pi["effectiveReplications"], float(1 / variance)))
                self.assertTrue(reference.close(pi["halfWidth"], math.sqrt(pi["criticalF"] * float(ve * variance))))
                self.assertTrue(reference.close(pi["confirmationHalfWidth"],
                                            math.sqrt(pi["criticalF"] * float(ve * (variance + Fraction(1, 3))))))
                counts = {c["factor"]: c["counts"] for c in js["prediction"]["levelCounts"]}
                uneven = re.findall(r'name = "(.*)"', factors)[0 if name == "merged" else 1]
                self.assertEqual(counts[uneven], [sum(1 for r in levels if r[0 if name == "merged" else 1] == k)
                                                  for k in range(len(labels[0 if name == "merged" else 1]))])

                # oa confirm at the best settings: two runs, the interval for the mean of two.
                conf = os.path.join(d, "conf.csv")
                names = re.findall(r'name = "(.*)"', factors)
                with open(conf, "w") as f:
                    f.write(f"{names[0]},{names[1]},y1\n")
                    for v in ("3.0", "3.1"):
                        f.write(f"{labels[0][best[0]]},{labels[1][best[1]]},{v}\n")
                got = oa_run.run_json(["confirm", exp, res, conf, "--ne", "ina", "--format", "json"])["interval"]
                self.assertTrue(reference.close(got["effectiveReplications"], float(1 / variance)))
                self.assertTrue(reference.close(got["halfWidth"],
                                            math.sqrt(got["critical"] * float(ve * (variance + Fraction(1, 2))))))


def toml_factors(factors):
    """[[factors]] tables from (name, placement, labels, dummy): placement a column or columns = [...]."""
    out = ""
    for name, placement, labels, dummy in factors:
        out += f'[[factors]]\nname = "{name}"\n{placement}\nlevels = {json.dumps(labels)}\n'
        if dummy:
            out += f'dummy = "{dummy}"\n'
    return out


# The default n_e, by design. Uneven level counts: a dummy level (the L9 of the guide's turning
# study, S/N smaller-the-better on two parts per run, with its mean in the response's unit from
# all eighteen values), merged columns with dummy levels (a 3-level factor on columns 1, 2 and 3
# of L8, its first level at two of the four cells) and a dummy level with an empty cell (each run's
# mean from the values it has). Even counts: an empty cell with factors that fill their columns,
# and merged columns without a dummy level. Each: (name, array, response, factors, values per run
# ("" an empty cell), options, the formula the default takes).
TURNING = (("Speed", "column = 1", ["100", "150", "200"], None), ("Feed", "column = 2", ["0.1", "0.2", "0.3"], None),
           ("Coolant", "column = 3", ["dry", "flood"], "dry"), ("Tool", "column = 4", ["P10", "P20", "P30"], None))
TURNING_VALUES = [["1.21", "1.30"], ["1.62", "1.55"], ["2.10", "2.31"], ["1.05", "1.12"], ["1.44", "1.38"],
                  ["1.98", "2.05"], ["0.91", "0.97"], ["1.30", "1.41"], ["1.72", "1.69"]]
DEFAULTS = (
    ("dummy level", "L9_3_4", "smaller-the-better", TURNING, TURNING_VALUES, [], "ina"),
    ("merged with dummy levels", "L8_2_7", "mean",
     (("Adhesive", "columns = [1, 2, 3]", ["epoxy", "acrylic", "urethane"], None),
      ("Primer", "column = 4", ["none", "silane"], None), ("Cure", "column = 5", ["room", "oven"], None)),
     [["10.1"], ["12.4"], ["9.7"], ["14.2"], ["11.0"], ["13.3"], ["10.9"], ["15.8"]], [], "ina"),
    ("dummy level, empty cell", "L9_3_4", "mean", (TURNING[0], TURNING[2]),
     [["3.2", "3.0"], ["2.6", ""], ["3.9", "4.2"], ["2.4", "2.2"], ["2.0", "2.3"], ["2.9", "3.1"], ["4.1", "3.8"],
      ["3.3", "3.2"], ["", "3.6"]], ["--per-run"], "ina"),
    ("even, empty cell", "L9_3_4", "mean", TURNING[:2],
     [["3.2", "3.0"], ["2.6", ""], ["3.9", "4.2"], ["2.4", "2.2"], ["2.0", "2.3"], ["2.9", "3.1"], ["4.1", "3.8"],
      ["3.3", "3.2"], ["", "3.6"]], ["--per-run"], "taguchi"),
    ("merged, even", "L8_2_7", "mean",
     (("Adhesive", "columns = [1, 2, 3]", ["A", "B", "C", "D"], None), ("Primer", "column = 4", ["none", "silane"], None)),
     [["21.2"], ["23.9"], ["19.8"], ["22.1"], ["17.5"], ["18.2"], ["14.9"], ["16.4"]], [], "taguchi"),
)
# F(1, f) of the 5 % table, to three figures.
F5 = {1: 161, 2: 18.5, 3: 10.1, 4: 7.71, 5: 6.61, 6: 5.99, 7: 5.59, 8: 5.32, 9: 5.12, 10: 4.96}


def smaller_the_better(values):
    return -10 * math.log10(sum(v * v for v in values) / len(values))


class DefaultEffectiveReplications(oa_run.InFolder):
    """Without --ne the interval is the prediction's least-squares variance, x0'(X'X)^-1 x0 V_e,
    whatever the level counts: Ina's formula where they are uneven, Taguchi's where they are
    even (where the two agree, and the output stays as it was); --ne taguchi still gives
    N / (1 + the model's df) and says so."""

    def design(self, array, response, factors, values):
        exp = self.write("exp.toml", f'array = "{array}"\nresponse = "{response}"\n' + toml_factors(factors))
        plan = oa_run.plan_rows(exp)
        # Each run's level (from 0) of each factor, from the plan's labels.
        levels = [[f[2].index(r[f[0]]) for f in factors] for r in plan]
        width = len(values[0])
        lines = ["run," + ",".join(f[0] for f in factors) + "," + ",".join(f"y{k + 1}" for k in range(width))]
        for j, (r, vals) in enumerate(zip(plan, values)):
            lines.append(f"{j + 1}," + ",".join(r[f[0]] for f in factors) + "," + ",".join(vals))
        return exp, self.write("res.csv", "\n".join(lines) + "\n"), levels

    def check(self, pi, levels, y, point, formula):
        """The interval `pi` against least squares on (levels, y) at `point` (n_e by `formula`)."""
        residual, variance, fit = least_squares(levels, y, point, fitted=True)
        error_df = len(y) - 1 - sum(max(r[f] for r in levels) for f in range(len(point)))
        ve = residual / error_df
        self.assertEqual(pi["errorDf"], error_df)
        self.assertAlmostEqual(pi["criticalF"], F5[error_df], delta=0.005 * F5[error_df])
        self.assertTrue(reference.close(pi["errorV"], float(ve)))
        self.assertTrue(reference.close(pi["prediction"], float(fit), absolute=1e-12))
        if formula == "taguchi":
            inverse = Fraction(1 + sum(max(r[f] for r in levels) for f in range(len(point))), len(y))
        else:
            inverse = variance
        self.assertEqual(pi["formula"], formula)
        self.assertTrue(reference.close(pi["effectiveReplications"], float(1 / inverse)),
                        (pi["effectiveReplications"], float(1 / inverse)))
        self.assertTrue(reference.close(pi["halfWidth"], math.sqrt(pi["criticalF"] * float(ve * inverse))))
        self.assertTrue(reference.close(pi["confirmationHalfWidth"],
                                        math.sqrt(pi["criticalF"] * float(ve * (inverse + Fraction(1, 3))))))
        return variance

    def test_default_is_the_least_squares_variance(self):
        for name, array, response, factors, values, options, default in DEFAULTS:
            with self.subTest(name):
                exp, res, levels = self.design(array, response, factors, values)
                cells = [[reference.as_read(v) for v in vals if v] for vals in values]
                sn = response != "mean"
                # The analysis' values: each run's S/N ratio or mean (from the values it has), or
                # with the error from the replicates every value, a row each.
                if sn:
                    rows, y = levels, [Fraction(smaller_the_better([float(v) for v in c])) for c in cells]
                elif "--per-run" in options or len(values[0]) == 1:
                    rows, y = levels, [sum(c) / len(c) for c in cells]
                else:
                    rows = [ls for ls, c in zip(levels, cells) for _ in c]
                    y = [v for c in cells for v in c]
                for ne, formula in (([], default), (["--ne", "ina"], "ina"), (["--ne", "taguchi"], "taguchi")):
                    prediction = oa_run.analyse_json(exp, res, *options, *ne)["prediction"]
                    best = [s["level"] - 1 for s in prediction["settings"]]
                    exact = self.check(prediction["interval"], rows, y, best, formula)
                    if formula == "taguchi" and default == "taguchi":  # even counts: the two agree
                        self.assertTrue(reference.close(prediction["interval"]["effectiveReplications"],
                                                        float(1 / exact)))
                    if sn:  # the mean in the response's unit: every value, the error from the replicates
                        self.check(prediction["inUnit"]["interval"], [ls for ls, c in zip(levels, cells) for _ in c],
                                   [v for c in cells for v in c], best, formula)
                text = oa_run.run_ok(["analyse", exp, res] + options)
                self.assertIn(f"by {default.capitalize()}'s formula", text)

    def test_confirm_takes_the_default_at_its_own_settings(self):
        _, array, response, factors, values, _, _ = DEFAULTS[0]
        exp, res, levels = self.design(array, response, factors, values)
        # The confirmation at Coolant's 6-run level (the best settings put it at its 3-run one).
        settings = ["200", "0.1", "dry", "P20"]
        conf = self.write("conf.csv", "Speed,Feed,Coolant,Tool,y1,y2\n" + ",".join(settings) + ",0.93,0.95\n")
        js = oa_run.run_json(["confirm", exp, res, conf, "--format", "json"])
        y = [Fraction(smaller_the_better([float(v) for v in vals])) for vals in values]
        point = [f[2].index(v) for f, v in zip(factors, settings)]
        residual, variance = least_squares(levels, y, point)
        ve = residual / 1
        got = js["interval"]
        self.assertEqual((got["formula"], js["analysis"]["effectiveReplicationsFormula"]), ("ina", "ina"))
        self.assertTrue(reference.close(got["effectiveReplications"], float(1 / variance)))
        # One confirmation run: the interval for a single S/N ratio.
        self.assertTrue(reference.close(got["halfWidth"], math.sqrt(got["critical"] * float(ve * (variance + 1)))))
        text = oa_run.run_ok(["confirm", exp, res, conf])
        self.assertIn("by Ina's formula", text)


class Pooling(unittest.TestCase):
    def exact_rows(self):
        exact = reference.exact_analysis(reference.BONDING, values(), ())
        return exact, {k: v["S"] / v["df"] for k, v in exact["terms"].items()}

    def test_pool_up(self):
        # At a threshold of 2 pool-up stops at an F of 2 or more; at 1000 it pools every term
        # but the last, which it keeps (a step of its own: nothing would be left to test).
        for args, replicate_error, threshold in ((["--per-run"], False, 2), ([], True, 2), ([], True, 1000),
                                                 (["--per-run"], False, 1000)):
            with self.subTest(args=args, threshold=threshold):
                js, text = analyse(*args, "--pool-rule", "pool-up", "--pool-threshold", str(threshold))
                exact = reference.exact_analysis(reference.BONDING, values(), (), replicate_error)
                v = {k: t["S"] / t["df"] for k, t in exact["terms"].items()}
                total_df = 15 if replicate_error else 7
                pooled = set(POOLED)
                steps = []
                while True:
                    weakest = min((k for k in v if k not in pooled), key=lambda k: v[k])
                    err_s = exact["total"] - sum(t["S"] for k, t in exact["terms"].items() if k not in pooled)
                    err_df = total_df - sum(1 for k in v if k not in pooled)
                    f = v[weakest] / (err_s / err_df)
                    last = len(pooled) == len(v) - 1
                    steps.append((weakest, f < threshold and not last, float(f)))
                    if f >= threshold or last:
                        break
                    pooled.add(weakest)
                got = js["anova"]["pooling"]["steps"]
                self.assertEqual([(s["term"], s["pooled"]) for s in got], [(t, p) for t, p, _ in steps])
                for s, (_, _, f) in zip(got, steps):
                    self.assertTrue(reference.close(s["F"], f))
                self.assertEqual({r["source"] for r in js["anova"]["rows"] if r["pooled"]}, pooled)
                self.assertIn("Pooling up", text)
                if len(pooled) == len(v) - 1:
                    self.assertIn("the last term", got[-1]["reason"])
                    self.assertIn(f"{steps[-1][0]} (V", text.split("Pooling up")[1].splitlines()[len(got)])

    def test_half_rule(self):
        js, text = analyse("--per-run", "--pool-rule", "half")
        _, v = self.exact_rows()
        # Six terms of one df each: the three weakest are pooled, Clamp pressure by name first.
        want = set(POOLED) | set(sorted((k for k in v if k not in POOLED), key=lambda k: v[k])[:2])
        self.assertEqual({r["source"] for r in js["anova"]["rows"] if r["pooled"]}, want)
        self.assertEqual(js["anova"]["pooling"]["rule"], "half")
        self.assertIn("half rule", text)


class BadOptions(oa_run.Suite):
    def test_each_refused_with_one_line(self):
        for args, words in ((["--confidence", "97"], "90, 95 or 99"),
                            (["--pool-rule", "magic"], "half"),
                            (["--ne", "guess"], "ina"),
                            (["--confirmation-runs", "0"], "1 or more"),
                            (["--pool-rule", "pool-up", "--pool-threshold", "-1"], "above 0")):
            with self.subTest(args=args):
                self.assertRefused(run(["analyse", EXAMPLE, RESULTS] + args), words)


if __name__ == "__main__":
    oa_run.main()
