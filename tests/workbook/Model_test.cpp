// The workbook model: sheets and their names, cells, numbers, shared strings.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Exception.h"
#include "workbook/XLSDocument.h"
#include "workbook/Xc12DataSST.h"

namespace {

TEST(WorkbookModel, NewWorkbookHasSheet1AndNamesAreRegenerated) {
    TXLSDocument doc;
    EXPECT_EQ(doc.Version(), xvExcel2007);
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Items(0).Name(), "Sheet1");
    doc.Delete(0, 1);
    EXPECT_EQ(doc.Count(), 0);
    doc.Insert(0, 1);
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Items(0).Name(), "Sheet1");
}

TEST(WorkbookModel, GeneratedNamesSkipTakenNamesInAnyCase) {
    TXLSDocument doc;
    doc.Items(0).SetName("sheet2");
    doc.Add();
    EXPECT_EQ(doc.Items(1).Name(), "Sheet3");
    doc.Insert(0, 2);
    ASSERT_EQ(doc.Count(), 4);
    for (int i = 0; i < doc.Count(); ++i) EXPECT_EQ(doc.Items(i).Index(), i);
    EXPECT_EQ(doc.SheetByName("SHEET2"), &doc.Items(2));
}

TEST(WorkbookModel, SetNameCutsAndRefusesDuplicates) {
    TXLSDocument doc;
    doc.Add();
    doc.Items(0).SetName(std::string(40, 'x'));
    EXPECT_EQ(doc.Items(0).Name(), std::string(31, 'x'));
    doc.Items(1).SetName(std::string(31, 'X'));
    EXPECT_EQ(doc.Items(1).Name(), "Sheet2");
    ASSERT_EQ(doc.Warnings().size(), 1u);
    EXPECT_EQ(doc.Warnings()[0].Code, 3003);
    EXPECT_EQ(doc.Warnings()[0].Message, "There is allready a sheet with name \"" + std::string(31, 'X') + "\"");
    // Multi-byte characters count as one.
    std::string cyr;
    for (int i = 0; i < 40; ++i) cyr += "\xD0\x96";  // Ж
    doc.Items(1).SetName(cyr);
    EXPECT_EQ(doc.Items(1).Name().size(), 62u);
}

TEST(WorkbookModel, MoreThan1001TakenNamesRaise) {
    TXLSDocument doc;
    doc.Delete(0, 1);
    for (int i = 1; i <= 1002; ++i) {
        doc.Add();
    }
    // Sheets are Sheet1..Sheet1002; rename them so every candidate is taken.
    for (int i = 0; i < doc.Count(); ++i) doc.Items(i).SetName("Tmp" + std::to_string(i));
    for (int i = 0; i < doc.Count(); ++i) doc.Items(i).SetName("Sheet" + std::to_string(i + 1003));
    try {
        doc.Add();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can not create unique worksheet name");
    }
    EXPECT_EQ(doc.Count(), 1002);
}

TEST(WorkbookModel, NumbersAreKeptExactly) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.9876543210987654, 0.9876543210987654},
        {-0.9876543210987654, -0.9876543210987654},
        {1234.5, 1234.5},
        {5e-9, 5e-9},
        {0, 0},
        {127, 127},
        {-129, -129},
        {70000, 70000},
        {3e9, 3e9},
        {0.29, 0.29},
        {-12345.6789, -12345.6789},
        {1e15, 1e15},
        {-1.0000000000004, -1.0000000000004},
        {-0.0, 0},
        {987654321098765432.0, 987654321098765432.0},
    };
    TXLSDocument doc;
    auto& s = doc.Items(0);
    for (std::uint32_t i = 0; i < std::size(cases); ++i) s.SetAsFloat(i % 3, i, cases[i].in);
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        TXLSVariant v = s.GetAsVariant(i % 3, i);
        ASSERT_TRUE(std::holds_alternative<double>(v)) << i;
        EXPECT_EQ(std::get<double>(v), cases[i].out) << i;
    }
    EXPECT_EQ(s.GetAsString(0, 0), "0.9876543210987654");
    EXPECT_THROW(s.SetAsFloat(0, 0, std::nan("")), Exception);
}

TEST(WorkbookModel, SharedStringsAreCounted) {
    TXLSDocument doc;
    auto& s = doc.Items(0);
    auto& sst = doc.Manager().SST;
    for (std::uint32_t r = 0; r < 100000; ++r) s.SetAsString(0, r, "same");
    EXPECT_EQ(sst.Count(), 1u);
    EXPECT_EQ(sst.RefCount(0), 100000u);
    s.SetAsString(0, 500, "other");
    EXPECT_EQ(sst.RefCount(0), 99999u);
    EXPECT_EQ(sst.Count(), 2u);
    EXPECT_EQ(s.GetAsString(0, 500), "other");
    // The only reference goes: the slot is a hole, reused by the next new text.
    s.SetAsString(1, 1, "third");
    s.SetAsString(0, 500, "same");
    EXPECT_TRUE(sst.IsHole(1));
    EXPECT_EQ(sst.Count(), 3u);
    s.SetAsString(2, 2, "fourth");
    EXPECT_EQ(sst.Text(1), "fourth");
    // Freeing the last slot shrinks the table.
    s.SetAsFloat(1, 1, 1);
    EXPECT_EQ(sst.Count(), 2u);
    EXPECT_THROW(sst.Release(7), Exception);
}

TEST(WorkbookModel, CellsSetTogetherCountAsOneByOne) {
    TXLSDocument doc;
    auto& s = doc.Items(0);
    auto& sst = doc.Manager().SST;
    s.SetAsString(3, 0, "b");
    // More texts than one lookup group, repeats within the call and of earlier texts,
    // numbers between them, two rows.
    std::vector<std::string> texts;
    std::vector<TXLSWorksheet::TCellValue> values;
    for (std::uint32_t c = 0; c < 40; ++c) texts.push_back(c % 3 == 0 ? "a" : c % 3 == 1 ? "b" : "t" + std::to_string(c));
    for (std::uint32_t c = 0; c < 40; ++c) values.push_back({c, 1, true, 0, texts[c]});
    for (std::uint32_t c = 0; c < 3; ++c) values.push_back({c, 2, c != 1, 2.5, texts[c]});
    s.SetValues(values.data(), values.size());
    EXPECT_EQ(sst.Count(), 2u + 13u);
    EXPECT_EQ(sst.Text(0), "b");
    EXPECT_EQ(sst.Text(1), "a");
    EXPECT_EQ(sst.RefCount(0), 1u + 13u);
    EXPECT_EQ(sst.RefCount(1), 14u + 1u);
    for (std::uint32_t c = 0; c < 40; ++c) EXPECT_EQ(s.GetAsString(c, 1), texts[c]);
    EXPECT_EQ(s.GetAsString(1, 2), "2.5");
    EXPECT_EQ(s.GetAsString(2, 2), texts[2]);
    // Overwriting releases the old texts as single cells do; a bad place or number
    // refuses the whole call before anything is counted.
    s.SetValues(values.data(), 3);
    EXPECT_EQ(sst.RefCount(1), 15u);
    TXLSWorksheet::TCellValue bad[] = {{0, 5, true, 0, "new"}, {16384, 5, true, 0, "x"}};
    EXPECT_THROW(s.SetValues(bad, 2), Exception);
    bad[1] = {1, 5, false, std::nan(""), {}};
    EXPECT_THROW(s.SetValues(bad, 2), Exception);
    EXPECT_EQ(sst.Count(), 15u);
    // The dimension kept while cells are set takes in the batches, not the refused cells.
    EXPECT_EQ(s.FirstRow(), 0);
    EXPECT_EQ(s.LastRow(), 2);
    EXPECT_EQ(s.FirstCol(), 0);
    EXPECT_EQ(s.LastCol(), 39);
}

TEST(WorkbookModel, CellsInAnyOrderAndDimensions) {
    TXLSDocument doc;
    auto& s = doc.Items(0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.LastRow(), -1);
    s.SetAsString(5, 100, "e");
    s.SetAsFloat(2, 100, 2.5);
    s.SetAsFloat(9, 3, 7);
    s.SetAsString(0, 100, "a");
    s.SetAsFloat(2, 100, 3);  // replace
    s.SetAsBlank(12, 200, 1);
    for (std::uint32_t r = 0; r < 300; r += 7) s.SetAsFloat(1, r, r);
    EXPECT_EQ(s.GetAsString(0, 100), "a");
    EXPECT_EQ(s.GetAsString(2, 100), "3");
    EXPECT_EQ(s.GetAsString(5, 100), "e");
    EXPECT_EQ(s.GetAsString(9, 3), "7");
    EXPECT_EQ(s.GetAsString(1, 294), "294");
    EXPECT_EQ(s.GetAsString(4, 100), "");
    s.CalcDimensions();
    EXPECT_EQ(s.FirstRow(), 0);
    EXPECT_EQ(s.LastRow(), 294);
    EXPECT_EQ(s.FirstCol(), 0);
    EXPECT_EQ(s.LastCol(), 9);  // the blank styled cell does not count
    EXPECT_EQ(doc.Manager().Sheets[0]->Cells.RowRecord(3).Height, 300);
}

TEST(WorkbookModel, ARecycledCellStoreHoldsWhatAFreshOneHolds) {
    // Rows in order, a row filled out of order, a replaced and a removed cell, a row
    // record of its own: once into a store that held other rows before, once into a new one.
    auto fill = [](TXLSCellMMU& cells) {
        TXLSCell c;
        c.Type = TXLSCellType::Number;
        for (std::uint32_t r = 100; r < 300; ++r)
            for (std::uint32_t col = 0; col < 5; ++col) {
                c.Number = r * 10 + col + 0.25;
                cells.Set(col, r, c);
            }
        c.Number = 7;
        cells.Set(9, 130, c);
        cells.Set(2, 130, c);
        cells.Set(7, 130, c);
        c.Type = TXLSCellType::String;
        c.SST = 70000;
        cells.Set(3, 200, c);
        cells.Remove(4, 250);
        TXLSRowRecord rec = TXLSRowRecord::Default();
        rec.Height = 600;
        cells.SetRowRecord(299, rec);
    };
    auto dump = [](const TXLSCellMMU& cells) {
        std::string out;
        TXLSCellMMU::TRowIterator rows(cells);
        TXLSCellMMU::TRowView v;
        while (rows.Next(v)) {
            out += "r" + std::to_string(v.Row) + "h" + std::to_string(v.Rec.Height) + ":";
            TXLSCellMMU::TCellCursor cur(v.Begin, v.End);
            TXLSCell c;
            while (cur.Next(c))
                out += std::to_string(c.Col) + "=" + std::to_string(static_cast<int>(c.Type)) + "/" +
                       std::to_string(c.Number) + "/" + std::to_string(c.SST) + " ";
        }
        return out + "#" + std::to_string(cells.CellCount());
    };
    TXLSCellMMU fresh;
    fill(fresh);
    TXLSCellMMU recycled;
    TXLSCell t;
    t.Type = TXLSCellType::String;
    for (std::uint32_t r = 0; r < 400; r += 3) recycled.Set(r % 11, r, t);
    TXLSRowRecord tall = TXLSRowRecord::Default();
    tall.Height = 900;
    recycled.SetRowRecord(130, tall);
    recycled.Recycle();
    EXPECT_FALSE(recycled.HasCells());
    EXPECT_EQ(dump(recycled), "#0");
    fill(recycled);
    EXPECT_EQ(dump(recycled), dump(fresh));
    TXLSCell c;
    ASSERT_TRUE(recycled.Get(3, 200, c));
    EXPECT_EQ(c.SST, 70000u);
    EXPECT_FALSE(recycled.Get(4, 250, c));
}

TEST(WorkbookModel, ARowAppendedWholeEqualsItsCellsSetOneByOne) {
    // Row 5 holds columns 1 and 3 (set one by one); row 70 lies in the next block.
    struct TCase {
        const char* Name;
        std::uint32_t Row;
        std::vector<std::uint32_t> Cols;
        bool Appended;
    } cases[] = {
        {"right of the row's cells", 5, {4, 6, 7}, true},
        {"a new row after it", 6, {0, 2}, true},
        {"a row of the next block", 70, {0, 1}, true},
        {"left of the row's cells", 5, {2, 9}, false},
        {"onto the last cell", 5, {3, 4}, false},
        {"columns out of order", 6, {2, 0}, false},
        {"a row above the last", 4, {0}, false},
    };
    for (const TCase& c : cases) {
        TXLSCellMMU whole, single;
        TXLSCell cell;
        cell.Type = TXLSCellType::Number;
        for (TXLSCellMMU* store : {&whole, &single})
            for (std::uint32_t col : {1u, 3u}) {
                cell.Number = col;
                store->Set(col, 5, cell);
            }
        std::vector<TXLSCell> cells;
        for (std::uint32_t col : c.Cols) {
            cell.Col = col;
            cell.Number = 100 + col;
            cells.push_back(cell);
        }
        EXPECT_EQ(whole.AppendRow(c.Row, cells.data(), cells.size()), c.Appended) << c.Name;
        if (c.Appended)
            for (const TXLSCell& x : cells) single.Set(x.Col, c.Row, x);
        EXPECT_EQ(whole.CellCount(), single.CellCount()) << c.Name;
        for (std::uint32_t row : {4u, 5u, 6u, 70u})
            for (std::uint32_t col = 0; col < 10; ++col) {
                TXLSCell a, b;
                bool hasA = whole.Get(col, row, a), hasB = single.Get(col, row, b);
                EXPECT_EQ(hasA, hasB) << c.Name << " " << col << "," << row;
                if (hasA && hasB) EXPECT_EQ(a.Number, b.Number) << c.Name;
            }
        EXPECT_EQ(whole.RowRecord(c.Row).Present(), single.RowRecord(c.Row).Present()) << c.Name;
    }
}

// A column of new texts is appended without lookups (a text may then have two slots),
// a column of repeating texts keeps one slot per text, and an appending column whose
// texts start repeating returns to lookups after its run.
TEST(WorkbookModel, AColumnOfNewTextsIsAppendedUntilItRepeats) {
    TXc12DataSST sst;
    auto add = [&](std::uint32_t column, const std::string& text) {
        std::string_view t = text;
        std::uint32_t slot;
        sst.AddStrings(&t, 1, &slot, &column);
        EXPECT_EQ(sst.Text(slot), text);
        return slot;
    };
    const std::uint32_t firstId = add(0, "id0"), pooled = add(1, "p0");
    for (std::uint32_t i = 1; i < TXc12DataSST::kWarmup; ++i) {
        add(0, "id" + std::to_string(i));
        add(1, "p" + std::to_string(i % 50));
    }
    // Column 0 appends now: an old text gets a slot of its own; column 1 still finds its texts.
    const std::uint32_t again = add(0, "id0");
    EXPECT_NE(again, firstId);
    EXPECT_EQ(sst.RefCount(firstId), 1u);
    EXPECT_EQ(sst.RefCount(again), 1u);
    EXPECT_EQ(add(1, "p0"), pooled);
    EXPECT_EQ(sst.AddString("id0"), firstId);
    // Freeing the appended slot (the last: the table shrinks) leaves the looked-up one findable.
    sst.Release(again);
    EXPECT_EQ(sst.Count(), again);
    EXPECT_EQ(sst.AddString("id0"), firstId);
    EXPECT_EQ(sst.RefCount(firstId), 3u);
    // Column 0 repeats one text from now on: after the run it is looked up and stays so.
    for (std::uint32_t i = 1; i < TXc12DataSST::kAppendRun; ++i) add(0, "same");
    const std::uint32_t same = add(0, "same");
    for (std::uint32_t i = 0; i < 2 * TXc12DataSST::kAppendRun; ++i) ASSERT_EQ(add(0, "same"), same);
    EXPECT_EQ(sst.RefCount(same), 2 * TXc12DataSST::kAppendRun + 1);
    // The ids, the pool, the appended copies of "same" and its looked-up one.
    EXPECT_EQ(sst.UsedCount(), TXc12DataSST::kWarmup + 50 + TXc12DataSST::kAppendRun);
}

TEST(WorkbookModel, Excel97StartsFromTheEmptyTemplate) {
    TXLSDocument doc;
    doc.SetVersion(xvExcel97);
    EXPECT_EQ(doc.Version(), xvExcel97);
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Items(0).Name(), "Sheet1");
    EXPECT_TRUE(doc.Warnings().empty());
}

}  // namespace
