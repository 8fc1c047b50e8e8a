#!/usr/bin/python3
"""Mutated session files run by the real program, bounded in time.

    fuzz/run-sessions.py [--cases N] [--seconds S] [--seed K] [--exe build/sheetmere] [--keep DIR]

Seeds are valid sessions of every convert type against a small SQLite file; each case is
one seed with a few mutations (bytes flipped, NULs, lines dropped or repeated, hostile
values for known keys, many sections, long values). Each case runs in a folder of its own
with a time limit (20 s) and an address-space limit (2 GiB). Reported: crashes (ended by a
signal), hangs (time limit), exit 0 without a written workbook, and the exit codes seen.
Findings are kept under --keep (default build/fuzz-sessions).
"""
import argparse, os, random, resource, shutil, signal, sqlite3, subprocess, sys, tempfile, time

KEYS = ["ConvertType", "SourceType", "DestType", "SourceTable", "SourceSchema", "Sql", "DestFile", "DestFolder",
        "SheetName", "SaveType", "RecordLimit", "ReplaceExistFile", "SelectedItems", "StoreType", "FileType",
        "LoadRowsType", "SkipRows", "LoadRows", "ErrorsToAllow", "Columns", "TableMaps", "MapColumns",
        "IncludeAllSourceItems", "DBType", "Database", "ShowViews"]
HOSTILE = ["", " ", "0", "-1", "2147483648", "-2147483649", "99999999999999999999", "0x7fffffff", "abc", "%zz",
           "\"", "\"\"", "a\"b", ",,,", "|||", "#", "1#", "x" * 70000, "../../etc/passwd", "/dev/null", "/",
           "sheet/1:[x]", "'q", "q\"; drop table t; select * from \"q", "{<br>}" * 50, "\x00", "a\x00b", "\x01\x02",
           "Replace", "Excel", "ExcelSet", "TableToExcel", "QueryToExcel", "TableSetToExcel", "TableSetToExcelSet",
           "1 Table 1 Sheet", "1 Table 1 File", "Xlsx (Excel 2007)", "Xls (Excel 97-2003)", "t", "u", "t,u", "t u",
           "select * from t", "select 1;select 2", "missing_table", "out.xls", "out.xlsx", "dir/out.xlsx", "SQLite"]

def seeds():
    src = "[SourceDB]\r\nDBType=SQLite\r\nDatabase=d.db\r\n"
    one = ("ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=t\r\nDestFile=out.xlsx\r\n"
           "SheetName=t\r\nSaveType=Replace\r\nRecordLimit=0\r\n")
    query = ("ConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\nSql=select a, b from t where a < 50\r\n"
             "DestFile=q.xlsx\r\nSheetName=Q\r\nSaveType=Replace\r\nRecordLimit=10\r\nLoadRowsType=Part\r\n"
             "SkipRows=2\r\nLoadRows=20\r\n")
    toone = ("ConvertType=TableSetToExcel\r\nSourceType=TableSet\r\nDestType=Excel\r\nSelectedItems=t,u\r\n"
             "DestFile=s.xlsx\r\nSheetName=S\r\nSaveType=Replace\r\nRecordLimit=0\r\n")
    toset = ("ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\nSelectedItems=t,u\r\n"
             "DestFolder=files\r\nDestFile=all.xlsx\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 Sheet\r\n"
             "RecordLimit=0\r\n")
    return [("uld", "[Unload]\r\n" + one + src), ("ulq", "[Unload]\r\n" + query + src),
            ("uls", "[Unload]\r\n" + toone + src), ("ula", "[Unload]\r\n" + toset + src),
            ("ula", "[Unload]\r\n" + toset.replace("1 Table 1 Sheet", "1 Table 1 File") + src)]

def mutate(rng, text):
    data = bytearray(text.encode("utf-8"))
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(9)
        lines = bytes(data).split(b"\r\n")
        if kind == 0 and data:  # flip bytes
            for _ in range(rng.randint(1, 8)):
                data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1:  # a NUL somewhere
            data.insert(rng.randrange(len(data) + 1), 0)
        elif kind == 2 and len(lines) > 1:  # drop a line
            del lines[rng.randrange(len(lines))]
            data = bytearray(b"\r\n".join(lines))
        elif kind == 3 and lines:  # repeat a line
            i = rng.randrange(len(lines))
            lines[i:i] = [lines[i]] * rng.randint(1, 50)
            data = bytearray(b"\r\n".join(lines))
        elif kind in (4, 5):  # a known key with a hostile value
            line = ("%s=%s" % (rng.choice(KEYS), rng.choice(HOSTILE))).encode("utf-8")
            lines.insert(rng.randint(1, len(lines)), line)
            data = bytearray(b"\r\n".join(lines))
        elif kind == 6:  # many sections
            n = rng.choice([1000, 20000, 200000])
            data += b"".join(b"[S%d]\r\nK=%d\r\n" % (i, i) for i in range(n))
        elif kind == 7 and lines:  # a long value
            i = rng.randrange(len(lines))
            lines[i] += b"x" * rng.choice([300, 70000, 2000000])
            data = bytearray(b"\r\n".join(lines))
        elif kind == 8:  # line ends and blanks
            data = bytearray(bytes(data).replace(b"\r\n", rng.choice([b"\n", b"\r", b" \r\n", b"\r\n\r\n"])))
    return bytes(data)

def limits():
    resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
    os.setsid()

def workbooks(folder):
    for root, _, names in os.walk(folder):
        for n in names:
            if n.lower().endswith((".xlsx", ".xls")):
                yield os.path.join(root, n)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cases", type=int, default=300)
    ap.add_argument("--seconds", type=int, default=1200)
    ap.add_argument("--seed", type=int, default=13)
    ap.add_argument("--timeout", type=int, default=20)
    ap.add_argument("--exe", default=os.path.join(os.path.dirname(__file__), "..", "build", "sheetmere"))
    ap.add_argument("--keep", default=os.path.join(os.path.dirname(__file__), "..", "build", "fuzz-sessions"))
    a = ap.parse_args()
    exe = os.path.abspath(a.exe)
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="fuzz-sessions.")
    db = os.path.join(work, "d.db")
    c = sqlite3.connect(db)
    c.execute("create table t (a integer, b text, c real)")
    c.executemany("insert into t values (?, ?, ?)", [(i, "row %d" % i, i / 3) for i in range(200)])
    c.execute("create table u (a integer, b text, c real)")
    c.executemany("insert into u values (?, ?, ?)", [(i, "u%d" % i, -i) for i in range(30)])
    c.execute("create table victim (x)")
    c.commit()
    c.close()
    os.makedirs(a.keep, exist_ok=True)
    counts = {"cases": 0, "crash": 0, "hang": 0, "exit0_no_file": 0, "victim_dropped": 0}
    codes = {}
    start = time.time()
    base = seeds()
    for n in range(a.cases):
        if time.time() - start > a.seconds:
            break
        ext, text = rng.choice(base)
        case = os.path.join(work, "c%d" % n)
        os.makedirs(os.path.join(case, ".config"))
        shutil.copy(db, os.path.join(case, "d.db"))
        session = os.path.join(case, "case." + ext)
        with open(session, "wb") as f:
            f.write(mutate(rng, text))
        env = dict(os.environ, HOME=case, XDG_CONFIG_HOME=os.path.join(case, ".config"))
        p = subprocess.Popen([exe, "session=case." + ext, "logfile=run.log"], cwd=case, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=limits)
        try:
            rc = p.wait(timeout=a.timeout)
            verdict = None
            if rc < 0:
                verdict = "crash"
            elif rc == 0 and not list(workbooks(case)):
                verdict = "exit0_no_file"
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            rc, verdict = "timeout", "hang"
        c = sqlite3.connect(os.path.join(case, "d.db"))
        if not c.execute("select 1 from sqlite_master where name = 'victim'").fetchone():
            verdict = verdict or "victim_dropped"
            counts["victim_dropped"] += 1
        c.close()
        counts["cases"] += 1
        codes[rc] = codes.get(rc, 0) + 1
        if verdict:
            if verdict != "victim_dropped":
                counts[verdict] += 1
            keep = os.path.join(a.keep, "%s-%d.%s" % (verdict, n, ext))
            shutil.copy(session, keep)
            print("%s: case %d (%s) kept as %s" % (verdict, n, rc, keep), flush=True)
        shutil.rmtree(case, ignore_errors=True)
    shutil.rmtree(work, ignore_errors=True)
    print("cases %(cases)d  crashes %(crash)d  hangs %(hang)d  exit 0 without a file %(exit0_no_file)d"
          "  victim table dropped %(victim_dropped)d" % counts)
    print("exit codes: " + ", ".join("%s: %d" % (k, v) for k, v in sorted(codes.items(), key=lambda kv: str(kv[0]))))
    print("elapsed %.0f s" % (time.time() - start))

if __name__ == "__main__":
    main()
