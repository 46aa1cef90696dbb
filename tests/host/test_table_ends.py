#!/usr/bin/env python3
"""Degrees of freedom beyond the F tables' last row or column: `oa grade`, `oa critical` and an
analysis whose error has more than 1000 df read them in the tables' infinite row (999) and say
so. Every critical value is checked against the F distribution's own quantile, worked out here
with mpmath (F(d1, infinity) is chi2(d1)/d1, F(infinity, d2) is d2/chi2(d2)), to the tables'
three significant digits; the F ratios and marks against an exact analysis in fractions.

Usage: test_table_ends.py PATH/TO/oa [unittest options]
"""
import csv
import math
import os
from fractions import Fraction

import mpmath

import oa_run
from oa_run import run

INF = None  # an infinite degree of freedom
LEVELS = (("10 %", 0.10, "F010"), ("5 %", 0.05, "F005"), ("1 %", 0.01, "F001"))


def upper_tail(d1, d2, x):
    """P(F(d1, d2) > x), either df possibly infinite."""
    x = mpmath.mpf(x)
    if d2 is INF:
        return mpmath.gammainc(mpmath.mpf(d1) / 2, d1 * x / 2, mpmath.inf, regularized=True)
    if d1 is INF:
        return mpmath.gammainc(mpmath.mpf(d2) / 2, 0, d2 / (2 * x), regularized=True)
    return mpmath.betainc(mpmath.mpf(d2) / 2, mpmath.mpf(d1) / 2, 0, d2 / (d2 + d1 * x), regularized=True)


def quantile(alpha, d1, d2):
    """The upper alpha point of F(d1, d2), by bisection on the tail."""
    lo, hi = mpmath.mpf("0.01"), mpmath.mpf(1000)
    for _ in range(200):
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if upper_tail(d1, d2, mid) > alpha else (lo, mid)
    return float((lo + hi) / 2)


def tabled(exact):
    """The value to three significant digits, as the tables hold it."""
    return float(f"{exact:.3g}")


class Lookups(oa_run.Suite):
    def assertTabled(self, value, alpha, d1, d2):
        exact = quantile(alpha, d1, d2)
        # Within half a unit of the third digit of the exact quantile.
        self.assertLessEqual(abs(value - exact), 0.5 * 10 ** (math.floor(math.log10(exact)) - 2) * 1.001,
                             (value, exact, alpha, d1, d2))

    def test_critical_beyond_the_tables_is_the_infinite_row_or_column(self):
        # key, df1, df2, the degrees of freedom the value belongs to, the note (None: none).
        cases = [
            ("F005", 4, 1001, (4, INF), "df2 = 1001: beyond the 5 % table's rows, read in its infinite row (999)"),
            ("F001", 4, 50000, (4, INF), "df2 = 50000: beyond the 1 % table's rows, read in its infinite row (999)"),
            # The 10 % table has no row 1000; the 5 % and 1 % tables do, and keep it.
            ("F010", 4, 1000, (4, INF), "df2 = 1000: beyond the 10 % table's rows, read in its infinite row (999)"),
            ("F005", 4, 1000, (4, 1000), None),
            ("F005", 1, 1041, (1, INF), "df2 = 1041: beyond the 5 % table's rows"),
            ("F005", 1000, 4, (INF, 4), "df1 = 1000: beyond the 5 % table's columns, read in its infinite column (999)"),
            ("F010", 1500, 30, (INF, 30), "df1 = 1500: beyond the 10 % table's columns"),
            ("F005", 4, 999, (4, INF), None),
        ]
        alpha = {key: a for _, a, key in LEVELS}
        for key, df1, df2, at, note in cases:
            with self.subTest(key=key, df1=df1, df2=df2):
                out = oa_run.run_ok(["critical", key, str(df1), str(df2)])
                lines = out.splitlines()
                self.assertTabled(float(lines[0]), alpha[key], *at)
                if note is None:
                    self.assertEqual(len(lines), 1, out)
                else:
                    self.assertEqual(len(lines), 2, out)
                    self.assertIn(note, lines[1])
        # Beyond the rows on both axes at once: F(inf, inf) is 1.
        code, out, err = run(["critical", "F001", "2000", "2000"])
        self.assertEqual((code, float(out.splitlines()[0])), (0, 1.0), err)
        self.assertIn("infinite column (999)", out)
        self.assertIn("infinite row (999)", out)

    def test_a_gap_between_columns_is_still_refused_beyond_the_rows(self):
        self.assertRefused(run(["critical", "F005", "21", "2000"]),
                           "the 5 % and 1 % tables hold no column for df1 = 21", "use df1 = 20 or 22")

    def test_grade_beyond_the_tables(self):
        # df1, df2, F, grade, the degrees of freedom each level's value belongs to, the note.
        cases = [
            (4, 1001, 50000.0, 3, [(4, INF)] * 3, "df2 = 1001: beyond the tables' rows, read in their infinite row (999)"),
            (4, 1001, 2.0, 1, [(4, INF)] * 3, "df2 = 1001: beyond the tables' rows, read in their infinite row (999)"),
            # At df2 = 1000 only the 10 % table moves: 2.0 reaches its 1.94, not the 5 % row 1000's 2.38.
            (4, 1000, 2.0, 1, [(4, INF), (4, 1000), (4, 1000)],
             "df2 = 1000: beyond the 10 % table's rows, read in its infinite row (999)"),
            (1200, 5, 10.0, 3, [(INF, 5)] * 3,
             "df1 = 1200: beyond the tables' columns, read in their infinite column (999)"),
            (1, 2, 15.07, 1, [(1, 2)] * 3, None),
        ]
        for df1, df2, f, grade, at, note in cases:
            with self.subTest(df1=df1, df2=df2, f=f):
                out = oa_run.run_ok(["grade", str(df1), str(df2), str(f)])
                lines = out.splitlines()
                self.assertEqual(int(lines[0].split()[0]), grade, out)
                values = []
                for (percent, alpha, _), line, (d1, d2) in zip(LEVELS, lines[1:4], at):
                    self.assertTrue(line.startswith(f"  F({df1}, {df2}) at {percent:>4}: "), out)
                    values.append(float(line.rsplit(" ", 1)[1]))
                    self.assertTabled(values[-1], alpha, d1, d2)
                # The grade: the levels whose tabled value F reaches, walked from 10 %.
                self.assertEqual(grade, next((k for k, v in enumerate(values) if f < v), 3), out)
                self.assertEqual(lines[4:], [f"  {note}"] if note else [], out)


# A on column 1 and B on column 2 of L50 (five levels each), 21 values per run: the spread within
# a run grows with A's level (A is the S/N's factor), B moves the mean a little (its F lands
# between the 10 % and 5 % values of the infinite row) and hardly the S/N.
L50_TOML = """title = "Many replicates"
array = "L50_5_11"
responses = ["nominal-the-best", "mean"]
target = 10.0
[[factors]]
name = "A"
column = 1
levels = ["a1", "a2", "a3", "a4", "a5"]
[[factors]]
name = "B"
column = 2
levels = ["b1", "b2", "b3", "b4", "b5"]
"""
REPLICATES = 21


class ManyReplicates(oa_run.InFolder):
    def sheet(self):
        """The filled sheet and, per value, (A level, B level, the value as read)."""
        exp = self.write("l50.toml", L50_TOML)
        code, _, err = run(["plan", exp, "--template", "sheet.csv", "--replicates", str(REPLICATES)],
                           cwd=self.dir.name)
        self.assertEqual(code, 0, err)
        with open(os.path.join(self.dir.name, "sheet.csv"), newline="") as f:
            rows = list(csv.reader(f))
        out, values = [rows[0]], []
        for j, r in enumerate(rows[1:]):
            a, b = int(r[1][1:]), int(r[2][1:])
            cells = [f"{10 + 0.3 * a + 0.015 * (b - 3) + 0.4 * a * ((j * 21 + k) * 7919 % 1009 / 1009 - 0.5):.3f}"
                     for k in range(REPLICATES)]
            out.append(r[:3] + cells)
            values += [(a, b, Fraction(float(c))) for c in cells]
        path = os.path.join(self.dir.name, "results.csv")
        with open(path, "w", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows(out)
        return exp, path, values

    def test_an_error_beyond_the_tables_gets_its_marks(self):
        exp, results, values = self.sheet()
        # The exact analysis of every value: A and B on orthogonal columns, the error all the rest.
        n = len(values)
        grand = sum(v for *_, v in values) / n
        total = sum((v - grand) ** 2 for *_, v in values)

        def s(index):
            out = 0
            for level in range(1, 6):
                cell = [t[2] for t in values if t[index] == level]
                out += len(cell) * (sum(cell) / len(cell) - grand) ** 2
            return out
        s_a, s_b = s(0), s(1)
        error_df = n - 1 - 8
        self.assertEqual(error_df, 1041)
        v_e = (total - s_a - s_b) / error_df
        f = {"A": s_a / 4 / v_e, "B": s_b / 4 / v_e}
        infinite = [tabled(quantile(alpha, 4, INF)) for _, alpha, _ in LEVELS]
        self.assertEqual(infinite, [1.94, 2.37, 3.32])
        self.assertTrue(infinite[0] < f["B"] < infinite[1], float(f["B"]))  # the fixture as meant

        js = oa_run.analyse_json(exp, results)
        mean = js["responses"][0]["analysis"]  # the further responses; the main one is the S/N
        self.assertEqual(js["responses"][0]["response"], "mean")
        anova = mean["anova"]
        self.assertEqual(anova["error"]["df"], error_df)
        for row in anova["rows"]:
            with self.subTest(term=row["source"]):
                self.assertAlmostEqual(row["F"], float(f[row["source"]]), delta=1e-9 * float(f[row["source"]]))
                grade = sum(1 for c in infinite if f[row["source"]] >= Fraction(str(c)))
                self.assertEqual((row["grade"], row["mark"]), (grade, "*" * grade))
                for _, alpha, key in LEVELS:
                    self.assertEqual(row["criticalAt"][key], [4, 999])
                    self.assertEqual(row["critical"][key], tabled(quantile(alpha, 4, INF)))
        self.assertEqual([r["grade"] for r in anova["rows"]], [3, 1])
        # e1 (41 df) against e2 (1000 df): the 10 % table has no row 1000 and reads its infinite
        # row; the 5 % and 1 % tables keep their row 1000. (41 df fall in the nearest column the
        # table holds: 50 of the 10 % table, 40 of the 5 %.)
        e1 = anova["error"]
        self.assertEqual(e1["e1CriticalAt"], {"F010": [41, 999], "F005": [41, 1000], "F001": [41, 1000]})
        self.assertEqual(e1["e1Critical"]["F010"], tabled(quantile(0.10, 50, INF)))
        self.assertEqual(e1["e1Critical"]["F005"], tabled(quantile(0.05, 40, 1000)))
        # The interval's F(1, 1041) is the 5 % table's infinite row.
        interval = mean["prediction"]["interval"]
        self.assertEqual((interval["criticalAt"], interval["criticalF"]), ([1, 999], tabled(quantile(0.05, 1, INF))))
        # The two-step rule sees B significant at 10 % for the mean and not for the S/N: it adjusts.
        roles = {f["factor"]: (f["role"], f["meanGrade"], f["snGrade"]) for f in js["twoStep"]["factors"]}
        self.assertEqual(roles["A"][0], "S/N")
        self.assertEqual(roles["B"], ("adjustment", 1, 0))
        self.assertEqual(js["twoStep"]["adjustment"]["factor"], "B")

        out = oa_run.run_ok(["analyse", exp, results], cwd=self.dir.name)
        self.assertIn("  Error df 1041: beyond the tables' rows, read in their infinite row (999) for the marks and "
                      "the critical F.\n", out)
        self.assertIn("  For e1 against e2, e2 df 1000: beyond the 10 % table's rows, read in its infinite row "
                      "(999).\n", out)
        self.assertIn("F(1, 1041) = 3.84 from the 5 % table's infinite row (999)", out)
        self.assertNotIn("table's  (", out)
        mean_text = out[out.index("Response 2 of 2: mean"):]
        self.assertRegex(mean_text, r"\n  A +4 .*  \*\*\*  ")
        self.assertRegex(mean_text, r"\n  B +4 .*  \*  ")
        self.assertRegex(mean_text, r"\n  B +[0-9.]+ +[0-9.]+ +\* +adjustment ")

if __name__ == "__main__":
    oa_run.main()
