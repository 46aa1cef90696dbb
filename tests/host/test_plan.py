#!/usr/bin/env python3
"""Tests of oa's planning aids (interaction tables, array suggestions and column assignment,
run order, dummy levels and merged columns). Every expectation is worked out here from the
arrays' Level matrices, read straight from the design library through ctypes, by brute force.

Usage: test_plan.py PATH/TO/oa [unittest options]
"""
import ctypes
import itertools
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest

OA = None
ARRAYS = {}  # title -> {"runs", "levels", "columns", "matrix"} in catalogue order


def load_arrays(oa):
    here = os.path.dirname(oa)
    for folder in (os.path.dirname(here), here):
        path = os.path.join(folder, "liborvane.so")
        if os.path.exists(path):
            break
    lib = ctypes.CDLL(path)
    titles = (ctypes.c_char_p * 11)()
    getattr(lib, "@listTableTitle$qppc")(titles)
    get_property = getattr(lib, "@getProperty$qpcrit2t2")
    get_property.restype = ctypes.c_bool
    get_table = getattr(lib, "@getTable$qpc")
    get_table.restype = ctypes.POINTER(ctypes.c_int)
    for title in titles:
        columns, levels, runs = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        assert get_property(ctypes.c_char_p(title), ctypes.byref(columns), ctypes.byref(levels), ctypes.byref(runs))
        cells = get_table(ctypes.c_char_p(title))
        c, r = columns.value, runs.value
        ARRAYS[title.decode()] = {"runs": r, "levels": levels.value, "columns": c,
                                  "matrix": [[cells[j * c + i] for i in range(c)] for j in range(r)]}


def run(args, cwd=None):
    p = subprocess.run([OA] + args, capture_output=True, text=True, cwd=cwd, timeout=120)
    return p.returncode, p.stdout, p.stderr


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write(text)
    return path


def carriers(title, a, b):
    """Columns (from 0) other than a and b whose level is fixed, run by run, by the levels of a and b."""
    m = ARRAYS[title]["matrix"]
    out = []
    for x in range(ARRAYS[title]["columns"]):
        if x in (a, b):
            continue
        seen = {}
        if all(seen.setdefault((r[a], r[b]), r[x]) == r[x] for r in m):
            out.append(x)
    return out


def assignable(title):
    k = ARRAYS[title]["levels"]
    return all(len(carriers(title, a, b)) == k - 1
               for a, b in itertools.combinations(range(ARRAYS[title]["columns"]), 2))


class Interactions(unittest.TestCase):
    def test_every_array_against_its_matrix(self):
        spread = []
        for title, arr in ARRAYS.items():
            with self.subTest(array=title):
                code, out, err = run(["interactions", title, "--format", "json"])
                self.assertEqual(code, 0, err)
                j = json.loads(out)
                self.assertEqual((j["runs"], j["levels"], j["columns"]), (arr["runs"], arr["levels"], arr["columns"]))
                self.assertEqual(j["assignable"], assignable(title))
                if not j["assignable"]:
                    spread.append(title)
                    self.assertIn("spread", j["note"])
                    self.assertNotIn("pairs", j)
                    continue
                want = {(a + 1, b + 1): [c + 1 for c in carriers(title, a, b)]
                        for a, b in itertools.combinations(range(arr["columns"]), 2)}
                got = {tuple(p["columns"]): p["interaction"] for p in j["pairs"]}
                self.assertEqual(got, want)
        self.assertEqual(sorted(spread), ["L12_2_11", "L18_3_7", "L32_4_9", "L50_5_11"])

    def test_text_table(self):
        for title in ["L8_2_7", "L27_3_13", "L16_4_5", "L25_5_6"]:
            with self.subTest(array=title):
                code, out, err = run(["interactions", title])
                self.assertEqual(code, 0, err)
                lines = out.splitlines()
                start = next(i for i, l in enumerate(lines) if l.split()[:1] == ["a\\b"])
                heading = [int(c) for c in lines[start].split()[1:]]
                self.assertEqual(heading, list(range(2, ARRAYS[title]["columns"] + 1)))
                for a, line in enumerate(lines[start + 1:]):
                    cells = line.split()
                    self.assertEqual(int(cells[0]), a + 1)
                    # Cells are right-aligned, so the last len(cells) - 1 headings are this row's.
                    bs = heading[len(heading) - (len(cells) - 1):]
                    self.assertEqual(bs[0], a + 2)
                    for b, cell in zip(bs, cells[1:]):
                        self.assertEqual([int(c) for c in cell.split(",")],
                                         [c + 1 for c in carriers(title, a, b - 1)])
        for title in ["L12_2_11", "L32_4_9"]:
            code, out, _ = run(["interactions", title])
            self.assertEqual(code, 0)
            self.assertIn("spread over the other columns", out)
            self.assertIn("cannot be assigned", out)

    def test_unknown_array(self):
        code, out, err = run(["interactions", "L8"])
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(len(err.splitlines()), 1)
        self.assertIn('oa: there is no array "L8"; choose one of L4_2_3', err)


if __name__ == "__main__":
    OA = os.path.abspath(sys.argv.pop(1))
    load_arrays(OA)
    unittest.main()
