#!/usr/bin/env python3
"""Checks a library's export table against its module-definition file, read from the file.

  check_exports.py [--objdump OBJDUMP] exports DEF LIBRARY
  check_exports.py [--objdump OBJDUMP] imports LIBRARY DLL...

exports, ELF: the defined dynamic symbols (nm -D --defined-only) are exactly the exported
    names.
exports, PE (a DLL): the export table (objdump -p) holds exactly the exported names, each at
    its ordinal, and no export without a name.
imports, PE: the DLL imports from no DLL but the listed ones (compared without regard to
    case, as Windows compares module names).
"""
import re
import subprocess
import sys


def def_exports(def_path):
    """(exported name, ordinal) of every export of the .def file."""
    sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tools")
    from elf_export_rename import read_def
    return [(name, ordinal) for name, _, ordinal in read_def(def_path)]


def is_pe(library):
    with open(library, "rb") as f:
        return f.read(2) == b"MZ"


def objdump_p(objdump, library):
    return subprocess.run([objdump, "-p", library], check=True, capture_output=True, text=True).stdout


def pe_exports(text):
    """({name: ordinal}, [ordinals of the export address table]) from objdump -p."""
    base = re.search(r"^Export Address Table -- Ordinal Base (\d+)", text, re.M)
    if base is None:
        return {}, []
    base = int(base.group(1))
    addresses = [int(m.group(1)) for m in
                 re.finditer(r"^\s*\[\s*\d+\] \+base\[\s*(\d+)\] +[0-9a-fA-F]+ Export RVA", text, re.M)]
    table = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    names = {}
    for line in table.splitlines()[1:]:
        m = re.match(r"^\s*\[\s*(\d+)\] (\S+)\s*$", line)
        if m is None:
            break
        names[m.group(2)] = int(m.group(1)) + base
    return names, addresses


def pe_imports(text):
    return re.findall(r"^\s*DLL Name: (\S+)", text, re.M)


def check_exports(objdump, def_path, library):
    wanted = def_exports(def_path)
    if is_pe(library):
        names, addresses = pe_exports(objdump_p(objdump, library))
        if names != dict(wanted) or sorted(addresses) != sorted(o for _, o in wanted):
            print("exported:  ", sorted(names.items(), key=lambda e: e[1]))
            print("ordinals:  ", sorted(addresses))
            print("expected:  ", wanted)
            return 1
        print(f"{library}: exactly {len(wanted)} exports, each by name at its ordinal")
        return 0
    out = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", library],
                         check=True, capture_output=True, text=True).stdout
    defined = sorted(line.split(" ")[0] for line in out.splitlines() if line.strip())
    if defined != sorted(name for name, _ in wanted):
        print("defined:  ", defined)
        print("expected: ", sorted(name for name, _ in wanted))
        return 1
    print(f"{library}: exactly {len(wanted)} exports")
    return 0


def check_imports(objdump, library, allowed):
    imported = pe_imports(objdump_p(objdump, library))
    others = [dll for dll in imported if dll.lower() not in {a.lower() for a in allowed}]
    if others or not imported:
        print("imports:   ", imported)
        print("allowed:   ", allowed)
        return 1
    print(f"{library}: imports only {', '.join(imported)}")
    return 0


def main(args):
    objdump = "objdump"
    if args[:1] == ["--objdump"]:
        objdump, args = args[1], args[2:]
    if args[:1] == ["exports"] and len(args) == 3:
        return check_exports(objdump, args[1], args[2])
    if args[:1] == ["imports"] and len(args) >= 3:
        return check_imports(objdump, args[1], args[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
