#!/usr/bin/python3
"""Reference exporter for the export benchmark: pandas read_sql + to_excel (openpyxl).

Usage: pandas_export.py DB TABLE OUT.xlsx [ROWS]  (ROWS limits the rows read)"""
import sqlite3
import sys

import pandas as pd

db, table, out = sys.argv[1:4]
limit = f" limit {int(sys.argv[4])}" if len(sys.argv) > 4 else ""
with sqlite3.connect(db) as con:
    frame = pd.read_sql(f'select * from "{table}"{limit}', con)
frame.to_excel(out, sheet_name=table, index=False, engine="openpyxl")
