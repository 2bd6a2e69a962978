#!/usr/bin/env python3
"""Renders the plan reports of the fixtures in headless Chromium and checks what it drew.

Usage: check_report.py REPORT_FIXTURE WORK_DIR SCREENSHOT_DIR

For each report: a screenshot (PNG) and a print to PDF (A4); the PDF's pages become images
(pdftoppm) and word boxes (pdftotext -bbox). Checked: every word lies inside the page's margins,
no two words overlap, every bar (a band of the piece colour) is whole on its page and there are
as many as the report draws; no page ends with a stock length's heading or a table's header; a
table's right border shows as its left one does; for the sample, the groups of stock lengths flowing
on over two pages, the summary on the first, and the mark <b>&"' shown as typed. Exit 77 (skipped) when there is no Chromium.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

PIECE = (0xCF, 0xE2, 0xF3)  # svg .piece in the report's style sheet
BAR_HEIGHT = 34  # CSS pixels: one pixel a row at 96 dpi
A4_POINTS = (595.28, 841.89)
MARGIN_X, MARGIN_Y = 15 / 25.4 * 72, 14 / 25.4 * 72  # @page margin: 14mm 15mm
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def chromium_command():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run_chromium(chromium, work, url, *args):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, *args, url]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        fail(f"chromium {' '.join(args)} exited {result.returncode}: {result.stderr[-2000:]}")


def ppm_rows(data):
    """The rows (raw RGB bytes) of a binary PPM (P6, 8 bits)."""
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end():]
    return [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def png_rows(path):
    """The rows of a PNG, through ImageMagick."""
    return ppm_rows(subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                                   capture_output=True, check=True).stdout)


def bar_bands(rows):
    """Runs of rows holding a good stretch of the piece colour: (first row, height)."""
    want = bytes(PIECE)
    bands, start = [], None
    for y, row in enumerate(rows + [b""]):
        hits = row.count(want)
        if hits >= 20 and start is None:
            start = y
        elif hits < 20 and start is not None:
            bands.append((start, y - start))
            start = None
    return bands


def check_table_borders(name, number, rows):
    """A table's right border, at the right margin, shows on as many rows as its left one."""
    dpi_px = 96 / 25.4
    left, right = round(15 * dpi_px), round((210 - 15) * dpi_px)

    def ruled(x0, x1):
        return sum(1 for row in rows
                   if any(0x90 <= min(row[3 * x:3 * x + 3]) and max(row[3 * x:3 * x + 3]) <= 0xD0
                          and max(row[3 * x:3 * x + 3]) - min(row[3 * x:3 * x + 3]) < 8
                          for x in range(x0, x1)))
    at_left, at_right = ruled(left - 2, left + 2), ruled(right - 3, right + 1)
    if at_left > 50 and at_right < 0.9 * at_left:
        fail(f"{name} page {number}: a table's right border shows on {at_right} rows, "
             f"its left one on {at_left}")


def page_words(pdf):
    """Per page: its size and the word boxes (text, x0, y0, x1, y1) in points."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True).stdout
    root = ElementTree.fromstring(re.sub(rb"<!DOCTYPE[^>]*>", b"", out))
    pages = []
    for page in root.iter("{http://www.w3.org/1999/xhtml}page"):
        words = [(w.text or "", float(w.get("xMin")), float(w.get("yMin")), float(w.get("xMax")),
                  float(w.get("yMax"))) for w in page.iter("{http://www.w3.org/1999/xhtml}word")]
        pages.append((float(page.get("width")), float(page.get("height")), words))
    return pages


def page_text(pdf, page):
    out = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-layout", pdf, "-"],
                         capture_output=True, check=True, text=True).stdout
    return re.sub(r"\s+", " ", out)


def check_report(chromium, fixture_dir, work, shots, name, screen_height, sample, title="DATA"):
    source = os.path.join(fixture_dir, name + ".html")
    url = "file://" + os.path.abspath(source)
    drawn = open(source, encoding="utf-8").read().count("<svg ")
    png = os.path.join(shots, name + ".png")
    pdf = os.path.join(work, name + ".pdf")
    run_chromium(chromium, work, url, "--hide-scrollbars", f"--window-size=760,{screen_height}",
                 "--screenshot=" + png)
    run_chromium(chromium, work, url, "--no-pdf-header-footer", "--print-to-pdf=" + pdf)
    if not os.path.exists(pdf) or not os.path.exists(png):
        fail(f"{name}: chromium wrote no PDF or no screenshot")
        return

    # Words: inside the page's margins, and apart.
    pages = page_words(pdf)
    bodies = []  # per page: the words inside the margins, top to bottom
    for number, (width, height, words) in enumerate(pages, 1):
        if abs(width - A4_POINTS[0]) > 2 or abs(height - A4_POINTS[1]) > 2:
            fail(f"{name} page {number}: {width} x {height} points is not A4")
        # The page's margins hold the title at the top and the page number at the bottom.
        header = [w for w in words if w[4] <= MARGIN_Y + 1]
        footer = [w for w in words if w[2] >= height - MARGIN_Y - 1]
        footer_text = "".join(w[0] for w in sorted(footer, key=lambda w: w[1]))
        if footer_text != f"第{number}頁，共{len(pages)}頁":
            fail(f"{name} page {number}: the page number reads '{footer_text}'")
        if not header or header[0][0] != title.split()[0]:
            fail(f"{name} page {number}: the title is not at the top: {header[:1]}")
        words = [w for w in words if w not in header and w not in footer]
        bodies.append(sorted(words, key=lambda w: (round(w[2]), w[1])))
        for text, x0, y0, x1, y1 in words:
            if x0 < MARGIN_X - 1 or x1 > width - MARGIN_X + 1 or y0 < MARGIN_Y - 1 or \
                    y1 > height - MARGIN_Y + 1:
                fail(f"{name} page {number}: '{text}' at {x0:.1f},{y0:.1f}-{x1:.1f},{y1:.1f} "
                     "is outside the margins")
        boxes = sorted(words, key=lambda w: w[1])
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                if b[1] >= a[3] - 0.3:
                    break
                if min(a[3], b[3]) - max(a[1], b[1]) > 0.3 and \
                        min(a[4], b[4]) - max(a[2], b[2]) > 0.8:
                    fail(f"{name} page {number}: '{a[0]}' and '{b[0]}' overlap")

    # A heading or a table's header row is kept with what follows it.
    for number, body in enumerate(bodies, 1):
        if not body:
            continue
        last_top = max(round(w[2]) for w in body)
        last = " ".join(w[0] for w in sorted((w for w in body if abs(w[2] - last_top) < 3),
                                            key=lambda w: w[1]))
        if number < len(bodies) and (last.startswith("供給尺寸") or last.startswith("方案 供給尺寸")
                                     or last.startswith("列 長度") or last.endswith("訂單核對")
                                     or last.endswith("切料單")):
            fail(f"{name} page {number}: ends with a heading alone: '{last}'")

    # Bars: whole on their pages, as many as drawn.
    prefix = os.path.join(work, name + "-page")
    subprocess.run(["pdftoppm", "-r", "96", pdf, prefix], check=True)
    page_files = sorted((f for f in os.listdir(work) if f.startswith(name + "-page")),
                        key=lambda f: int(re.search(r"-(\d+)\.ppm$", f).group(1)))
    per_page = []
    for number, file in enumerate(page_files, 1):
        rows = ppm_rows(open(os.path.join(work, file), "rb").read())
        bands = bar_bands(rows)
        if any(w[0] in ("切料單", "訂單核對") for w in pages[number - 1][2]):
            check_table_borders(name, number, rows)
        per_page.append(len(bands))
        for top, rows_high in bands:
            if abs(rows_high - BAR_HEIGHT) > 2:
                fail(f"{name} page {number}: a bar {rows_high} pixels high at row {top}, "
                     f"not {BAR_HEIGHT}: cut by the page's edge")
        if number <= 4 or name == "report-job":
            subprocess.run(["pdftoppm", "-r", "96", "-png", "-f", str(number), "-l", str(number),
                            "-singlefile", pdf, os.path.join(shots, f"{name}-print-{number}")],
                           check=True)
    if sum(per_page) != drawn:
        fail(f"{name}: {sum(per_page)} bars printed, the report draws {drawn}")
    print(f"{name}: {len(pages)} pages, bars per page {per_page}, {drawn} drawn; {png}")

    if name == "report-job":
        # The totals first, then each size from a page of its own, its cut list after its bars.
        texts = [page_text(pdf, n) for n in range(1, len(pages) + 1)]
        if "D13、D16、D25" not in texts[0] or "餘料" not in texts[0]:
            fail(f"{name}: the job's totals are not on the first page")
        firsts = [" ".join(w[0] for w in body[:2]) for body in bodies]
        starts = [firsts.index(f"號數 {s}") if f"號數 {s}" in firsts else None
                  for s in ("D13", "D16", "D25")]
        if None in starts or starts != sorted(starts) or starts[0] == 0:
            fail(f"{name}: the sizes do not each start a page: {starts}")

    if sample:
        # The three groups flow on: two pages of bars, the cut list from the third.
        if len(per_page) < 3 or sum(per_page[:2]) != drawn or per_page[1] == 0:
            fail(f"{name}: bars per page {per_page}, expected all on the first two pages")
        texts = [page_text(pdf, n) for n in range(1, len(pages) + 1)]
        if "鋼筋下料計畫" not in texts[0] or "與下限差距" not in texts[0]:
            fail(f"{name}: the title and summary are not on the first page")
        at = [texts[0].find(f"供給尺寸 {stock}") for stock in ("12000", "9000", "6000")]
        if -1 in at or at != sorted(at):
            fail(f"{name}: the groups 12000, 9000, 6000 do not follow on the first page: {at}")
        if len(texts) < 3 or "切料單" not in texts[2]:
            fail(f"{name}: the cut list does not start the page after the bars")
        if "2400 <b>&\"'" not in texts[0]:
            fail(f"{name}: the mark <b>&\"' is not shown as typed")
        # The whole page fits the screenshot: all bars on it.
        shown = len(bar_bands(png_rows(png)))
        if shown != drawn:
            fail(f"{name}: the screenshot shows {shown} bars, not {drawn}")


def main():
    fixture, work, shots = sys.argv[1:4]
    chromium = chromium_command()
    if chromium is None:
        print("no chromium on PATH: skipped")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.makedirs(shots, exist_ok=True)
    for old in os.listdir(shots):
        if old.startswith("report") and old.endswith(".png"):
            os.remove(os.path.join(shots, old))
    fixture_dir = os.path.join(work, "reports")
    subprocess.run([fixture, fixture_dir], check=True)
    # Each report in a thread of its own: the time is Chromium's, and they do not share files.
    reports = [("report-many", 2400, False), ("report", 1700, True),
               ("report-crowded", 1200, False), ("report-short", 900, False),
               ("report-dust", 1200, False), ("report-job", 1200, False, "工地 A 棟")]
    with concurrent.futures.ThreadPoolExecutor(len(reports)) as pool:
        for done in [pool.submit(check_report, chromium, fixture_dir, work, shots, *r)
                     for r in reports]:
            done.result()
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
