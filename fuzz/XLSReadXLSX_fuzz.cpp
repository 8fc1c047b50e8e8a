// libFuzzer target: any byte string as an .xlsx package. Reading must end in
// a workbook or in an exception, never in a crash, a hang or unbounded memory.
#include <cstdint>
#include <exception>
#include <string>

#include "workbook/XLSDocument.h"
#include "workbook/XLSReadXLSX.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TXLSDocument doc;
    doc.Manager().Clear();
    doc.RebuildSheets();
    TXLSReadXLSX reader(doc);
    reader.MaxPartSize = 16u << 20;
    reader.MaxTotalSize = 64u << 20;
    try {
        reader.ReadMemory(std::string(reinterpret_cast<const char*>(data), size));
        doc.RebuildSheets();
        for (int i = 0; i < doc.Count(); ++i) {
            TXLSWorksheet& s = doc.Items(i);
            s.CalcDimensions();
            if (s.LastRow() >= 0) s.GetAsString(std::uint32_t(s.LastCol()), std::uint32_t(s.LastRow()));
        }
        // What was read must write back, whatever it held.
        if (doc.Count() > 0) {
            doc.Delete(0, 1);
            doc.Insert(0, 1);
            doc.Filename = "/dev/null";
            doc.Write();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
