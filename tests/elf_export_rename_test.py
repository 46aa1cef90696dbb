#!/usr/bin/env python3
"""The ELF export renaming step on small libraries built here: names reachable by dlsym after
the rename, and the refusals (a .gnu.hash section, a placeholder missing, a placeholder whose
bytes another dynamic string shares).

  elf_export_rename_test.py CXX
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools")
sys.path.insert(0, TOOLS)
import elf_export_rename  # noqa: E402

CXX = "c++"

SOURCE = r"""
#include <cstdio>
extern "C" int twice(int x) { return 2 * x; }
extern "C" int say(const char* s) { return std::puts(s); }
extern "C" void hook() {}
"""


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Renaming(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.dir.name, "lib.cpp")
        with open(self.src, "w") as f:
            f.write(SOURCE)

    def tearDown(self):
        self.dir.cleanup()

    def build(self, exports, hash_style="sysv"):
        """Writes a .def for (name, function) pairs, links a library with its glue."""
        base = os.path.join(self.dir.name, "t")
        with open(base + ".def", "w") as f:
            f.write("LIBRARY T\nEXPORTS\n")
            for ordinal, (name, function) in enumerate(exports, 1):
                f.write(f'    "{name}" = {function} @{ordinal}\n')
        elf_export_rename.write_glue(base + ".def", base)
        library = base + ".so"
        subprocess.run([CXX, "-shared", "-fPIC", "-o", library, self.src,
                        f"-Wl,--hash-style={hash_style}", f"-Wl,--version-script={base}.map",
                        base + ".ld"], check=True)
        return base + ".def", library

    def test_exports_found_by_their_decorated_names(self):
        definition, library = self.build([("@twice$qi", "twice"), ("@@T@Hook", "hook")])
        elf_export_rename.rename(definition, library)
        # Running the step again on a renamed library changes nothing. (Checked before the
        # library is loaded: the step rewrites the file in place, and a mapped file must not
        # be rewritten under the loader.)
        before = read(library)
        elf_export_rename.rename(definition, library)
        self.assertEqual(read(library), before)

        lib = ctypes.CDLL(library)
        self.assertEqual(getattr(lib, "@twice$qi")(21), 42)
        getattr(lib, "@@T@Hook")()
        for gone in ("_twice$qi", "__T_Hook", "twice", "say"):
            with self.assertRaises(AttributeError):
                getattr(lib, gone)

    def test_refusals(self):
        cases = [
            ("gnu hash", [("@twice$qi", "twice")], "gnu", "--hash-style=sysv"),
            # "_puts" ends in "puts", the imported C library function: the linker may store both
            # in one string, so renaming "_puts" would rename the import too.
            ("shared tail", [("@puts", "say")], "sysv", "shares bytes"),
        ]
        for what, exports, style, message in cases:
            with self.subTest(what):
                definition, library = self.build(exports, style)
                with self.assertRaisesRegex(elf_export_rename.Failure, message):
                    elf_export_rename.rename(definition, library)

    def test_missing_placeholder(self):
        definition, library = self.build([("@twice$qi", "twice")])
        with open(definition, "a") as f:
            f.write('    "@thrice$qi" = twice @2\n')
        with self.assertRaisesRegex(elf_export_rename.Failure, "no dynamic symbol _thrice"):
            elf_export_rename.rename(definition, library)

    def test_def_ordinals_must_run_without_gaps(self):
        path = os.path.join(self.dir.name, "gap.def")
        with open(path, "w") as f:
            f.write('EXPORTS\n    "@a" = a @1\n    "@b" = b @3\n')
        with self.assertRaisesRegex(elf_export_rename.Failure, "ordinals"):
            elf_export_rename.read_def(path)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CXX = sys.argv.pop(1)
    unittest.main()
