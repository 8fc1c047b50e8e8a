# Prints every non-empty cell of a workbook as one reader sees it, one line per cell:
# sheet, row, column (from 0) and the value, tab-separated. Texts are JSON strings,
# numbers Python's shortest repr, dates their day number (days since 1899-12-30).
# Usage: dump.py openpyxl|pandas|xlrd FILE, or dump.py fods|gnumeric FILE for what
# LibreOffice (flat OpenDocument) and gnumeric (its own XML) saved after reading a workbook:
# the program's own understanding, with no second reader in between.
import datetime, json, math, sys

reader, path = sys.argv[1], sys.argv[2]
EPOCH = datetime.datetime(1899, 12, 30)


def value(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return repr(float(v))
    if isinstance(v, datetime.datetime):
        return repr((v - EPOCH) / datetime.timedelta(days=1))
    if isinstance(v, datetime.date):
        return repr(float((v - EPOCH.date()).days))
    if isinstance(v, datetime.time):
        return repr((v.hour * 3600 + v.minute * 60 + v.second + v.microsecond / 1e6) / 86400)
    if hasattr(v, "to_pydatetime"):  # a pandas Timestamp
        return value(v.to_pydatetime())
    return json.dumps(str(v), ensure_ascii=False)


def emit(sheet, r, c, v):
    sys.stdout.write("%s\t%d\t%d\t%s\n" % (sheet, r, c, value(v)))


if reader == "openpyxl":
    import openpyxl
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    emit(ws.title, cell.row - 1, cell.column - 1, cell.value)
elif reader == "pandas":
    import pandas
    for name, df in pandas.read_excel(path, sheet_name=None, header=None, dtype=object).items():
        for r in range(df.shape[0]):
            for c in range(df.shape[1]):
                v = df.iat[r, c]
                if v is None or (isinstance(v, float) and math.isnan(v)) or v is pandas.NaT:
                    continue
                emit(name, r, c, v)
elif reader == "xlrd":
    import xlrd
    wb = xlrd.open_workbook(path)
    for ws in wb.sheets():
        for r in range(ws.nrows):
            for c, cell in enumerate(ws.row(r)):
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                emit(ws.name, r, c, cell.value if cell.ctype != xlrd.XL_CELL_BOOLEAN else bool(cell.value))
elif reader == "gnumeric":
    import gzip
    import xml.etree.ElementTree as ET
    ns = {"gnm": "http://www.gnumeric.org/v10.dtd"}
    root = ET.fromstring(gzip.open(path).read())
    for sheet in root.iterfind("gnm:Sheets/gnm:Sheet", ns):
        name = sheet.findtext("gnm:Name", namespaces=ns)
        for cell in sheet.iterfind("gnm:Cells/gnm:Cell", ns):
            kind, text = cell.get("ValueType"), cell.text or ""
            r, c = int(cell.get("Row")), int(cell.get("Col"))
            if kind == "40":
                emit(name, r, c, float(text))
            elif kind == "20":
                emit(name, r, c, text.upper() == "TRUE")
            elif kind is not None and kind != "10":
                emit(name, r, c, text)
elif reader == "fods":
    import re
    import xml.etree.ElementTree as ET
    T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    O = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
    X = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"

    def paragraph(p):
        out = [p.text or ""]
        for e in p:
            if e.tag == X + "s":
                out.append(" " * int(e.get(X + "c", "1")))
            elif e.tag == X + "tab":
                out.append("\t")
            elif e.tag == X + "line-break":
                out.append("\n")
            else:
                out.append(paragraph(e))
            out.append(e.tail or "")
        return "".join(out)

    def duration(text):
        m = re.fullmatch(r"-?P(?:(\d+)D)?T(\d+)H(\d+)M([\d.]+)S", text)
        days, h, mi, sec = m.groups()
        return ((int(days or 0) * 24 + int(h)) * 3600 + int(mi) * 60 + float(sec)) / 86400

    root = ET.parse(path).getroot()
    for table in root.iter(T + "table"):
        name, r = table.get(T + "name"), 0
        for row in table.iter(T + "table-row"):
            rows = int(row.get(T + "number-rows-repeated", "1"))
            c = 0
            for cell in row:
                cols = int(cell.get(T + "number-columns-repeated", "1"))
                kind = cell.get(O + "value-type")
                v = None
                if kind in ("float", "percentage", "currency"):
                    v = float(cell.get(O + "value"))
                elif kind == "date":
                    d = cell.get(O + "date-value")
                    v = datetime.datetime.fromisoformat(d if "T" in d else d + "T00:00:00")
                elif kind == "time":
                    v = duration(cell.get(O + "time-value"))
                elif kind == "boolean":
                    v = cell.get(O + "boolean-value") == "true"
                elif kind == "string":
                    v = "\n".join(paragraph(p) for p in cell.iterfind(X + "p"))
                if v is not None and rows == 1:
                    for k in range(cols):
                        emit(name, r, c + k, v)
                c += cols
            r += rows
else:
    sys.exit("unknown reader " + reader)
