/* Reference exporter for the export benchmark: reads every row of a SQLite table and
 * writes it to .xlsx with libxlsxwriter, numbers as numbers and everything else as text,
 * with a header row -- the same work sheetmere does for a table.
 *
 * Usage: xlsxwriter_export DB TABLE OUT.xlsx [constant]
 *   "constant" turns on libxlsxwriter's constant-memory mode (rows streamed to disk,
 *   inline strings instead of a shared-string table). */
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <xlsxwriter.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s DB TABLE OUT.xlsx [constant]\n", argv[0]);
        return 2;
    }
    int constant = argc > 4 && strcmp(argv[4], "constant") == 0;
    sqlite3* db;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    char sql[512];
    snprintf(sql, sizeof sql, "select * from \"%s\"", argv[2]);
    sqlite3_stmt* st;
    if (sqlite3_prepare_v2(db, sql, -1, &st, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    lxw_workbook_options options = {.constant_memory = constant ? LXW_TRUE : LXW_FALSE, .tmpdir = NULL};
    lxw_workbook* wb = workbook_new_opt(argv[3], &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, argv[2]);
    int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c) worksheet_write_string(ws, 0, (lxw_col_t)c, sqlite3_column_name(st, c), NULL);
    lxw_row_t row = 1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    worksheet_write_number(ws, row, (lxw_col_t)c, sqlite3_column_double(st, c), NULL);
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    worksheet_write_string(ws, row, (lxw_col_t)c, (const char*)sqlite3_column_text(st, c), NULL);
            }
        }
        ++row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        fprintf(stderr, "libxlsxwriter: %s\n", lxw_strerror(err));
        return 1;
    }
    return 0;
}
