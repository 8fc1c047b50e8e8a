"""Seed packages for the .xlsx reader fuzz target, stored uncompressed."""
import os, subprocess, sys, tempfile, zipfile
import openpyxl
from openpyxl.comments import Comment

out = sys.argv[1]
tmp = tempfile.mkdtemp()
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["text", 1, 2.5, True, "=A1&B1"])
ws.merge_cells("A3:B3")
ws["A2"].comment = Comment("note", "me")
wb.create_sheet("Second").append(["x"])
src = os.path.join(tmp, "seed.xlsx")
wb.save(src)
files = [src]
lo = subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                     "--convert-to", "xlsx", "--outdir", tmp + "/lo", src], capture_output=True)
if lo.returncode == 0 and os.path.exists(tmp + "/lo/seed.xlsx"):
    files.append(tmp + "/lo/seed.xlsx")
for n, f in enumerate(files):
    zin = zipfile.ZipFile(f)
    with zipfile.ZipFile(os.path.join(out, "seed%d.xlsx" % n), "w", zipfile.ZIP_STORED) as z:
        for i in zin.infolist():
            z.writestr(i.filename, zin.read(i.filename))
