#include "workbook/XLSDocument.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/Exception.h"
#include "workbook/XLSReadXLSX.h"
#include "workbook/XLSWriteXLSX.h"
#include "workbook/XLSZipArchive.h"

TXLSDocument::TXLSDocument() = default;
TXLSDocument::~TXLSDocument() = default;

void TXLSDocument::SetVersion(TXLSVersion version) {
    if (version == FManager.Version) return;
    if (version == xvExcel97)
        throw Exception("The Excel 97-2003 format (.xls) is not supported yet; write an .xlsx file");
    if (version != xvExcel2007) throw Exception("Unsupported workbook version " + std::to_string(static_cast<int>(version)));
    FManager.Version = version;
}

void TXLSDocument::Read() {
    std::string ext;
    auto dot = Filename.find_last_of('.');
    auto slash = Filename.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = Filename.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".xls" || ext == ".xlm") throw Exception("Reading .xls files is not supported yet");
    FManager.Version = xvExcel2007;
    {
        int fd = ::open(Filename.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw EInOutError("Can not open file \"" + Filename + "\": " + std::strerror(errno), errno);
        ::close(fd);
    }
    // Any other name holds a zip package, or else BIFF data.
    if (!TZipReader::HasZipSignature(Filename)) throw Exception("Reading .xls files is not supported yet");
    FManager.Clear();
    RebuildSheets();
    TXLSReadXLSX reader(*this);
    reader.Read(Filename);
    RebuildSheets();
}

void TXLSDocument::Write() {
    if (FManager.Version != xvExcel2007)
        throw Exception("The Excel 97-2003 format (.xls) is not supported yet; write an .xlsx file");
    // A package without a sheet is refused by spreadsheet programs.
    if (FSheets.empty()) throw Exception("A workbook must hold at least one sheet");
    for (auto& s : FSheets) s->CalcDimensions();
    TXLSFileStream file(Filename);
    TXLSWriteXLSX writer;
    writer.Write(FManager, file);
    file.Close();
}
