#!/usr/bin/env python3
"""Headless Chromium and poppler, driven for the report tests: load a page and collect its
console messages and DOM, print it to PDF on a given paper, take a screenshot and read its
pixels (a PNG decoder on zlib alone).

By hand:  browser_check.py REPORT.html
prints the console messages, the pages of the PDF on A4 and on Letter with their sizes, and
how many pixels of a screenshot carry the plots' ink.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BROWSERS = ["chromium", "chromium-browser", "google-chrome", "google-chrome-stable"]

# A clean, quiet, offline browser: no sandbox (containers, root), no GPU, no first-run work,
# nothing fetched in the background.
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars", "--mute-audio"]

# Paper sizes in PostScript points, as @page names them.
PAPER = {"a4": (595.28, 841.89), "letter": (612.0, 792.0)}


def find_browser():
    for name in BROWSERS:
        path = shutil.which(name)
        if path:
            return path
    return None


def missing_tools():
    """The programs the checks need that cannot be found."""
    missing = [] if find_browser() else ["chromium"]
    missing += [tool for tool in ("pdftotext", "pdfinfo") if not shutil.which(tool)]
    return missing


def install_tools():
    """Installs Debian's chromium and poppler-utils when they are missing and this runs as
    root with apt-get; returns the tools still missing."""
    missing = missing_tools()
    if not missing or not shutil.which("apt-get") or os.geteuid() != 0:
        return missing
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "chromium", "poppler-utils"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
    return missing_tools()


def file_url(path):
    return "file://" + os.path.abspath(path)


def run_browser(args, url, timeout=180):
    """Runs the browser on a fresh, empty profile; returns (stdout, stderr)."""
    browser = find_browser()
    if not browser:
        raise RuntimeError("no chromium found")
    with tempfile.TemporaryDirectory(prefix="oa-browser-") as profile:
        p = subprocess.run([browser] + FLAGS + ["--user-data-dir=" + profile] + args + [url],
                           capture_output=True, text=True, errors="replace", timeout=timeout)
    return p.stdout, p.stderr


CONSOLE = re.compile(r":CONSOLE[^\]]*\] (.*)$", re.M)


def load(path):
    """Loads the page; returns (the DOM after loading, the console messages)."""
    dom, log = run_browser(["--enable-logging=stderr", "--v=0", "--dump-dom"], file_url(path))
    return dom, CONSOLE.findall(log)


def with_paper(path, paper, folder):
    """A copy of the page with the paper chosen, as a print dialog would: an @page size rule
    after the page's own style."""
    with open(path, encoding="utf-8") as f:
        html = f.read()
    if "</style>" not in html:
        raise AssertionError("the page has no style sheet to add the paper size to")
    html = html.replace("</style>", "@page { size: %s; }\n</style>" % paper, 1)
    copy = os.path.join(folder, "%s-%s.html" % (os.path.splitext(os.path.basename(path))[0], paper))
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html)
    return copy


def print_pdf(path, pdf, paper=None):
    """Prints the page to a PDF, on the given paper (a4, letter) or the browser's default."""
    source = path
    with tempfile.TemporaryDirectory(prefix="oa-paper-") as folder:
        if paper:
            source = with_paper(path, paper, folder)
        run_browser(["--no-pdf-header-footer", "--print-to-pdf=" + os.path.abspath(pdf)], file_url(source))
    if not os.path.exists(pdf):
        raise AssertionError("the browser wrote no PDF for " + path)
    return pdf


def screenshot(path, png, width=1000, height=5000, scale=0.5):
    """A screenshot of the page in a window width x height (CSS pixels), drawn at `scale`."""
    run_browser(["--screenshot=" + os.path.abspath(png), "--window-size=%d,%d" % (width, height),
                 "--force-device-scale-factor=%s" % scale], file_url(path))
    if not os.path.exists(png):
        raise AssertionError("the browser wrote no screenshot of " + path)
    return png


def pdf_page_sizes(pdf):
    """[(width, height)] in points, page by page."""
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", str(pages), pdf], capture_output=True, text=True,
                          check=True).stdout
    sizes = [(float(w), float(h)) for w, h in re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info, re.M)]
    if len(sizes) != pages:
        raise AssertionError("pdfinfo gave %d sizes for %d pages" % (len(sizes), pages))
    return sizes


def pdf_pages_text(pdf):
    """The text of each page (pdftotext, reading order), as a list."""
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def pdf_words(pdf):
    """[(page from 1, xMin, yMin, xMax, yMax, word)] from pdftotext -bbox."""
    html = subprocess.run(["pdftotext", "-enc", "UTF-8", "-bbox", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    words = []
    for page, body in enumerate(re.findall(r"<page [^>]*>(.*?)</page>", html, re.S), start=1):
        for x0, y0, x1, y1, word in re.findall(
                r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', body):
            words.append((page, float(x0), float(y0), float(x1), float(y1), word))
    return words


def read_png(path):
    """(width, height, rows): each row a bytes object of R, G, B triples. 8-bit RGB, RGBA,
    grey and grey-alpha images, not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(path + " is not a PNG")
    pos, idat = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat.append(chunk)
    if depth != 8 or interlace or colour not in (0, 2, 4, 6):
        raise AssertionError("unexpected PNG format in " + path)
    bpp = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, prev, p = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        if kind == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
        elif kind == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b, c = prev[x], (prev[x - bpp] if x >= bpp else 0)
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    if colour == 2:
        out = [bytes(r) for r in rows]
    elif colour == 6:
        out = [bytes(b for i in range(0, stride, 4) for b in r[i:i + 3]) for r in rows]
    else:
        out = [bytes(v for i in range(0, stride, bpp) for v in (r[i], r[i], r[i])) for r in rows]
    return width, height, out


def ink_rows(png, colour, tolerance=48):
    """The rows of the image with pixels near `colour` (an (r, g, b) triple), each with the
    number of such pixels."""
    width, height, rows = read_png(png)
    r0, g0, b0 = colour
    found = {}
    for y, row in enumerate(rows):
        count = 0
        for x in range(0, len(row), 3):
            if abs(row[x] - r0) + abs(row[x + 1] - g0) + abs(row[x + 2] - b0) <= tolerance:
                count += 1
        if count:
            found[y] = count
    return found


def bands(rows, gap=20):
    """Runs of neighbouring row numbers (at most `gap` apart): [(first, last)]."""
    out = []
    for y in sorted(rows):
        if out and y - out[-1][1] <= gap:
            out[-1][1] = y
        else:
            out.append([y, y])
    return [tuple(b) for b in out]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    missing = missing_tools()
    if missing:
        print("browser_check: missing " + ", ".join(missing) + " (Debian: chromium poppler-utils)", file=sys.stderr)
        return 2
    page = argv[1]
    dom, console = load(page)
    print("console messages: %d" % len(console))
    for message in console:
        print("  " + message)
    print("svg elements in the DOM: %d" % dom.count("<svg"))
    with tempfile.TemporaryDirectory(prefix="oa-check-") as folder:
        for paper in ("a4", "letter"):
            pdf = print_pdf(page, os.path.join(folder, paper + ".pdf"), paper)
            sizes = pdf_page_sizes(pdf)
            print("%s: %d pages, sizes %s" % (paper, len(sizes), sorted(set(sizes))))
        png = screenshot(page, os.path.join(folder, "shot.png"))
        rows = ink_rows(png, (0x1f, 0x4e, 0x8c))
        print("plot ink: %d pixels in %d bands" % (sum(rows.values()), len(bands(rows))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
