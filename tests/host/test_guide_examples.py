"""The guide's worked examples are the bundled files, and what it shows is what oa prints on them.

In docs/oa.md a block may be preceded by a marker naming where its lines come from:

    <!-- shown: oa analyse examples/coating.toml examples/coating-results.csv -->
    <!-- shown: file examples/seal.toml -->
    <!-- shown: oa plan examples/seal.toml --template sheet.csv; file sheet.csv -->

Each line of the block must then appear, in order and whole (trailing blanks aside), in what
the command printed or in the file. A line "..." (or a comment starting "# ...") stands for
lines left out. The commands run in a scratch folder holding a copy of examples/.

    <!-- shown: session -->

marks a transcript run in that copy of examples/: each "$ oa ..." line is run, and the lines
after it, up to the next "$ " line, must appear in order in what it printed (standard output,
then standard error). The lines after any other "$ " command are not checked.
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
                if source == "session":
                    self.check_session(where, os.path.join(folder, "examples"), shown)
                    continue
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

    def check_session(self, where, folder, shown):
        # (command, the lines shown after it) for each "$ " line of the transcript.
        steps = []
        for line in shown:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
        for command, lines in steps:
            if not command.startswith("oa "):
                continue
            while lines and not lines[-1].strip():  # the blank line that parts two commands
                lines.pop()
            p = subprocess.run([oa_run.OA] + shlex.split(command)[1:], cwd=folder,
                               capture_output=True, text=True, timeout=120)
            actual = (p.stdout + p.stderr).splitlines()
            line = missing_line(lines, actual)
            self.assertIsNone(line, f"docs/oa.md:{where}: after $ {command}: shown but not produced:\n{line}\n"
                                    f"--- produced ---\n" + "\n".join(actual))


if __name__ == "__main__":
    oa_run.main()
