#!/usr/bin/env python3
"""Prints the bundle tags of a 4-lot, 5-size schedule in headless Chromium and reads their QR
codes back from the printed pages.

Usage: check_tags.py REBARCUT DATA_DIR WORK_DIR SCREENSHOT_DIR

For each print form (a4-8, a4-10, label): `rebarcut plan` on DATA_DIR's ORDER.CSV and STOCK.CSV
writes TAGS.HTML; Chromium prints it to PDF; checked: the pages are A4 (sheets of 8 or 10 tags)
or 100 x 70 mm (one tag each) and as many as the tags need; pdftoppm makes each page an image at
300 dpi, and zbarimg must read from them exactly the codes the tags hold (each tag's text, as its
QR code's title gives it), every one of them. The first page of each form is left in
SCREENSHOT_DIR/tags-FORM.png. Exit 77 (skipped) without Chromium or zbarimg.
"""
import collections
import glob
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def chromium_command():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    return None


def print_to_pdf(chromium, work, page, pdf):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--no-pdf-header-footer",
               "--print-to-pdf=" + pdf, "file://" + page]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0 or not os.path.exists(pdf):
        fail(f"chromium exited {result.returncode}: {result.stderr[-2000:]}")
        return False
    return True


def pdf_pages(pdf):
    """The pages' sizes in points."""
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "9999", pdf], capture_output=True,
                          text=True).stdout
    return [(float(w), float(h)) for w, h in
            re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info)]


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    rebarcut, data, work, shots = sys.argv[1:]
    chromium = chromium_command()
    if not chromium or not shutil.which("zbarimg") or not shutil.which("pdftoppm"):
        print("SKIP: chromium, zbarimg or pdftoppm is missing")
        return 77
    os.makedirs(work, exist_ok=True)
    os.makedirs(shots, exist_ok=True)
    a4 = (595.28, 841.89)
    label = (100 / 25.4 * 72, 70 / 25.4 * 72)
    for form, per_page, size in (("a4-8", 8, a4), ("a4-10", 10, a4), ("label", 1, label)):
        folder = os.path.join(work, form)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name in ("ORDER.CSV", "STOCK.CSV"):
            shutil.copy(os.path.join(data, name), folder)
        # The pages are made until shortly past the time limit; a limit the small job's proof
        # never reaches keeps every tag on the page however slow the build.
        run = subprocess.run([rebarcut, "plan", "--data-dir", folder, "--time-limit", "20",
                              "--offcut", "1000", "--tag-form", form, "--quiet"],
                             capture_output=True, text=True,
                             env=dict(os.environ, SOURCE_DATE_EPOCH="1767225600"))
        if run.returncode != 0:
            fail(f"{form}: rebarcut plan exited {run.returncode}: {run.stderr}")
            continue
        page = os.path.join(folder, "TAGS.HTML")
        text = open(page, encoding="utf-8").read()
        if "<script" in text or re.search(r"(src|href)\s*=", text):
            fail(f"{form}: TAGS.HTML holds a script or fetches something")
        codes = [html.unescape(t) for t in re.findall(r"<svg[^>]*><title>([^<]*)</title>", text)]
        tags = text.count('<div class="tag">')
        if not codes or len(codes) != tags:
            fail(f"{form}: {tags} tags but {len(codes)} QR codes")
            continue
        pdf = os.path.join(folder, "tags.pdf")
        if not print_to_pdf(chromium, folder, page, pdf):
            continue
        pages = pdf_pages(pdf)
        want_pages = (tags + per_page - 1) // per_page
        if len(pages) != want_pages:
            fail(f"{form}: {len(pages)} pages for {tags} tags, {per_page} a page")
        for n, (w, h) in enumerate(pages, 1):
            if abs(w - size[0]) > 2 or abs(h - size[1]) > 2:
                fail(f"{form}: page {n} is {w} x {h} pt, not {size[0]:.1f} x {size[1]:.1f}")
        subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, os.path.join(folder, "page")],
                       check=True)
        images = sorted(glob.glob(os.path.join(folder, "page-*.png")))
        read = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable",
                               *images], capture_output=True, text=True)
        decoded = [line for line in read.stdout.split("\n") if line]
        if collections.Counter(decoded) != collections.Counter(codes):
            missing = collections.Counter(codes) - collections.Counter(decoded)
            extra = collections.Counter(decoded) - collections.Counter(codes)
            fail(f"{form}: {len(decoded)} of {len(codes)} codes read back; not read: "
                 f"{list(missing)[:3]}; read but no tag's: {list(extra)[:3]}")
        else:
            print(f"{form}: {tags} tags on {len(pages)} pages, every QR code read back")
        subprocess.run(["pdftoppm", "-r", "100", "-png", "-f", "1", "-l", "1", "-singlefile", pdf,
                        os.path.join(shots, "tags-" + form)], check=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
