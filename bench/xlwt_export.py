#!/usr/bin/python3
"""The .xls export done with python3-xlwt, for the export benchmark: reads a table
with sqlite3 and writes every row to one sheet (numbers as numbers, texts as texts).
    xlwt_export.py DB TABLE OUT.xls"""
import sqlite3
import sys

import xlwt

db, table, out = sys.argv[1:4]
con = sqlite3.connect(db)
cur = con.execute('select * from "%s"' % table.replace('"', '""'))
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet(table)
for c, d in enumerate(cur.description):
    ws.write(0, c, d[0])
for r, row in enumerate(cur, start=1):
    for c, v in enumerate(row):
        if v is not None:
            ws.write(r, c, v)
wb.save(out)
