// What a read package keeps beside the model, and how it follows when sheets
// are inserted and deleted.
#include <gtest/gtest.h>

#include "base/StrUtil.h"
#include "support/TestSupport.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSXKeptParts.h"

namespace {

TEST(XLSXKeptParts, SheetPositionsInWorkbookSettingsFollowInsertAndDelete) {
    TXc12WorkbookSettings s;
    s.Read = true;
    s.RootAttributes = " xmlns:x15=\"urn:x15\"";
    s.BeforeSheets = "<bookViews><workbookView activeTab=\"3\" firstSheet=\"1\"/></bookViews>";
    s.AfterSheets =
        "<definedNames><definedName name=\"a\" localSheetId=\"1\">T!A1</definedName>"
        "<definedName name=\"b\" localSheetId=\"2\">X!A1</definedName><definedName name=\"g\">1&amp;2</definedName>"
        "</definedNames><calcPr calcId=\"1\"/>";
    TXLSXKeptParts::ShiftSheetIndexes(s, 1, -1, 3);   // sheet 1 of 4 deleted
    EXPECT_EQ(s.BeforeSheets, "<bookViews><workbookView activeTab=\"2\" firstSheet=\"1\"/></bookViews>");
    EXPECT_EQ(s.AfterSheets,
              "<definedNames><definedName name=\"b\" localSheetId=\"1\">X!A1</definedName>"
              "<definedName name=\"g\">1&amp;2</definedName></definedNames><calcPr calcId=\"1\"/>");
    TXLSXKeptParts::ShiftSheetIndexes(s, 0, 1, 4);    // a sheet inserted in front
    EXPECT_NE(s.AfterSheets.find("name=\"b\" localSheetId=\"2\""), std::string::npos) << s.AfterSheets;
    EXPECT_NE(s.BeforeSheets.find("activeTab=\"3\" firstSheet=\"2\""), std::string::npos) << s.BeforeSheets;
}

// The model reaches the settings only through the fix-up the reader lent it:
// a new workbook has none, a read one the .xlsx one until it is cleared.
TEST(XLSXKeptParts, ModelShiftsThroughTheFixupItWasLent) {
    TXLSDocument doc;
    TXc12Manager& m = doc.Manager();
    EXPECT_EQ(m.SheetFixup, nullptr);
    m.Workbook.Read = true;
    m.Workbook.BeforeSheets = "<bookViews><workbookView activeTab=\"0\"/></bookViews>";
    doc.Insert(0, 1);
    EXPECT_EQ(m.Workbook.BeforeSheets, "<bookViews><workbookView activeTab=\"0\"/></bookViews>");
    m.SheetFixup = &TXLSXKeptParts::Instance();
    doc.Insert(0, 1);
    EXPECT_EQ(m.Workbook.BeforeSheets, "<bookViews><workbookView activeTab=\"1\"/></bookViews>");
    doc.Delete(0, 2);
    EXPECT_EQ(m.Workbook.BeforeSheets, "<bookViews><workbookView activeTab=\"0\"/></bookViews>");
    m.Clear();
    EXPECT_EQ(m.SheetFixup, nullptr);
}

}  // namespace

namespace {
// An openpyxl workbook with sheets "T" and "Other" and a thumbnail that the
// package refers to: size bytes of zeros after 16 KiB of noise, deflated.
// Prints the thumbnail's stored size.
const char* kWithMedia = R"PY(
import sys, os, zipfile, openpyxl
path, size = sys.argv[1], int(sys.argv[2])
wb = openpyxl.Workbook(); wb.active.title = 'T'; wb.active['A1'] = 'old'
wb.create_sheet('Other')['A1'] = 'kept'
wb.save(path + '.base')
zin = zipfile.ZipFile(path + '.base')
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for i in zin.infolist():
        data = zin.read(i.filename)
        if i.filename == '_rels/.rels':
            data = data.replace(b'</Relationships>', b'<Relationship Id="rIdThumb" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail" Target="docProps/thumbnail.jpeg"/></Relationships>')
        if i.filename == '[Content_Types].xml':
            data = data.replace(b'<Default ', b'<Default Extension="jpeg" ContentType="image/jpeg"/><Default ', 1)
        z.writestr(i.filename, data)
    z.writestr('docProps/thumbnail.jpeg', os.urandom(16384) + b'\0' * size, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
os.remove(path + '.base')
print(z.getinfo('docProps/thumbnail.jpeg').compress_size)
)PY";
}  // namespace

// A part the model does not read goes from the old package to the new one as
// it was stored: same compressed bytes, CRC and sizes, never inflated whole.
TEST(XLSXKeptParts, KeptMediaIsCopiedAsStored) {
    testsupport::TempDir dir;
    std::string src = dir.File("media.xlsx"), dst = dir.File("out.xlsx"), out;
    ASSERT_EQ(testsupport::RunPython(kWithMedia, {src, std::to_string(24 << 20)}, &out), 0) << out;
    {
        TXLSDocument doc;
        doc.Filename = src;
        doc.Read();
        doc.Delete(0, 1);   // the export replaces sheet "T"
        doc.Insert(0, 1);
        doc.Items(0).SetName("T");
        doc.Items(0).SetAsString(0, 0, "new");
        doc.Filename = dst;
        doc.Write();
    }
    ASSERT_EQ(testsupport::RunPython(R"PY(
import sys, zipfile, openpyxl
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
ia, ib = a.getinfo('docProps/thumbnail.jpeg'), b.getinfo('docProps/thumbnail.jpeg')
assert a.read(ia) == b.read(ib)
assert (ia.CRC, ia.compress_size, ia.file_size, ia.compress_type) == (ib.CRC, ib.compress_size, ib.file_size, ib.compress_type)
def stored(z, i):
    f = z.fp; f.seek(i.header_offset + 26); n, x = int.from_bytes(f.read(2), 'little'), int.from_bytes(f.read(2), 'little')
    f.seek(i.header_offset + 30 + n + x); return f.read(i.compress_size)
assert stored(a, ia) == stored(b, ib)
wb = openpyxl.load_workbook(sys.argv[2])
print(wb.sheetnames, wb['T']['A1'].value, wb['Other']['A1'].value)
)PY", {src, dst}, &out), 0) << out;
    EXPECT_EQ(out, "['T', 'Other'] new kept\n");
}

// A part that would inflate to far more than its stored size is refused by
// name before anything is inflated; a small part of zeros of a normal
// workbook is not.
TEST(XLSXKeptParts, PartsInflatingBeyondTheRatioAreRefused) {
    testsupport::TempDir dir;
    struct Case {
        std::uint64_t zeros;
        bool refused;
    };
    const Case cases[] = {{TZipReader::InflateRatioFloor - (1 << 20), false}, {TZipReader::InflateRatioFloor, true}};
    for (const auto& c : cases) {
        std::string path = dir.File("z" + std::to_string(c.zeros) + ".xlsx"), out;
        ASSERT_EQ(testsupport::RunPython(kWithMedia, {path, std::to_string(c.zeros)}, &out), 0) << out;
        EXPECT_LT(std::stoull(out), 100000u);   // the fixture itself stays small
        std::string msg = testsupport::ErrorOf([&] {
            TXLSDocument doc;
            doc.Filename = path;
            doc.Read();
        });
        if (c.refused)
            EXPECT_NE(msg.find("the part \"docProps/thumbnail.jpeg\" would inflate to " +
                               std::to_string(c.zeros + 16384) + " bytes from " + Trim(out) + ", more than 200 times"),
                      std::string::npos)
                << msg;
        else
            EXPECT_EQ(msg, "");
    }
}
