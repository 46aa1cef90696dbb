#!/usr/bin/env python3
"""Checks that a shared library defines exactly the exports of its module-definition file.

  check_exports.py DEF LIBRARY

ELF: the defined dynamic symbols (nm -D --defined-only) are exactly the exported names.
"""
import subprocess
import sys


def exported_names(def_path):
    sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tools")
    from elf_export_rename import read_def
    return [name for name, _, _ in read_def(def_path)]


def main(def_path, library):
    wanted = sorted(exported_names(def_path))
    out = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", library],
                         check=True, capture_output=True, text=True).stdout
    defined = sorted(line.split(" ")[0] for line in out.splitlines() if line.strip())
    if defined != wanted:
        print("defined:  ", defined)
        print("expected: ", wanted)
        return 1
    print(f"{library}: exactly {len(wanted)} exports")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
