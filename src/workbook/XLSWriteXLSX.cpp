#include "workbook/XLSWriteXLSX.h"

#include "app/Exception.h"

TXLSWriteXLSX::TXLSWriteXLSX() = default;
TXLSWriteXLSX::~TXLSWriteXLSX() = default;

void TXLSWriteXLSX::Write(TXc12Manager& model, TXLSFileStream& stream) {
    throw Exception("not implemented");
}
