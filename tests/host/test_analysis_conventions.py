#!/usr/bin/env python3
"""The analysis as the textbooks do it: an interaction pooled by name, the prediction from the
significant terms only, the note beside an F below 1, the error row of a saturated array, the
exact p-value beside each mark, and a compound noise of two conditions without an outer array.

Every figure is worked out here independently: p-values from the regularised incomplete beta
function at 50 digits (mpmath, or an exact series in fractions where mpmath is missing), the
predictions by least squares in exact fractions on the raw values, sums of squares and the
compound noise's S/N from the sheet.

Usage: test_analysis_conventions.py PATH/TO/oa [unittest options]
"""
import csv
import itertools
import math
import os
from decimal import Decimal, getcontext
from fractions import Fraction

import exact
import oa_run
from oa_run import L8, run

try:
    import mpmath
except ImportError:  # the exact series below stands in
    mpmath = None


def f_upper_tail(d1, d2, f):
    """P(F(d1, d2) >= f) = I_x(d2/2, d1/2) with x = d2 / (d2 + d1 f), to 50 digits: by mpmath,
    or, without it, by the finite series of the incomplete beta function that one even df
    allows (None when both df are odd)."""
    if mpmath is not None:
        mpmath.mp.dps = 50
        x = mpmath.mpf(d2) / (d2 + d1 * mpmath.mpf(f))
        return float(mpmath.betainc(mpmath.mpf(d2) / 2, mpmath.mpf(d1) / 2, 0, x, regularized=True))
    getcontext().prec = 80
    f = Decimal(f)
    x = Decimal(d2) / (d2 + d1 * f)
    a, b = Decimal(d2) / 2, Decimal(d1) / 2

    def power(base, exponent):  # exponent a whole or half number
        whole = int(exponent)
        return base ** whole * (base.sqrt() if exponent != whole else 1)

    def series(first, count, z):  # sum over k < count of (first)_k / k! z^k
        total, term = Decimal(0), Decimal(1)
        for k in range(count):
            total += term
            term *= (first + k) / (k + 1) * z
        return total

    if d1 % 2 == 0:  # I_x(a, b), b whole: x^a sum_{k<b} (a)_k / k! (1 - x)^k
        return float(power(x, a) * series(a, int(b), 1 - x))
    if d2 % 2 == 0:  # I_x(a, b), a whole: 1 - (1 - x)^b sum_{k<a} (b)_k / k! x^k
        return float(1 - power(1 - x, b) * series(b, int(a), x))
    return None


def least_squares_fit(levels, y, mains, pairs):
    """The least-squares fit of y on the model with these main effects and interactions of
    2-level factors, in fractions: returns predict(settings), settings a dict factor -> level."""
    def regressors(s):
        return [Fraction(1)] + [Fraction(int(s[f] == 2)) for f in mains] + \
            [Fraction(int(s[a] == 2 and s[b] == 2)) for a, b in pairs]
    beta = exact.solve(*exact.normal_equations([regressors(s) for s in levels], y))
    return lambda s: sum(b * r for b, r in zip(beta, regressors(s)))


L8_EXPERIMENT = """array = "L8_2_7"
[[factors]]
name = "A"
column = 1
levels = ["a1", "a2"]
[[factors]]
name = "B"
column = 2
levels = ["b1", "b2"]
[[factors]]
name = "C"
column = 4
levels = ["c1", "c2"]
[[factors]]
name = "D"
column = 7
levels = ["d1", "d2"]
[[interactions]]
factors = ["A", "B"]
columns = [3]
"""
L8_COLUMNS = {"A": 0, "B": 1, "C": 3, "D": 6}


def l8_levels():
    return [{f: L8[j][c] for f, c in L8_COLUMNS.items()} for j in range(8)]


def l8_values(a, b, ab, c, d, free=(0.3, -0.2)):
    """Run values with these effects (half the difference of the two levels' means) and a
    little in the free columns 5 and 6."""
    out = []
    for j in range(8):
        s = lambda col: 1 if L8[j][col] == 2 else -1
        v = 50 + a * s(0) + b * s(1) + ab * s(2) + c * s(3) + d * s(6) + free[0] * s(4) + free[1] * s(5)
        out.append("%.4f" % v)
    return out


def write_results(folder, name, experiment, values_by_run, headings=("y1",)):
    """Plans the experiment and writes the results sheet: values_by_run[j] the values of run j."""
    template = os.path.join(folder, name + "-template.csv")
    oa_run.run_ok(["plan", experiment, "--template", template, "--force"])
    with open(template, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    n = len(rows[0]) - len(values_by_run[0])
    out = [rows[0]] + [r[:n] + list(v) for r, v in zip(rows[1:], values_by_run)]
    path = os.path.join(folder, name + ".csv")
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows(out)
    return path


class Conventions(oa_run.InFolder):
    analyse = staticmethod(oa_run.analyse_json)
    text = staticmethod(oa_run.analyse_text)

    def l8(self, values, extra=""):
        experiment = self.write("l8.toml", extra + L8_EXPERIMENT)
        return experiment, write_results(self.dir.name, "l8", experiment, [[v] for v in values])

    # --- pooling an interaction by name ---------------------------------------------------

    def test_an_interaction_is_pooled_by_the_name_oa_prints(self):
        values = l8_values(3, 2, 0.05, 1, 0.5)
        experiment, results = self.l8(values)
        y = [float(v) for v in values]
        mean = sum(y) / 8

        def column_s(col):  # S of an L8 column: (T2 - T1)^2 / 8
            t = sum(v if L8[j][col] == 2 else -v for j, v in enumerate(y))
            return t * t / 8
        free = column_s(4) + column_s(5)
        for typed in ("A x B", "B x A", "A  x  B"):
            with self.subTest(pool=typed):
                js = self.analyse(experiment, results, "--pool", typed)
                rows = {r["source"]: r for r in js["anova"]["rows"]}
                self.assertTrue(rows["A x B"]["pooled"])
                self.assertEqual(js["anova"]["pooling"]["named"], ["A x B"])
                self.assertEqual(js["anova"]["error"]["df"], 3)
                self.assertAlmostEqual(js["anova"]["error"]["S"], free + column_s(2), places=9)
                self.assertNotIn("A x B", js["prediction"]["terms"])
        # The same from the file's pool line; the total stays the values' own.
        experiment, results = self.l8(values, 'pool = ["A x B"]\n')
        js = self.analyse(experiment, results)
        self.assertEqual(js["anova"]["error"]["df"], 3)
        self.assertAlmostEqual(js["anova"]["total"]["S"], sum((v - mean) ** 2 for v in y), places=9)

    def test_a_term_that_is_not_there_is_refused(self):
        experiment, results = self.l8(l8_values(3, 2, 1, 1, 0.5))
        for typed in ("A x C", "E", "A x"):
            with self.subTest(pool=typed):
                self.assertRefused(run(["analyse", experiment, results, "--pool", typed]),
                                   '--pool "%s"' % typed, "no such factor or interaction", '"A x B"')
        bad = self.write("bad.toml", 'pool = ["C x D"]\n' + L8_EXPERIMENT)
        self.assertRefused(run(["plan", bad]), "bad.toml:", "cannot pool \"C x D\"", "the interactions are \"A x B\"")

    # --- the prediction from the significant terms ----------------------------------------

    def test_model_significant_predicts_by_least_squares_on_the_significant_terms(self):
        cases = [
            # (name, effects of A, B, A x B, C, D): which terms reach the 5 % table differs.
            ("main effects and their interaction", (3, 2, 1.5, 0.01, 0.02)),
            ("an interaction without one of its main effects", (3, 0.01, 2, 0.02, 0.01)),
            ("one main effect", (4, 0.01, 0.02, 0.01, 0.03)),
        ]
        for name, effects in cases:
            with self.subTest(case=name):
                values = l8_values(*effects)
                experiment, results = self.l8(values)
                for confidence in (95, 99):
                    self.check_significant_model(experiment, results, values, confidence)

    def check_significant_model(self, experiment, results, values, confidence):
        js = self.analyse(experiment, results, "--model", "significant", "--confidence", str(confidence))
        grade = {95: 2, 99: 3}[confidence]
        significant = [r["source"] for r in js["anova"]["rows"] if not r["pooled"] and r["grade"] >= grade]
        p = js["prediction"]
        self.assertEqual(p["modelRule"], "significant")
        pairs = [("A", "B")] if "A x B" in significant else []
        mains = sorted(set(s for s in significant if " x " not in s) | set(x for pair in pairs for x in pair))
        left_out = [r["source"] for r in js["anova"]["rows"]
                    if not r["pooled"] and r["grade"] < grade and r["source"] not in mains]
        self.assertEqual(sorted(p["leftOut"]), sorted(left_out))
        self.assertEqual(sorted(p["terms"]), sorted(mains + ["A x B"] * len(pairs)))
        for t in p["model"]:
            self.assertEqual(t["byHierarchy"], t["term"] not in significant)

        fit = least_squares_fit(l8_levels(), [Fraction(v) for v in values], mains, pairs)
        best = {s["factor"]: s["level"] for s in p["settings"]}
        self.assertAlmostEqual(p["value"], float(fit(best)), places=9)
        # The best settings maximise the fit (the goal of a mean response by default).
        most = max(fit(dict(zip("ABCD", combo))) for combo in itertools.product((1, 2), repeat=4))
        self.assertEqual(fit(best), most)
        # Taguchi's n_e counts the model's df.
        if p["interval"]:
            self.assertAlmostEqual(p["interval"]["effectiveReplications"], 8 / (1 + len(p["terms"])), places=12)

        out = self.text(experiment, results, "--model", "significant", "--confidence", str(confidence))
        level = {95: "5 %", 99: "1 %"}[confidence]
        self.assertIn("The prediction uses the terms significant at %s: " % level, out)
        if left_out:
            self.assertIn("left out as not significant: ", out)

    def test_model_is_refused_when_unknown(self):
        experiment, results = self.l8(l8_values(3, 2, 1, 1, 0.5))
        self.assertRefused(run(["analyse", experiment, results, "--model", "best"]), "--model best",
                           "significant")

    # --- F below 1, and no error df -------------------------------------------------------

    def test_a_term_with_f_below_1_is_marked_to_pool(self):
        values = l8_values(3, 2, 1, 0.05, 0.6, free=(0.5, 0.4))
        experiment, results = self.l8(values)
        js = self.analyse(experiment, results)
        rows = {r["source"]: r for r in js["anova"]["rows"]}
        below = [name for name, r in rows.items() if r["F"] is not None and r["F"] < 1]
        self.assertEqual(below, ["C"])
        self.assertLess(rows["C"]["pureContribution"], 0)
        lines = self.text(experiment, results).splitlines()
        marked = [l for l in lines if "F < 1, so rho' is negative: pool it" in l]
        self.assertEqual(len(marked), 1)
        self.assertTrue(marked[0].strip().startswith("C "), marked[0])

    def test_no_error_df_shows_the_error_row_and_what_to_pool(self):
        experiment = self.write("l4.toml", 'array = "L4_2_3"\n' + "".join(
            '[[factors]]\nname = "%s"\ncolumn = %d\nlevels = ["1", "2"]\n' % (n, k + 1) for k, n in enumerate("PQR")))
        # Q's effect is the smallest, so the half rule pools it first.
        values = [["%.2f" % (10 + 3 * (a == 2) + 0.2 * (b == 2) + 1.5 * (c == 2))] for a, b, c in oa_run.L4]
        results = write_results(self.dir.name, "l4", experiment, values)
        js = self.analyse(experiment, results)
        self.assertIsNone(js["anova"]["error"])
        self.assertEqual(js["anova"]["untested"]["errorDf"], 0)
        self.assertEqual(js["anova"]["untested"]["suggestPool"], ["Q"])
        lines = self.text(experiment, results).splitlines()
        error = [l.split() for l in lines if l.strip().startswith("Error")]
        self.assertEqual(error[0][:2], ["Error", "0"])
        text = "\n".join(lines)
        self.assertIn("nothing can be tested", text)
        self.assertIn('pool the weakest term (smallest V, within half of the terms\' df): Q (--pool "Q"', text)
        # Taking the advice tests the others.
        js = self.analyse(experiment, results, "--pool", "Q")
        self.assertEqual(js["anova"]["error"]["df"], 1)

    # --- the exact p-value beside each mark -----------------------------------------------

    def check_p_values(self, js):
        checked = 0
        error_df = js["anova"]["error"]["df"]
        for r in js["anova"]["rows"]:
            if r["F"] is None:
                self.assertIsNone(r["p"])
                continue
            want = f_upper_tail(r["df"], error_df, r["F"])
            if want is None:
                continue  # both df odd and no mpmath here
            self.assertLessEqual(abs(r["p"] - want), 1e-12 * want, (r["source"], r["p"], want))
            checked += 1
        e = js["anova"]["error"]
        if e.get("e1OverE2") is not None:
            parts = {p["name"]: p["df"] for p in e["parts"]}
            want = f_upper_tail(parts["e1"], parts["e2"], e["e1OverE2"])
            if want is not None:
                self.assertLessEqual(abs(e["e1P"] - want), 1e-12 * want)
        return checked

    def test_p_values_agree_with_the_incomplete_beta_function(self):
        cases = [
            ("the guide's example, replicates", oa_run.BONDING, oa_run.BONDING_RESULTS, []),
            ("the guide's example, run means", oa_run.BONDING, oa_run.BONDING_RESULTS, ["--per-run"]),
        ]
        experiment, results = self.l8(l8_values(30, 20, 1, 0.05, 0.6, free=(0.001, 0.002)))
        cases.append(("a far tail", experiment, results, []))
        for name, experiment, results, options in cases:
            with self.subTest(case=name):
                self.check_p_values(self.analyse(experiment, results, *options))

    def test_a_mark_the_p_value_does_not_bear_out_is_kept_and_explained(self):
        # One factor on L12: 10 error df. F = 4.962 reaches the 5 % table's 4.96 (F(1, 10) is
        # 4.9646 to five digits), yet its p-value is 0.05005.
        experiment = self.write("l12.toml", 'array = "L12_2_11"\n[[factors]]\nname = "A"\ncolumn = 1\n'
                                            'levels = ["a1", "a2"]\n')
        plan = oa_run.run_json(["plan", experiment, "--format", "json"])
        levels = [r["settings"]["A"] for r in sorted(plan["plan"], key=lambda r: r["run"])]
        residual = {"a1": [1, -1, 2, -2, 0.5, -0.5], "a2": [0.3, -0.3, 1.5, -1.5, 1, -1]}
        s_e = sum(v * v for vs in residual.values() for v in vs)
        d = math.sqrt(4.962 * s_e / 10 / 3)  # S_A = 3 d^2 for six runs at each level
        taken = {"a1": 0, "a2": 0}
        values = []
        for label in levels:
            values.append(["%.12f" % (20 + (d / 2 if label == "a2" else -d / 2) + residual[label][taken[label]])])
            taken[label] += 1
        results = write_results(self.dir.name, "l12", experiment, values)
        js = self.analyse(experiment, results)
        row = js["anova"]["rows"][0]
        self.assertAlmostEqual(row["F"], 4.962, places=6)
        self.assertEqual((row["grade"], row["mark"]), (2, "**"))
        self.assertAlmostEqual(row["p"], f_upper_tail(1, 10, row["F"]), delta=1e-12 * row["p"])
        self.assertTrue(0.05 < row["p"] < 0.0501, row["p"])
        self.assertEqual(row["pGrade"], 1)
        out = self.text(experiment, results)
        self.assertIn("** kept: F reaches the 5 % table's 4.96 (three digits), though p = 0.05005 is above 5 %", out)

    # --- a compound noise -----------------------------------------------------------------

    COMPOUND = L8_EXPERIMENT.replace('array = "L8_2_7"', 'array = "L8_2_7"\nresponse = "smaller-the-better"') + \
        '\n[outer]\nnoise = "Ageing"\nconditions = ["N1 (fresh)", "N2 (aged)"]\n'

    def test_a_compound_noise_of_two_conditions(self):
        experiment = self.write("compound.toml", self.COMPOUND)
        sheet = os.path.join(self.dir.name, "sheet.csv")
        out = oa_run.run_ok(["plan", experiment, "--template", sheet])
        self.assertIn("Compound noise Ageing", out)
        with open(sheet, newline="") as f:
            header = next(csv.reader(f))
        self.assertEqual(header[-2:], ["N1 (fresh)", "N2 (aged)"])
        y = [[round(1 + 0.4 * (L8[j][0] == 2) + 0.03 * j, 4), round(1.6 + 0.05 * j - 0.5 * (L8[j][3] == 2), 4)]
             for j in range(8)]
        # The sheet's columns in the other order: found by their headings.
        rows = [header[:-2] + ["N2 (aged)", "N1 (fresh)"]]
        with open(sheet, newline="") as f:
            for j, r in enumerate(list(csv.reader(f))[1:]):
                rows.append(r[:-2] + [str(y[j][1]), str(y[j][0])])
        results = os.path.join(self.dir.name, "res.csv")
        with open(results, "w", newline="") as f:
            csv.writer(f).writerows(rows)
        js = self.analyse(experiment, results)
        sn = [-10 * math.log10((a * a + b * b) / 2) for a, b in y]
        for got, want in zip(js["runs"], sn):
            self.assertAlmostEqual(got["response"], want, places=10)
        noise = js["noise"]
        self.assertTrue(noise["compound"])
        self.assertIsNone(noise["array"])
        means = [sum(row[k] for row in y) / 8 for k in range(2)]
        self.assertEqual([r["heading"] for r in noise["runs"]], ["N1 (fresh)", "N2 (aged)"])
        for got, want in zip(noise["runs"], means):
            self.assertAlmostEqual(got["mean"], want, places=12)
        table = noise["responseTable"][0]
        self.assertEqual(table["factor"], "Ageing")
        self.assertAlmostEqual(table["delta"], abs(means[1] - means[0]), places=12)
        # Control x noise: C (column 4) takes half of the ageing away, A none of it.
        by = {c["control"]: c for c in noise["controlNoise"]}
        for name, col in L8_COLUMNS.items():
            cells = [[sum(y[j][k] for j in range(8) if L8[j][col] == lv) / 4 for k in range(2)] for lv in (1, 2)]
            for got, want in zip(by[name]["means"], cells):
                for g, w in zip(got, want):
                    self.assertAlmostEqual(g, w, places=12)
            effects = [max(c) - min(c) for c in cells]
            self.assertAlmostEqual(by[name]["damping"], max(effects) - min(effects), places=12)
        self.assertEqual(by["C"]["rank"], 1)
        self.assertEqual(by["C"]["dampingLabel"], "c2")
        out = self.text(experiment, results)
        self.assertIn("Compound noise (Ageing, 2 conditions)", out)
        self.assertIn("C damps Ageing most", out)

    def test_the_report_draws_the_two_step_adjustment_and_the_noise_damping(self):
        # The guide's two-step and noise studies: the report plots the adjustment factor's
        # predicted mean at each level against the target, and for each noise factor the
        # control factor that damps it, each point at the figure the analysis gives.
        cases = oa_run.EXAMPLES
        for study, title in (("coating", "Two-step: the mean by "), ("seal", "Control x noise: ")):
            with self.subTest(study=study):
                experiment = os.path.join(cases, study + ".toml")
                results = os.path.join(cases, study + "-results.csv")
                js = self.analyse(experiment, results)
                report = os.path.join(self.dir.name, study + ".html")
                oa_run.run_ok(["report", experiment, results, "-o", report])
                with open(report, encoding="utf-8") as f:
                    page = f.read()
                figures = [f for f in page.split("<figure")[1:] if title in f]
                if study == "coating":
                    adjustment = js["twoStep"]["adjustment"]
                    self.assertEqual(len(figures), 1)
                    self.assertIn(title + adjustment["factor"], figures[0])
                    for level in adjustment["levels"]:
                        self.assertIn("<title>others as recommended, %s: %.4f</title>" %
                                      (level["label"], level["predictedMean"]), figures[0])
                    self.assertIn("the target, %.4f" % js["twoStep"]["target"], figures[0])
                else:
                    noise = js["noise"]
                    self.assertEqual(len(figures), len({c["noise"] for c in noise["controlNoise"]}))
                    self.assertIn("<h3>Noise factors</h3>", page[:page.index('id="plan"')])
                    for name in {c["noise"] for c in noise["controlNoise"]}:
                        # The plot shows the first control factor that damps this noise factor most.
                        c = next(c for c in noise["controlNoise"] if c["noise"] == name and c["rank"] == 1)
                        figure = next(f for f in figures if "x %s" % name in f)
                        self.assertIn(title + c["control"] + " x " + name, figure)
                        for row in c["means"]:
                            for value in row:
                                self.assertIn(": %.4f</title>" % value, figure)

    def test_a_compound_noise_is_refused_where_it_is_wrong(self):
        base = L8_EXPERIMENT + "\n[outer]\n"
        cases = [
            ('conditions = ["N1"]\n', "at least two conditions"),
            ('conditions = ["N1", "n1"]\n', 'condition "n1" is given twice'),
            ('conditions = ["N1", "A"]\n', 'condition "A" has the name of the run column or of a factor'),
            ('array = "L4_2_3"\nconditions = ["N1", "N2"]\n', "gives both conditions and array"),
            ('noise = "Ageing"\n', "give its conditions too"),
            ('noise = "A"\nconditions = ["N1", "N2"]\n', 'the compound noise "A" has the name of a control factor'),
        ]
        for text, message in cases:
            with self.subTest(outer=text):
                experiment = self.write("bad.toml", base + text)
                self.assertRefused(run(["plan", experiment]), "bad.toml:", message)


if __name__ == "__main__":
    oa_run.main()
