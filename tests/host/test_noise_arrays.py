#!/usr/bin/env python3
"""Noise (outer) arrays: oa plan lays out inner x outer, the sheet has one column per outer run,
and oa analyse forms each inner run's S/N over the outer runs and the noise factors' response
table. Every figure is worked out here from the arrays' level matrices.

Usage: test_noise_arrays.py PATH/TO/oa [unittest options]
"""
import csv
import io
import math
import os
import re

import oa_run
from oa_run import L4, L8, run, write

TOML = """title = "Seal leak rate"
array = "L8_2_7"
response = "smaller-the-better"
[[factors]]
name = "Gasket"
column = 1
levels = ["nitrile", "viton"]
[[factors]]
name = "Torque"
column = 2
levels = ["low", "high"]
[[factors]]
name = "Groove"
column = 4
levels = ["A", "B"]

[outer]
array = "L4_2_3"
[[outer.factors]]
name = "Temperature"
column = 1
levels = ["-20 C", "80 C"]
[[outer.factors]]
name = "Pressure"
column = 2
levels = ["2 bar", "10 bar"]
"""
INNER = {"Gasket": (0, ["nitrile", "viton"]), "Torque": (1, ["low", "high"]), "Groove": (3, ["A", "B"])}
OUTER = {"Temperature": (0, ["-20 C", "80 C"]), "Pressure": (1, ["2 bar", "10 bar"])}
HEADINGS = [f"N{k + 1} (Temperature={OUTER['Temperature'][1][L4[k][0] - 1]}, "
            f"Pressure={OUTER['Pressure'][1][L4[k][1] - 1]})" for k in range(4)]


def leak(j, k):
    """A leak rate for inner run j under outer run k: the gasket and the temperature matter."""
    return round(1.0 + 0.8 * (L8[j][0] - 1) + 0.5 * (L4[k][0] - 1) + 0.05 * j + 0.03 * k * (j % 3), 4)


def mean(v):
    return sum(v) / len(v)


class NoiseArrays(oa_run.InFolder):
    def setUp(self):
        super().setUp()
        self.exp = write(self.dir.name, "exp.toml", TOML)

    def filled_sheet(self):
        sheet = os.path.join(self.dir.name, "sheet.csv")
        out = oa_run.run_ok(["plan", self.exp, "--template", sheet])
        with open(sheet, newline="") as f:
            rows = list(csv.reader(f))
        return out, rows

    def test_plan_lays_out_inner_by_outer(self):
        out, rows = self.filled_sheet()
        self.assertEqual(rows[0], ["run", "Gasket", "Torque", "Groove"] + HEADINGS)
        self.assertEqual(len(rows), 9)
        for j, r in enumerate(rows[1:]):
            self.assertEqual(r[:4], [str(j + 1)] + [labels[L8[j][c] - 1] for c, labels in INNER.values()])
            self.assertEqual(r[4:], ["", "", "", ""])
        self.assertIn("Outer array L4_2_3", out)
        lines = out.splitlines()
        start = next(i for i, l in enumerate(lines) if l.startswith("Outer run"))
        for k in range(4):
            cells = lines[start + 1 + k].split()
            self.assertEqual(cells[0], f"N{k + 1}")
            self.assertIn(f"{OUTER['Temperature'][1][L4[k][0] - 1]}", lines[start + 1 + k])
            self.assertIn(f"{OUTER['Pressure'][1][L4[k][1] - 1]}", lines[start + 1 + k])

    def test_analysis_over_the_outer_runs(self):
        # The outer runs' columns are found by their headings, in whatever order the sheet has them.
        _, rows = self.filled_sheet()
        for order in ([0, 1, 2, 3], [3, 2, 1, 0], [2, 0, 3, 1]):
            with self.subTest(order=order):
                self.check_analysis_over_the_outer_runs(rows, order)

    def check_analysis_over_the_outer_runs(self, rows, order):
        y = [[leak(j, k) for k in range(4)] for j in range(8)]
        filled = [rows[0][:4] + [rows[0][4 + k] for k in order]]
        filled += [r[:4] + [str(y[j][k]) for k in order] for j, r in enumerate(rows[1:])]
        with open(os.path.join(self.dir.name, "res.csv"), "w", newline="") as f:
            csv.writer(f).writerows(filled)
        res = os.path.join(self.dir.name, "res.csv")
        js = oa_run.analyse_json(self.exp, res)

        # Each inner run's smaller-the-better S/N over its four noise conditions.
        sn = [-10 * math.log10(mean([v * v for v in row])) for row in y]
        for got, want in zip(js["runs"], sn):
            self.assertAlmostEqual(got["response"], want, places=9)
        # The control factors' table is that of the S/N ratios.
        table = {t["factor"]: t for t in js["responseTable"]}
        for name, (col, _) in INNER.items():
            for level in (1, 2):
                want = mean([s for s, r in zip(sn, L8) if r[col] == level])
                self.assertAlmostEqual(table[name]["levels"][level - 1]["mean"], want, places=9)

        # The noise factors: every result under each level of the noise factor.
        noise = js["noise"]
        self.assertEqual(noise["array"], "L4_2_3")
        for k, r in enumerate(noise["runs"]):
            self.assertEqual(r["heading"], HEADINGS[k])
            self.assertAlmostEqual(r["mean"], mean([y[j][k] for j in range(8)]), places=12)
        self.assertAlmostEqual(noise["grandMean"], mean([v for row in y for v in row]), places=12)
        noise_table = {t["factor"]: t for t in noise["responseTable"]}
        for name, (col, labels) in OUTER.items():
            means = [mean([y[j][k] for j in range(8) for k in range(4) if L4[k][col] == level]) for level in (1, 2)]
            got = noise_table[name]
            self.assertEqual([l["label"] for l in got["levels"]], labels)
            for g, w in zip(got["levels"], means):
                self.assertAlmostEqual(g["mean"], w, places=12)
            self.assertAlmostEqual(got["delta"], max(means) - min(means), places=12)
        self.assertEqual(noise_table["Temperature"]["rank"], 1)

        text = oa_run.run_ok(["analyse", self.exp, res])
        self.assertIn("Noise factors' response table", text)

    def test_noise_factor_without_a_column_takes_the_next_free_one(self):
        # Columns from 1; None: the file gives none. The next free column is the lowest that no
        # noise factor names, taken in the order the factors are listed.
        cases = [((2, None), (1, 0)), ((None, 1), (1, 0)), ((None, None), (0, 1)), ((3, None), (2, 0))]
        for case, (given, columns) in enumerate(cases):
            with self.subTest(given=given):
                toml = TOML
                for name, column, c in zip(OUTER, (1, 2), given):
                    toml = toml.replace(f'name = "{name}"\ncolumn = {column}\n',
                                        f'name = "{name}"\n' + (f"column = {c}\n" if c else ""))
                exp = write(self.dir.name, "mixed.toml", toml)
                sheet = os.path.join(self.dir.name, f"mixed{case}.csv")
                out = oa_run.run_ok(["plan", exp, "--template", sheet])
                labels = [labels for _, labels in OUTER.values()]
                want = [f"N{k + 1} (Temperature={labels[0][L4[k][columns[0]] - 1]}, "
                        f"Pressure={labels[1][L4[k][columns[1]] - 1]})" for k in range(4)]
                with open(sheet, newline="") as f:
                    self.assertEqual(next(csv.reader(f))[4:], want)

    def test_bad_outer_arrays(self):
        _, rows = self.filled_sheet()

        def sheet(keep=4, rename=None):
            out = io.StringIO()
            for i, r in enumerate(rows):
                cells = r[:4] + (["1.5"] * 4 if i else [rename.get(h, h) if rename else h for h in r[4:]])
                csv.writer(out, lineterminator="\n").writerow(cells[:4 + keep])
            return out.getvalue()
        cases = [
            ("noise factor named like a control factor", TOML.replace('name = "Pressure"', 'name = "Torque"'), None,
             ['noise factor "Torque" has the name of a control factor']),
            ("no outer array named", TOML.replace('array = "L4_2_3"', ""), None, ["the outer array is not named"]),
            ("unknown key under [outer]", TOML.replace('array = "L4_2_3"', 'array = "L4_2_3"\nresponse = "mean"'),
             None, ["unknown key 'response' in the [outer] table"]),
            ("outer array too small", TOML.replace('column = 2\nlevels = ["2 bar"', 'column = 5\nlevels = ["2 bar"'),
             None, ['factor "Pressure" is in column 5', "columns 1 to 3"]),
            ("a results list as well", TOML.replace('response =', 'results = ["y1"]\nresponse ='), None,
             ["results = [...] and [outer] both name the result columns"]),
            ("an outer run's column missing", TOML, sheet(keep=3),
             ["res.csv:1:", "no column", "N4 (Temperature=80 C, Pressure=10 bar)"]),
            ("a y-column instead of an outer run's", TOML, sheet(rename={HEADINGS[2]: "y3"}),
             ["res.csv:1:", 'column "y3" is neither run, a factor nor a result column', "N1 (Temperature=-20 C"]),
        ]
        for case, toml, results, expected in cases:
            with self.subTest(case=case):
                exp = write(self.dir.name, "bad.toml", toml)
                args = ["plan", exp] if results is None else ["analyse", exp, write(self.dir.name, "res.csv", results)]
                self.assertRefused(run(args), *expected)


# A compound noise named at length, its two conditions too: nothing of the names may be cut
# where the report and its plots have room, and the conditions are called what they are.
LONG_NOISE = "Ambient temperature and humidity of the store room over the seasons"
LONG_CONDITIONS = ["N1 (fresh, 20 C, dry)", "N2 (aged 1000 h, 60 C, 95 % humidity)"]
COMPOUND = TOML[:TOML.index("[outer]")] + (
    f'[outer]\nnoise = "{LONG_NOISE}"\nconditions = ["{LONG_CONDITIONS[0]}", "{LONG_CONDITIONS[1]}"]\n')


class WhatARunsValuesAre(oa_run.InFolder):
    """Under a noise array or a compound noise a run's values are its noise conditions, for a
    dynamic characteristic its values at the signal levels; replicates only otherwise."""

    def compound_results(self):
        exp = self.write("compound.toml", COMPOUND)
        rows = [["run"] + LONG_CONDITIONS]
        for j in range(8):
            rows.append([str(j + 1), str(leak(j, 0)), str(leak(j, 3))])
        out = io.StringIO()
        csv.writer(out, lineterminator="\n").writerows(rows)
        return exp, self.write("compound-results.csv", out.getvalue())

    def test_the_analysis_and_the_report_name_them(self):
        ex = oa_run.EXAMPLES
        compound = self.compound_results()
        cases = [
            ((oa_run.BONDING, oa_run.BONDING_RESULTS), "of 2 replicates (y1 and y2)"),
            ((os.path.join(ex, "seal.toml"), os.path.join(ex, "seal-results.csv")),
             "of 4 noise conditions (N1 (Temperature=-20 C, Pressure=2 bar), N2 (Temperature=-20 C, "
             "Pressure=10 bar), N3 (Temperature=80 C, Pressure=2 bar) and N4 (Temperature=80 C, Pressure=10 bar))"),
            (compound, f"of 2 noise conditions ({LONG_CONDITIONS[0]} and {LONG_CONDITIONS[1]})"),
            ((os.path.join(ex, "dynamic.toml"), os.path.join(ex, "dynamic-results.csv")),
             "of 6 values (M1=5 N1, M1=5 N2, M2=10 N1, M2=10 N2, M3=15 N1 and M3=15 N2)"),
        ]
        for (experiment, results), phrase in cases:
            with self.subTest(experiment=os.path.basename(experiment)):
                out = oa_run.run_ok(["analyse", experiment, results])
                self.assertIn(phrase, out)
                report = os.path.join(self.dir.name, "report.html")
                oa_run.run_ok(["report", experiment, results, "-o", report])
                page = oa_run.read(report)
                self.assertIn(phrase, page)
                if phrase.startswith("of 2 replicates"):
                    continue
                self.assertNotIn("replicate", out)
                self.assertNotIn("replicate", page)

    def test_long_names_are_not_cut_where_there_is_room(self):
        experiment, results = self.compound_results()
        out = oa_run.run_ok(["analyse", experiment, results, "--plots", "plots"], cwd=self.dir.name)
        # The noise's response table names each condition whole, in the terminal as in the report.
        for condition in LONG_CONDITIONS:
            self.assertRegex(out, r"\d\.\d+ \(" + re.escape(condition) + r"\)")
        self.assertNotIn("\u2026", out)
        # Its table of the conditions: a compound noise has no outer array, so no outer runs.
        self.assertRegex(out, r"\n  Condition  " + re.escape(LONG_NOISE) + "  +Mean result\n")
        report = os.path.join(self.dir.name, "report.html")
        self.assertEqual(run(["report", experiment, results, "-o", report])[0], 0)
        page = oa_run.read(report)
        self.assertNotIn("\u2026", page)
        plots = [f for f in os.listdir(os.path.join(self.dir.name, "plots")) if f.startswith("noise_")]
        self.assertTrue(plots)
        for name in plots:
            with self.subTest(plot=name):
                svg = oa_run.read(os.path.join(self.dir.name, "plots", name))
                self.assertNotIn("\u2026", svg)
                title = re.search(r'<text x="([\d.]+)" y="(\d+)"[^>]*class="plot-title">(.*?)</text>', svg)
                lines = re.findall(r"<tspan[^>]*>(.*?)</tspan>", title.group(3)) or [title.group(3)]
                self.assertEqual(" ".join(lines), f"Control x noise: Gasket x {LONG_NOISE}")
                self.assertGreater(len(lines), 1, "a title this long takes two lines in a plot this wide")
                # The subtitle stands under the title's last line, the plot area under both.
                last_title = int(title.group(2)) + 18 * (len(lines) - 1)
                subtitle_y = int(re.search(r'<text x="[\d.]+" y="(\d+)"[^>]*class="plot-subtitle"', svg).group(1))
                frame_y = float(re.search(r'<rect x="[\d.]+" y="([\d.]+)"[^>]*stroke="#777"', svg).group(1))
                self.assertGreaterEqual(subtitle_y, last_title + 15)
                self.assertGreaterEqual(frame_y, subtitle_y + 10)
                # The noise's name under the axis, whole, and each condition under its point.
                texts = " ".join(re.sub(r"<[^>]+>", " ", t) for t in re.findall(r"<text[^>]*>.*?</text>", svg))
                words = " ".join(texts.split())
                self.assertIn(LONG_NOISE, words)
                for condition in LONG_CONDITIONS:
                    self.assertIn(condition, words)


if __name__ == "__main__":
    oa_run.main()
