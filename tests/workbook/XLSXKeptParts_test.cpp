// What a read package keeps beside the model, and how it follows when sheets
// are inserted and deleted.
#include <gtest/gtest.h>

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
