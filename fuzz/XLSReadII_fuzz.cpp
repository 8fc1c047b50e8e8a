// libFuzzer target: any byte string as an .xls file. A compound file (it starts
// with the compound-file signature) goes through the whole reader; anything
// else is taken as the workbook stream itself, so mutations reach the BIFF
// records without first having to keep the container intact. Reading must end
// in a workbook or in an exception, never in a crash, a hang or unbounded memory.
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "workbook/BIFF5.h"
#include "workbook/XLSReadII.h"
#include "workbook/Xc12Manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TBIFF5 biff;
    TXc12Manager model;
    try {
        if (size >= 8 && std::memcmp(data, kSig, 8) == 0) {
            biff.Read(bytes, model);
        } else {
            model.Version = xvExcel97;
            TXLSReadII(biff, model).ReadBiff8(bytes);
            if (model.Sheets.empty()) return 0;
        }
        for (auto& s : model.Sheets) s->Dimension = s->Cells.CalcDimension();
        // What was read must write back, whatever it held.
        std::string out = biff.WriteBytes(model);
        (void)out;
    } catch (const std::exception&) {
    }
    return 0;
}
