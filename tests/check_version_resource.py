#!/usr/bin/env python3
"""Checks a DLL's version resource against the project version, read from the file.

  check_version_resource.py LIBRARY VERSION MODULE

The fixed part (VS_FIXEDFILEINFO, found by its signature) must give VERSION as its file and
product version, and the string table's FileVersion, ProductVersion and OriginalFilename
must read VERSION, VERSION and MODULE.dll.
"""
import struct
import sys


def string_value(data, key):
    """The value that follows `key` in the UTF-16 string table, or None."""
    tag = (key + "\0").encode("utf-16-le")
    at = data.find(tag)
    if at < 0:
        return None
    at += len(tag)
    at += (-at) % 4  # values start on a 32-bit boundary
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def main():
    library, version, module = sys.argv[1:4]
    data = open(library, "rb").read()
    parts = [int(p) for p in version.split(".")] + [0] * 4
    expected = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    failures = []

    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0 or "VS_VERSION_INFO".encode("utf-16-le") not in data:
        failures.append("no version resource")
    else:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
        if (file_ms, file_ls) != expected:
            failures.append(f"file version {file_ms >> 16}.{file_ms & 0xffff}.{file_ls >> 16}.{file_ls & 0xffff}")
        if (product_ms, product_ls) != expected:
            failures.append("product version differs")
        for key, want in (("FileVersion", version), ("ProductVersion", version), ("OriginalFilename", module + ".dll")):
            got = string_value(data, key)
            if got != want:
                failures.append(f"{key} is {got!r}, expected {want!r}")
    for failure in failures:
        print(f"{library}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
