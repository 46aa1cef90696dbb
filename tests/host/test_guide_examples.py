"""The guide's worked examples are the bundled files, and what it shows is what oa prints on them.

In docs/oa.md a block may be preceded by a marker naming where its lines come from:

    <!-- shown: oa analyse examples/coating.toml examples/coating-results.csv -->
    <!-- shown: file examples/seal.toml -->
    <!-- shown: oa plan examples/seal.toml --template sheet.csv; file sheet.csv -->

Each line of the block must then appear, in order and whole (trailing blanks aside), in what
the command printed or in the file. A line "..." (or a comment starting "# ...") stands for
lines left out. The commands run in a scratch folder holding a copy of examples/.
"""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

import oa_run

GUIDE = os.path.join(oa_run.ROOT, "docs", "oa.md")
MARKER = re.compile(r"^<!-- shown: (.*) -->$")


def shown_blocks():
    """(guide line, source, block lines) for every marked block of the guide."""
    lines = oa_run.read(GUIDE).splitlines()
    blocks = []
    i = 0
    while i < len(lines):
        m = MARKER.match(lines[i])
        if m:
            start = i + 1
            if start >= len(lines) or not lines[start].startswith("```"):
                raise AssertionError(f"docs/oa.md:{i + 1}: a marker must stand right above a block")
            end = start + 1
            while not lines[end].startswith("```"):
                end += 1
            blocks.append((i + 1, m.group(1), lines[start + 1:end]))
            i = end
        i += 1
    return blocks


def elided(line):
    return line.strip() == "..." or line.lstrip().startswith("# ...")


def missing_line(shown, actual):
    """The first shown line not found, in order, among the actual lines; None when all are."""
    actual = [a.rstrip() for a in actual]
    at = 0
    for line in shown:
        if elided(line):
            continue
        try:
            at = actual.index(line.rstrip(), at) + 1
        except ValueError:
            return line
    return None


class GuideShowsWhatOaPrints(unittest.TestCase):
    def test_every_marked_block(self):
        blocks = shown_blocks()
        self.assertTrue(blocks, "the guide marks no block")
        for where, source, shown in blocks:
            with self.subTest(line=where, source=source), tempfile.TemporaryDirectory() as folder:
                shutil.copytree(oa_run.EXAMPLES, os.path.join(folder, "examples"))
                actual = []
                for step in source.split("; "):
                    if step.startswith("file "):
                        actual += oa_run.read(os.path.join(folder, step[len("file "):])).splitlines()
                    else:
                        self.assertTrue(step.startswith("oa "), step)
                        p = subprocess.run([oa_run.OA] + shlex.split(step)[1:], cwd=folder,
                                           capture_output=True, text=True, timeout=120)
                        self.assertEqual(p.returncode, 0, p.stderr)
                        actual += p.stdout.splitlines()
                line = missing_line(shown, actual)
                self.assertIsNone(line, f"docs/oa.md:{where}: shown but not produced:\n{line}\n"
                                        f"--- produced ---\n" + "\n".join(actual))


if __name__ == "__main__":
    oa_run.main()
