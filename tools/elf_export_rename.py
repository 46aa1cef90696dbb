#!/usr/bin/env python3
"""Gives an ELF shared library the decorated export names of a module-definition file.

The export names ("@getAverage$qpcpdt2", "@@Design@Initialize") contain "@", which every ELF
linker reads as a symbol-version mark, so they cannot be linked under their own names. The
library is therefore linked with placeholders of the same length, the "@" replaced by "_",
and this tool rewrites the placeholders in the dynamic string table afterwards and rebuilds
the SysV symbol hash table (the library is linked with --hash-style=sysv, so that .hash is
the only hash section). Symbol indices do not move, so relocations stay valid.

  elf_export_rename.py glue DEF OUTPUT_PREFIX
      writes OUTPUT_PREFIX.ld (placeholder = internal function, one assignment per export)
      and OUTPUT_PREFIX.map (version script: the placeholders global, everything else local)
  elf_export_rename.py rename DEF LIBRARY
      rewrites LIBRARY in place and checks that every export is found by name through the
      rebuilt hash table
  elf_export_rename.py list DEF
      prints the exported names, one per line, in ordinal order
"""

import re
import struct
import sys

DEF_LINE = re.compile(r'^\s*"([^"]+)"\s*=\s*([A-Za-z_][A-Za-z0-9_]*)\s*@(\d+)\s*$')

SHT_HASH = 5
SHT_DYNAMIC = 6
SHT_DYNSYM = 11
SHT_GNU_HASH = 0x6FFFFFF6
SHT_GNU_VERDEF = 0x6FFFFFFD
SHT_GNU_VERNEED = 0x6FFFFFFE
DT_STRING_TAGS = {1, 14, 15, 29}  # DT_NEEDED, DT_SONAME, DT_RPATH, DT_RUNPATH


class Failure(Exception):
    pass


def read_def(path):
    """(exported name, internal function, ordinal) in ordinal order."""
    exports = []
    with open(path, encoding="ascii") as f:
        in_exports = False
        for number, line in enumerate(f, 1):
            text = line.split(";", 1)[0].strip()
            if not text:
                continue
            if text.upper() == "EXPORTS":
                in_exports = True
                continue
            if not in_exports:
                continue
            m = DEF_LINE.match(text)
            if not m:
                raise Failure(f"{path}:{number}: expected '\"name\" = function @ordinal'")
            exports.append((m.group(1), m.group(2), int(m.group(3))))
    exports.sort(key=lambda e: e[2])
    if [e[2] for e in exports] != list(range(1, len(exports) + 1)):
        raise Failure(f"{path}: ordinals must run 1 .. {len(exports)} without gaps")
    return exports


def placeholder(name):
    return name.replace("@", "_")


def elf_hash(name):
    h = 0
    for byte in name:
        h = ((h << 4) + byte) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    return h


def write_glue(def_path, prefix):
    exports = read_def(def_path)
    with open(prefix + ".ld", "w", encoding="ascii") as f:
        f.write("/* Generated from %s: export placeholders. */\n" % def_path)
        for name, function, _ in exports:
            f.write('"%s" = %s;\n' % (placeholder(name), function))
    with open(prefix + ".map", "w", encoding="ascii") as f:
        f.write("/* Generated from %s: only the exports are dynamic symbols. */\n{\n  global:\n" % def_path)
        for name, _, _ in exports:
            f.write('    "%s";\n' % placeholder(name))
        f.write("  local:\n    *;\n};\n")


class Elf:
    def __init__(self, data):
        if data[:4] != b"\x7fELF":
            raise Failure("not an ELF file")
        self.data = data
        self.is64 = data[4] == 2
        if data[5] != 1:
            raise Failure("only little-endian ELF is handled")
        if self.is64:
            shoff, = struct.unpack_from("<Q", data, 0x28)
            shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
        else:
            shoff, = struct.unpack_from("<I", data, 0x20)
            shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
        self.sections = []
        for i in range(shnum):
            base = shoff + i * shentsize
            if self.is64:
                (_, sh_type, _, _, offset, size, link, info, _, entsize) = struct.unpack_from(
                    "<IIQQQQIIQQ", data, base)
            else:
                (_, sh_type, _, _, offset, size, link, info, _, entsize) = struct.unpack_from(
                    "<IIIIIIIIII", data, base)
            self.sections.append(dict(type=sh_type, offset=offset, size=size, link=link,
                                      info=info, entsize=entsize))

    def one(self, sh_type, what):
        found = [s for s in self.sections if s["type"] == sh_type]
        if len(found) != 1:
            raise Failure(f"expected one {what} section, found {len(found)}")
        return found[0]

    def symbols(self, dynsym):
        """(name offset, section index) of every dynamic symbol."""
        result = []
        for i in range(dynsym["size"] // dynsym["entsize"]):
            base = dynsym["offset"] + i * dynsym["entsize"]
            name, = struct.unpack_from("<I", self.data, base)
            shndx, = struct.unpack_from("<H", self.data, base + (6 if self.is64 else 14))
            result.append((name, shndx))
        return result

    def string_references(self):
        """Every offset into the dynamic string table that something other than a symbol uses."""
        refs = []
        for s in self.sections:
            if s["type"] == SHT_DYNAMIC:
                step = 16 if self.is64 else 8
                fmt = "<qQ" if self.is64 else "<iI"
                for base in range(s["offset"], s["offset"] + s["size"], step):
                    tag, value = struct.unpack_from(fmt, self.data, base)
                    if tag in DT_STRING_TAGS:
                        refs.append(value)
            elif s["type"] == SHT_GNU_VERNEED:
                base = s["offset"]
                for _ in range(s["info"]):
                    _, cnt, file_off, aux, nxt = struct.unpack_from("<HHIII", self.data, base)
                    refs.append(file_off)
                    a = base + aux
                    for _ in range(cnt):
                        _, _, _, name, anext = struct.unpack_from("<IHHII", self.data, a)
                        refs.append(name)
                        a += anext
                    base += nxt
            elif s["type"] == SHT_GNU_VERDEF:
                base = s["offset"]
                for _ in range(s["info"]):
                    _, _, _, cnt, _, aux, nxt = struct.unpack_from("<HHHHIII", self.data, base)
                    a = base + aux
                    for _ in range(cnt):
                        name, anext = struct.unpack_from("<II", self.data, a)
                        refs.append(name)
                        a += anext
                    base += nxt
        return refs


def c_string(data, offset):
    end = data.index(b"\0", offset)
    return bytes(data[offset:end])


def rename(def_path, library):
    exports = read_def(def_path)
    with open(library, "rb") as f:
        data = bytearray(f.read())
    elf = Elf(data)
    if any(s["type"] == SHT_GNU_HASH for s in elf.sections):
        raise Failure("the library has a .gnu.hash section; link it with --hash-style=sysv")
    dynsym = elf.one(SHT_DYNSYM, ".dynsym")
    dynstr = elf.sections[dynsym["link"]]
    hash_section = elf.one(SHT_HASH, ".hash")
    symbols = elf.symbols(dynsym)
    names = [c_string(data, dynstr["offset"] + name) for name, _ in symbols]

    others = elf.string_references()
    for name, function, _ in exports:
        old, new = placeholder(name).encode(), name.encode()
        if old == new:
            continue
        matches = [i for i, n in enumerate(names) if n == old]
        if not matches:
            if new in names:
                continue  # renamed already
            raise Failure(f"no dynamic symbol {old.decode()} (for {function})")
        index = matches[0]
        start = symbols[index][0]
        # A linker may let another string end inside this one; rewriting would change it too.
        shared = [off for off in [s for s, _ in symbols] + others
                  if start < off < start + len(old)]
        if shared:
            raise Failure(f"{old.decode()} shares bytes with another dynamic string")
        if symbols[index][1] == 0:
            raise Failure(f"{old.decode()} is not defined in the library")
        data[dynstr["offset"] + start: dynstr["offset"] + start + len(new)] = new
        names[index] = new

    # Rebuild the SysV hash table: nbucket stays, one chain slot per symbol.
    base = hash_section["offset"]
    nbucket, nchain = struct.unpack_from("<II", data, base)
    if nchain != len(symbols):
        raise Failure(".hash does not cover the dynamic symbol table")
    buckets = [0] * nbucket
    chains = [0] * nchain
    for i in range(1, nchain):
        h = elf_hash(names[i]) % nbucket
        chains[i] = buckets[h]
        buckets[h] = i
    struct.pack_into("<II", data, base, nbucket, nchain)
    struct.pack_into("<%dI" % nbucket, data, base + 8, *buckets)
    struct.pack_into("<%dI" % nchain, data, base + 8 + 4 * nbucket, *chains)

    # Look every export up the way the dynamic loader does.
    for name, _, _ in exports:
        wanted = name.encode()
        i = buckets[elf_hash(wanted) % nbucket]
        while i != 0 and names[i] != wanted:
            i = chains[i]
        if i == 0 or symbols[i][1] == 0:
            raise Failure(f"{name} is not found through the rebuilt hash table")

    with open(library, "wb") as f:
        f.write(data)


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "glue":
            write_glue(argv[2], argv[3])
        elif len(argv) == 4 and argv[1] == "rename":
            rename(argv[2], argv[3])
        elif len(argv) == 3 and argv[1] == "list":
            for name, _, _ in read_def(argv[2]):
                print(name)
        else:
            sys.stderr.write(__doc__)
            return 2
    except (Failure, OSError, ValueError) as e:
        sys.stderr.write(f"elf_export_rename: {argv[-1]}: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
