"""The guide's worked examples are the bundled files, and every listing it shows is what oa prints.

Every block of docs/oa.md and README.md (fenced; an indented block is refused, since it cannot
carry a marker) stands right under a marker that says where its lines come from or why they
are not checked:

    <!-- shown: oa analyse examples/coating.toml examples/coating-results.csv -->
    <!-- shown: file examples/seal.toml -->
    <!-- shown: oa plan examples/seal.toml --template sheet.csv; file sheet.csv -->
    <!-- not checked: the address holds a port and a key drawn anew by every server -->

A "shown" block is what the command printed (standard output) or the file holds, whole: line
for line, trailing blanks and blank lines at either end aside. A line "..." (or a comment
starting "# ...") stands for lines left out, at the start, in the middle or at the end; "..."
inside a line stands for text left out of that line. The commands run in a scratch folder
holding a copy of examples/; a marked block's command must succeed.

    <!-- shown: session -->
    <!-- shown: session; before: cp bonding-results.csv results.csv; given: choose.toml -->

marks a transcript run by the shell in that copy of examples/, `oa` being the program under
test: each "$ " line is a command, and the lines after it, up to the next "$ " line, are what it
printed (standard output, then standard error), under the same rules.
`before:` runs a command first, unseen; `given: FILE` writes FILE from the lines the transcript
shows after "$ cat FILE" (a file the guide gives, rather than one of the examples).
"""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

import oa_run

DOCUMENTS = [os.path.join(oa_run.ROOT, "docs", "oa.md"), os.path.join(oa_run.ROOT, "README.md")]
MARKER = re.compile(r"^<!-- (shown|not checked): (.*) -->$")
FENCE = re.compile(r"^(\s*)```")
LIST_ITEM = re.compile(r"^(\s*)([-*]|\d+\.)\s+")


def where(path, line):
    return f"{os.path.relpath(path, oa_run.ROOT)}:{line}"


def blocks(path):
    """(guide line, kind, source, block lines) for every block of the document; kind is "shown",
    "not checked", None for a block without a marker, or "indented" for an indented block."""
    lines = oa_run.read(path).splitlines()
    found = []
    content = 0  # the indentation of the text the lines belong to (a list item's content)
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = FENCE.match(line)
        if fence:
            indent = len(fence.group(1))
            end = i + 1
            while end < len(lines) and not FENCE.match(lines[end]):
                end += 1
            above = lines[i - 1].strip() if i > 0 else ""
            marker = MARKER.match(above)
            kind, source = (marker.group(1), marker.group(2)) if marker else (None, "")
            found.append((i + 1, kind, source, [l[indent:] for l in lines[i + 1:end]]))
            i = end + 1
            continue
        if MARKER.match(line.strip()) and not (i + 1 < len(lines) and FENCE.match(lines[i + 1])):
            raise AssertionError(f"{where(path, i + 1)}: a marker must stand right above a block")
        if line.strip():
            item = LIST_ITEM.match(line)
            indent = len(line) - len(line.lstrip())
            if item:
                content = len(item.group(0))
            elif indent < content:
                content = indent
            elif indent >= content + 4 and i > 0 and not lines[i - 1].strip():
                found.append((i + 1, "indented", "", []))
                while i + 1 < len(lines) and (not lines[i + 1].strip() or lines[i + 1].startswith(" " * (content + 4))):
                    i += 1
        i += 1
    return found


def elided(line):
    return line.strip() == "..." or line.lstrip().startswith("# ...")


def line_matches(shown, actual):
    """Whether an output line is the shown line, a "..." inside it standing for any text."""
    parts = [re.escape(p) for p in shown.rstrip().split("...")]
    return re.fullmatch(".*".join(parts), actual.rstrip(), re.DOTALL) is not None


def difference(shown, actual):
    """None when the shown lines are the actual ones (with the elisions); else what differs."""
    def trimmed(lines):  # blank lines at either end
        lines = list(lines)
        while lines and not lines[-1].strip():
            lines.pop()
        while lines and not lines[0].strip():
            lines.pop(0)
        return lines
    shown, actual = trimmed(shown), trimmed(actual)
    # The runs of lines between elisions, and whether the first and last are held to the ends.
    runs, run = [], []
    for line in shown:
        if elided(line):
            runs.append(run)
            run = []
        else:
            run.append(line)
    runs.append(run)
    from_start, to_end = bool(runs[0]), bool(runs[-1])
    runs = [r for r in runs if r]
    if not shown:
        return None if not actual else "the listing shows no output, but there is some"
    if not runs:
        return "the listing shows nothing but elisions"

    def at(run, k):
        return k + len(run) <= len(actual) and all(line_matches(s, a) for s, a in zip(run, actual[k:]))

    def unlike(run, k):  # the first shown line that differs from the output's line there
        for s, a in zip(run, actual[k:] + [None] * len(run)):
            if a is None or not line_matches(s, a):
                return f"\n  shown:   {s}\n  printed: {a if a is not None else '(nothing more)'}"
        return ""

    pos = 0
    for n, run in enumerate(runs):
        first, last = n == 0 and from_start, n == len(runs) - 1 and to_end
        if first and last:
            if len(run) != len(actual) or not at(run, 0):
                return "the listing is not the whole output (lines left out need a \"...\")" + \
                    (unlike(run, 0) or f"\n  printed beyond the listing: {actual[len(run)]}")
        elif last:
            k = len(actual) - len(run)
            if k < pos or not at(run, k):
                return ("the listing's last lines are not where the output ends (lines left out need a "
                        "\"...\")" + unlike(run, max(k, 0)))
        elif first:
            if not at(run, 0):
                return "the listing's first lines are not how the output starts" + unlike(run, 0)
            pos = len(run)
        else:
            k = next((k for k in range(pos, len(actual) - len(run) + 1) if at(run, k)), None)
            if k is None:
                return "these lines, one after another, are not in the output (after those above):\n" + "\n".join(run)
            pos = k + len(run)
    return None


def session_steps(shown):
    """(command, the lines shown after it) for each "$ " line of a transcript."""
    steps = []
    for line in shown:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
    for _, lines in steps:
        while lines and not lines[-1].strip():  # the blank line that parts two commands
            lines.pop()
    return steps


class GuideShowsWhatOaPrints(unittest.TestCase):
    def test_every_listing_is_checked_or_says_why_not(self):
        for path in DOCUMENTS:
            for line, kind, source, _ in blocks(path):
                with self.subTest(at=where(path, line)):
                    self.assertNotEqual(kind, "indented", f"{where(path, line)}: an indented block cannot carry a "
                                                          f"marker; fence it (```)")
                    self.assertIsNotNone(kind, f"{where(path, line)}: a block without a marker: put "
                                               f"<!-- shown: ... --> or <!-- not checked: REASON --> right above it")
                    if kind == "not checked":
                        self.assertGreaterEqual(len(source.split()), 3, f"{where(path, line)}: say why it is not checked")

    def test_every_shown_listing(self):
        shown_blocks = [(path, line, source, shown) for path in DOCUMENTS
                        for line, kind, source, shown in blocks(path) if kind == "shown"]
        self.assertTrue(shown_blocks, "the guide marks no block")
        for path, line, source, shown in shown_blocks:
            with self.subTest(at=where(path, line), source=source), tempfile.TemporaryDirectory() as folder:
                shutil.copytree(oa_run.EXAMPLES, os.path.join(folder, "examples"))
                if source == "session" or source.startswith("session; "):
                    self.check_session(where(path, line), os.path.join(folder, "examples"), source, shown)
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
                wrong = difference(shown, actual)
                self.assertIsNone(wrong, f"{where(path, line)}: the listing is not what {source} gives: {wrong}\n"
                                         f"--- produced ---\n" + "\n".join(actual))

    def check_session(self, at, folder, source, shown):
        steps = session_steps(shown)
        self.assertTrue(steps, f"{at}: a session without a $ line")
        script = ["set +e"]
        for option in source.split("; ")[1:]:
            key, _, value = option.partition(": ")
            if key == "before":
                script.append(value)
            elif key == "given":
                lines = next((lines for command, lines in steps if command == "cat " + value), None)
                self.assertIsNotNone(lines, f"{at}: given {value}, but the session has no $ cat {value}")
                oa_run.write(folder, value, "\n".join(lines) + "\n")
            else:
                self.fail(f"{at}: {option}: a session takes before: and given:")
        with tempfile.TemporaryDirectory() as bin_folder:
            # One shell runs the transcript, so $? and files pass from one command to the next;
            # each command's standard output and error are kept apart, and shown in that order.
            script.append("__status=0")
            for k, (command, _) in enumerate(steps):
                out = shlex.quote(os.path.join(bin_folder, str(k)))
                script.append(f"{{ (exit $__status); {command}\n}} >{out}.out 2>{out}.err; __status=$?")
            oa_run.write(bin_folder, "oa", f"#!/bin/sh\nexec {shlex.quote(oa_run.OA)} \"$@\"\n")
            os.chmod(os.path.join(bin_folder, "oa"), 0o755)
            env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ.get("PATH", ""))
            p = subprocess.run(["bash", "-c", "\n".join(script)], cwd=folder, env=env,
                               capture_output=True, text=True, timeout=300)
            self.assertEqual(p.stderr, "", f"{at}: the session's shell complained")
            for k, (command, lines) in enumerate(steps):
                output = "".join(oa_run.read(os.path.join(bin_folder, f"{k}.{stream}")) for stream in ("out", "err"))
                wrong = difference(lines, output.splitlines())
                self.assertIsNone(wrong, f"{at}: after $ {command}: {wrong}\n--- produced ---\n" + output)


class ListingRules(unittest.TestCase):
    """How a listing is held against the output: whole, with "..." for what it leaves out."""

    OUTPUT = ["first", "second", "third", "fourth"]

    def test_cases(self):
        cases = [
            (["first", "second", "third", "fourth"], True),
            (["first", "...", "fourth"], True),
            (["...", "second", "third", "..."], True),
            (["...", "third", "fourth"], True),
            (["fir...", "...", "f...th"], True),
            (["first", "second", "third"], False),     # the last line left out without "..."
            (["second", "third", "fourth"], False),    # the first line left out without "..."
            (["first", "third", "fourth"], False),     # a line in the middle left out without "..."
            (["...", "third", "second", "..."], False),  # out of order
            (["first", "...", "fifth"], False),
            (["..."], False),
            ([], False),                               # no output shown, but there is some
        ]
        for shown, holds in cases:
            with self.subTest(shown=shown):
                self.assertEqual(difference(shown, self.OUTPUT) is None, holds)


if __name__ == "__main__":
    oa_run.main()
