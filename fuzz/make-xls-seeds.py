#!/usr/bin/python3
"""Seeds for the .xls reader fuzz target: small workbooks written by xlwt, and
their workbook streams alone (the target takes a non-compound input as the
stream itself).
    make-xls-seeds.py OUTDIR [FILE.xls ...]   (extra files are added as they are)
"""
import os
import sys

import xlrd.compdoc
import xlwt

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def book(name, fill):
    wb = xlwt.Workbook()
    fill(wb)
    path = os.path.join(out, name + ".xls")
    wb.save(path)
    return path


def cells(wb):
    s = wb.add_sheet("Data")
    bold = xlwt.easyxf("font: bold on")
    s.write(0, 0, "Name", bold)
    s.write(0, 1, "Value", bold)
    for r in range(1, 40):
        s.write(r, 0, "row %d \u00e5\u0416" % r)
        s.write(r, 1, r * 1.25)
        s.write(r, 2, r)
        s.write(r, 3, r % 2 == 0)
    s.write(41, 1, xlwt.Formula("SUM(B2:B40)"))
    s.write_merge(42, 42, 0, 3, "merged")
    s.set_panes_frozen(True)
    s.set_horz_split_pos(1)
    t = wb.add_sheet("Other")
    t.write(0, 0, xlwt.Formula("Data!B2*2"))
    t.write(1, 0, "x" * 300)


def many_strings(wb):
    s = wb.add_sheet("S")
    for r in range(2000):
        s.write(r, 0, "text number %d" % r)
        s.write(r, 1, "\u0416" * (r % 50))


paths = [book("cells", cells), book("strings", many_strings)] + sys.argv[2:]
for i, p in enumerate(paths):
    data = open(p, "rb").read()
    if not p.startswith(out):
        open(os.path.join(out, "extra%d.xls" % i), "wb").write(data)
    doc = xlrd.compdoc.CompDoc(data)
    stream = doc.get_named_stream("Workbook")
    if stream:
        open(os.path.join(out, os.path.basename(p) + ".stream"), "wb").write(bytes(stream))
