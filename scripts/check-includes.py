#!/usr/bin/env python3
"""Every #include of host/ against the layers of ARCHITECTURE.md.

ARCHITECTURE.md's "Layers" table is the one place the layers are written: each row names a
layer, its files (a folder ending in "/", or file patterns), its CMake target and the layers it
may include; its "Third-party headers" table names the layers that may reach a library's headers.
This script reads both tables and fails, one line a crossing, when
  - a file of host/ belongs to no layer, or includes a "..." header that is not there;
  - a file includes a header of a layer its own may not include;
  - a file reaches a third-party header (directly or through the project's headers) that its
    layer may not reach (nlohmann's headers through a report header into a text command);
  - host/CMakeLists.txt links a layer's target to a target of a layer it may not use.

Usage: scripts/check-includes.py [REPOSITORY]   (default: the repository holding this script)
"""

import fnmatch
import functools
import re
import sys
from pathlib import Path

SOURCES = (".cpp", ".h", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


class Layers:
    """The two tables of ARCHITECTURE.md."""

    def __init__(self, architecture: str):
        self.files = {}      # layer -> its patterns, repository-relative
        self.target = {}     # layer -> its CMake target
        self.allowed = {}    # layer -> the layers it may include
        self.external = []   # (header prefix, the layers that may reach it)
        rows = table_rows(architecture, "## Layers")
        for layer, files, target, uses in rows:
            layer = unquote(layer)
            self.files[layer] = [unquote(f) for f in split_list(files)]
            self.target[layer] = unquote(target) if unquote(target) != "-" else None
            self.allowed[layer] = {unquote(u) for u in split_list(uses)} | {layer}
        for prefixes, layers in table_rows(architecture, "## Third-party headers"):
            for prefix in split_list(prefixes):
                self.external.append((unquote(prefix), {unquote(u) for u in split_list(layers)}))
        if not self.files:
            raise SystemExit("check-includes: ARCHITECTURE.md has no Layers table")
        for layer, uses in self.allowed.items():
            unknown = uses - set(self.files)
            if unknown:
                raise SystemExit(f"check-includes: ARCHITECTURE.md: layer {layer} may use "
                                 f"{', '.join(sorted(unknown))}, which the Layers table does not have")

    def layer_of(self, path: str):
        """The layer of a repository-relative path: a file pattern before a folder."""
        for folders in (False, True):
            for layer, patterns in self.files.items():
                for p in patterns:
                    if p.endswith("/") == folders and (
                            path.startswith(p) if folders else fnmatch.fnmatchcase(path, p)):
                        return layer
        return None


def unquote(cell: str) -> str:
    return cell.strip().strip("`").strip()


def split_list(cell: str):
    return [c for c in (x.strip() for x in cell.split(",")) if c and c != "-"]


def table_rows(text: str, heading: str):
    """The body rows of the first table under `heading`, as lists of cells."""
    lines = text.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == heading)
    except StopIteration:
        return []
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            if rows:
                break
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if all(set(c) <= set("-: ") for c in cells):
            continue
        rows.append(cells)
    return rows[1:]  # the heading row


@functools.lru_cache(maxsize=None)
def templates(root: Path):
    """The headers configured into the build folder, by name: their templates in host/."""
    return {p.name[:-len(".in")]: p for p in (root / "host").rglob("*.h.in")}


def resolve(root: Path, source: Path, name: str):
    """The repository-relative path of a quoted include, or None."""
    generated = templates(root)
    for base in (source.parent, root / "host", root / "include", root / "platform"):
        candidate = base / name
        if candidate.is_file():
            return candidate.resolve().relative_to(root.resolve()).as_posix()
    if name in generated:  # configured into the build folder from its template
        return generated[name].relative_to(root).as_posix()
    return None


def scan(root: Path):
    """Every host/ source: its includes as (line, kind, name, resolved path or None)."""
    files = {}
    for path in sorted((root / "host").rglob("*")):
        if path.is_file() and path.name.endswith(SOURCES):
            rel = path.relative_to(root).as_posix()
            includes = []
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if m:
                    quoted = m.group(1) == '"'
                    target = resolve(root, path, m.group(2)) if quoted else None
                    includes.append((number, quoted, m.group(2), target))
            files[rel] = includes
    return files


def reached_externals(files, rel, seen=None):
    """The third-party headers a file reaches, each with the chain of includes to it."""
    seen = set() if seen is None else seen
    if rel in seen or rel not in files:
        return {}
    seen.add(rel)
    out = {}
    for number, quoted, name, target in files[rel]:
        if not quoted:
            out.setdefault(name, [f"{rel}:{number}"])
        elif target:
            for header, chain in reached_externals(files, target, seen).items():
                out.setdefault(header, [f"{rel}:{number}"] + chain)
    return out


def check_includes(layers: Layers, files):
    problems = []
    for rel, includes in files.items():
        layer = layers.layer_of(rel)
        if layer is None:
            problems.append(f"{rel}: in no layer of ARCHITECTURE.md's Layers table; add it to its layer's files")
            continue
        for number, quoted, name, target in includes:
            if not quoted:
                continue
            if target is None:
                problems.append(f'{rel}:{number}: "{name}" is not in host/, include/ or platform/')
                continue
            theirs = layers.layer_of(target)
            if theirs not in layers.allowed[layer]:
                problems.append(f'{rel}:{number}: "{name}" ({theirs or "in no layer"}): {layer} may include only '
                                f'{", ".join(sorted(layers.allowed[layer]))} (ARCHITECTURE.md, Layers)')
        for header, chain in reached_externals(files, rel).items():
            for prefix, allowed in layers.external:
                if header.startswith(prefix) and layer not in allowed:
                    problems.append(f"{rel}: reaches <{header}> through {' -> '.join(chain)}; only "
                                    f"{', '.join(sorted(allowed))} may (ARCHITECTURE.md, Third-party headers)")
    return problems


def check_links(layers: Layers, cmake: str):
    """Each layer's target links only targets of the layers it may use."""
    problems = []
    layer_of_target = {t: layer for layer, t in layers.target.items() if t}
    for m in re.finditer(r"target_link_libraries\(\s*(\w+)([^)]*)\)", cmake):
        layer = layer_of_target.get(m.group(1))
        if layer is None:
            continue
        for linked in re.findall(r"\b(oa_\w+)\b", m.group(2)):
            theirs = layer_of_target.get(linked)
            if theirs is not None and theirs not in layers.allowed[layer]:
                problems.append(f"host/CMakeLists.txt: {m.group(1)} links {linked}: {layer} may use only "
                                f"{', '.join(sorted(layers.allowed[layer]))} (ARCHITECTURE.md, Layers)")
    for layer, target in layers.target.items():
        if target and not re.search(rf"add_(library|executable)\(\s*{target}\b", cmake):
            problems.append(f"host/CMakeLists.txt: no target {target} for the layer {layer}")
    return problems


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    layers = Layers((root / "ARCHITECTURE.md").read_text(encoding="utf-8"))
    files = scan(root)
    problems = check_includes(layers, files)
    problems += check_links(layers, (root / "host" / "CMakeLists.txt").read_text(encoding="utf-8"))
    for p in problems:
        print(p)
    if problems:
        print(f"check-includes: {len(problems)} crossing(s) of the layers")
        return 1
    print(f"check-includes: {len(files)} files of host/ keep to the {len(layers.files)} layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
