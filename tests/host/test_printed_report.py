#!/usr/bin/env python3
"""The printed report holds everything: wide tables wrap onto the page, nothing is cut.

The widest report we can make: a noise study on L16 with fifteen control factors of long names
and labels, an L16 outer array of six noise factors (each result column headed with all six
conditions), printed by headless chromium on A4 and on Letter. pdftotext must find every word
of every heading and every table cell of the page in the PDF, each inside the paper's margins.
The report's noise sections are checked too: the noise factors in "The experiment", the control
x noise tables and their plots, each section in the contents.

Without chromium and poppler the suite is skipped with a message (a failure with
ORVANE_ALL_TARGETS=1, as in CI).

Usage: test_printed_report.py PATH/TO/oa [unittest options]
By hand, to look at it:  OA_KEEP_PRINTS=FOLDER test_printed_report.py PATH/TO/oa
"""
import collections
import csv
import html
import html.parser
import os
import re
import shutil
import sys
import tempfile
import unittest

import browser_check
import oa_run

NOISE = [("Ambient temperature", ["-20 C", "80 C"]), ("Supply pressure", ["2 bar", "10 bar"]),
         ("Relative humidity", ["10 %", "95 %"]), ("Operator shift", ["early morning", "late night"]),
         ("Material batch", ["first delivery", "second delivery"]), ("Line voltage", ["207 V", "253 V"])]


def widest_experiment():
    text = 'title = "Seal leak rate under every noise (ml/min)"\narray = "L16_2_15"\nresponse = "smaller-the-better"\n'
    for k in range(15):
        text += ('[[factors]]\nname = "Control factor number %d of the seal assembly"\ncolumn = %d\n'
                 'levels = ["polytetrafluoroethylene-coated %d", "uncoated stainless steel %d"]\n' % (k + 1, k + 1, k, k))
    text += '\n[outer]\narray = "L16_2_15"\n'
    for k, (name, levels) in enumerate(NOISE):
        text += '[[outer.factors]]\nname = "%s"\ncolumn = %d\nlevels = ["%s", "%s"]\n' % (name, k + 1, *levels)
    return text


def pieces(word):
    """A word as a line may break it: after a hyphen that a letter follows
    ("polytetrafluoroethylene-" and "coated"), never inside "-20"."""
    return re.split(r"(?<=[^\s-]-)(?=[^\d\s])", word)


class Words(html.parser.HTMLParser):
    """Every word of the page's headings and table cells (each text piece split on its own:
    a level's label under its mean is a line of its own), leaving the plots out."""

    WANTED = {"h1", "h2", "h3", "h4", "th", "td", "caption"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.svg, self.words = [], 0, collections.Counter()

    def handle_starttag(self, tag, attrs):
        if tag == "svg":
            self.svg += 1
        self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag == "svg":
            self.svg -= 1
        while self.stack and self.stack.pop() != tag:
            pass

    def handle_data(self, data):
        if not self.svg and any(t in self.WANTED for t in self.stack):
            self.words.update(p for w in data.split() for p in pieces(w))


class PrintedReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = browser_check.install_tools()
        if missing:
            message = "no print check: %s not installed (Debian: apt-get install chromium poppler-utils)" % \
                ", ".join(missing)
            if os.environ.get("ORVANE_ALL_TARGETS") == "1":
                raise AssertionError(message + "; ORVANE_ALL_TARGETS=1 demands it")
            print("test_printed_report.py: " + message, file=sys.stderr)
            raise unittest.SkipTest(message)
        cls.folder = tempfile.TemporaryDirectory(prefix="oa-print-")
        folder = cls.folder.name
        experiment = oa_run.write(folder, "widest.toml", widest_experiment())
        sheet = os.path.join(folder, "sheet.csv")
        oa_run.run_ok(["plan", experiment, "--template", sheet])
        with open(sheet, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        cls.headings = rows[0][16:]
        for j, r in enumerate(rows[1:]):
            r[16:] = ["%.3f" % (1 + 0.01 * ((7 * j + 3 * k) % 13) + 0.2 * (j % 2)) for k in range(16)]
        results = os.path.join(folder, "results.csv")
        with open(results, "w", newline="", encoding="utf-8") as f:
            csv.writer(f).writerows(rows)
        cls.analysis = oa_run.run_json(["analyse", experiment, results, "--format", "json"], timeout=300)
        cls.report = os.path.join(folder, "widest.html")
        oa_run.run_ok(["report", experiment, results, "-o", cls.report], timeout=300)
        with open(cls.report, encoding="utf-8") as f:
            cls.html = f.read()
        cls.pdfs = {paper: browser_check.print_pdf(cls.report, os.path.join(folder, paper + ".pdf"), paper)
                    for paper in browser_check.PAPER}
        keep = os.environ.get("OA_KEEP_PRINTS")
        if keep:
            for name in ("widest.html", "a4.pdf", "letter.pdf"):
                shutil.copy(os.path.join(folder, name), keep)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_heading_and_cell_is_on_the_paper(self):
        parser = Words()
        parser.feed(self.html)
        wanted = parser.words
        self.assertIn("S/N", wanted)
        self.assertGreaterEqual(wanted["(Ambient"], 16)  # every result column's heading, at least
        for paper, (width, height) in browser_check.PAPER.items():
            with self.subTest(paper=paper):
                words = browser_check.pdf_words(self.pdfs[paper])
                for page, x0, y0, x1, y1, word in words:
                    self.assertTrue(20 <= x0 and x1 <= width - 20 and 20 <= y0 and y1 <= height - 20,
                                    "%r on page %d at %.0f,%.0f-%.0f,%.0f runs off the %s page" %
                                    (word, page, x0, y0, x1, y1, paper))
                printed = collections.Counter(p for _, _, _, _, _, w in words for p in pieces(html.unescape(w)))
                missing = {w: n - printed[w] for w, n in wanted.items() if printed[w] < n}
                self.assertEqual(missing, {}, "words of the page that the %s print lacks" % paper)
                for word in ("S/N", "(dB)", "N16"):
                    self.assertGreaterEqual(printed[word], 1, word)

    def test_the_noise_is_in_the_experiment_and_has_its_tables_and_plots(self):
        experiment = self.html[self.html.index('<section id="experiment">'):self.html.index('<section id="plan">')]
        self.assertIn("<h3>Noise factors</h3>", experiment)
        for name, levels in NOISE:
            self.assertIn(name, experiment)
        noise = self.html[self.html.index('<section id="noise">'):]
        self.assertEqual(noise.count("<h3>Control &times; "), len(NOISE))
        # A plot for each noise factor that some control factor damps.
        damped = {c["noise"] for c in self.analysis["noise"]["controlNoise"] if c["rank"] == 1 and not c["noDamping"]}
        self.assertGreaterEqual(len(damped), len(NOISE) - 1)
        self.assertEqual(noise.count("<svg"), len(damped))
        self.assertIn('<li><a href="#noise">Noise factors</a></li>', self.html)
        self.assertNotIn("<pre", self.html)


if __name__ == "__main__":
    oa_run.main()
