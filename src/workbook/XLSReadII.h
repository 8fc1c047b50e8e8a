#pragma once
// XLSReadII is the .xls reader (BIFF8, and BIFF5 for older files): the BIFF8 ("Workbook") or
// BIFF5 ("Book") stream of a compound file into the workbook model and the BIFF handler's kept
// records. Driven by TBIFF5::Read; every length, count and position is checked against the data
// that holds it.
#include <string>

class TBIFF5;
class TXc12Manager;

class TXLSReadII {
public:
    TXLSReadII(TBIFF5& biff, TXc12Manager& model) : FBiff(biff), FModel(model) {}
    void ReadBiff8(const std::string& stream);
    // A BIFF5 workbook keeps its sheets and cell values; it is written back as
    // BIFF8 with the empty template's globals (its own records are of the older form).
    void ReadBiff5(const std::string& stream);

private:
    TBIFF5& FBiff;
    TXc12Manager& FModel;
};
