// Prints every non-empty cell of a workbook as one reader sees it, in the form of dump.py:
// sheet, row, column (from 0) and the value, tab-separated; texts as JSON strings, numbers
// in their shortest form, dates as day numbers. Usage: node dump.js sheetjs|exceljs FILE
// (the readers are found through NODE_PATH).
const reader = process.argv[2], path = process.argv[3];

function value(v) {
    if (typeof v === "boolean") return v ? "true" : "false";
    if (typeof v === "number") return String(v);
    if (v instanceof Date) return String(v.getTime() / 86400000 + 25569);
    return JSON.stringify(String(v));
}
function emit(sheet, r, c, v) { process.stdout.write(`${sheet}\t${r}\t${c}\t${value(v)}\n`); }

async function main() {
    if (reader === "sheetjs") {
        const XLSX = require("xlsx");
        const wb = XLSX.readFile(path, { cellDates: false, dense: false });
        for (const name of wb.SheetNames) {
            const ws = wb.Sheets[name];
            for (const ref of Object.keys(ws)) {
                if (ref[0] === "!") continue;
                const cell = ws[ref], at = XLSX.utils.decode_cell(ref);
                if (cell.t === "z" || cell.v === undefined) continue;
                emit(name, at.r, at.c, cell.v);
            }
        }
    } else if (reader === "exceljs") {
        const ExcelJS = require("exceljs");
        const wb = new ExcelJS.Workbook();
        await wb.xlsx.readFile(path);
        wb.eachSheet((ws) => {
            ws.eachRow({ includeEmpty: false }, (row, r) => {
                row.eachCell({ includeEmpty: false }, (cell, c) => {
                    let v = cell.value;
                    if (v && typeof v === "object" && !(v instanceof Date)) {
                        if (v.richText) v = v.richText.map((t) => t.text).join("");
                        else if ("result" in v) v = v.result;
                        else if ("text" in v) v = v.text;
                    }
                    if (v !== null && v !== undefined) emit(ws.name, r - 1, c - 1, v);
                });
            });
        });
    } else {
        throw new Error("unknown reader " + reader);
    }
}
main().catch((e) => { process.stderr.write(String(e && e.stack || e) + "\n"); process.exit(1); });
