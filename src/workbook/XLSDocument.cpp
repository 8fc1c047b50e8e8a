#include "workbook/XLSDocument.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/Exception.h"
#include "platform/AtomicFile.h"
#include "workbook/BIFF5.h"
#include "workbook/CompoundFile.h"
#include "workbook/XLSReadXLSX.h"
#include "workbook/XLSWriteXLSX.h"
#include "workbook/XLSXStreamWriter.h"
#include "workbook/XLSZipArchive.h"

TXLSDocument::TXLSDocument() = default;
TXLSDocument::~TXLSDocument() = default;

void TXLSDocument::SetVersion(TXLSVersion version) {
    if (version == Version()) return;
    if (version == xvExcel97) {
        if (Count() > 1 || (Count() == 1 && !Items(0).IsEmpty()))
            AddWarning(6003, "Workbook not empty. Data will be discarded when changing filetype.");
        ReadBiff(XLSEmptyTemplate());
        return;
    }
    if (version != xvExcel2007) throw Exception("Unsupported workbook version " + std::to_string(static_cast<int>(version)));
    FBIFF.reset();
    FManager.Version = version;
    // The cells' styles name .xls cell formats, which the .xlsx style sheet does not have.
    FManager.StyleSheet.Reset();
}

void TXLSDocument::ReadBiff(const std::string& bytes) {
    FSheets.clear();
    auto biff = std::make_unique<TBIFF5>();
    try {
        biff->Read(bytes, FManager);
    } catch (...) {
        // The model is partly filled: callers discard the workbook, but it stays consistent.
        RebuildSheets();
        throw;
    }
    FBIFF = std::move(biff);
    FManager.Version = xvExcel97;
    RebuildSheets();
}

void TXLSDocument::Read() {
    std::string ext;
    auto dot = Filename.find_last_of('.');
    auto slash = Filename.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = Filename.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".xls" || ext == ".xlm") {
        ReadBiff(ReadWholeFile(Filename));
        return;
    }
    {
        int fd = ::open(Filename.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw EInOutError("Can not open file \"" + Filename + "\": " + std::strerror(errno), errno);
        ::close(fd);
    }
    // Any other name holds a zip package, or else BIFF data.
    if (!TZipReader::HasZipSignature(Filename)) {
        ReadBiff(ReadWholeFile(Filename));
        return;
    }
    FBIFF.reset();
    FManager.Version = xvExcel2007;
    FManager.Clear();
    RebuildSheets();
    TXLSReadXLSX reader(*this);
    reader.Read(Filename);
    RebuildSheets();
}

namespace {
// In raw XML, the row of the range's end in the first "<tag ... attr=\"A1:C9\"" (tag
// "autoFilter") or in a range text "...!$A$1:$C$9" (after "<definedName"): moved from
// lastRow to newLastRow when it was there or further down; false when nothing matched.
bool ExtendRangeEnd(std::string& xml, std::size_t from, std::size_t to, int lastRow, int newLastRow) {
    std::size_t colon = xml.find(':', from);
    if (colon == std::string::npos || colon >= to) return false;
    std::size_t p = colon + 1;
    while (p < to && (xml[p] == '$' || (xml[p] >= 'A' && xml[p] <= 'Z'))) ++p;
    std::size_t digits = p;
    std::uint64_t row = 0;
    while (p < to && xml[p] >= '0' && xml[p] <= '9') row = row * 10 + static_cast<std::uint64_t>(xml[p++] - '0');
    if (p == digits || row == 0 || row < static_cast<std::uint64_t>(lastRow) + 1 || row >= static_cast<std::uint64_t>(newLastRow) + 1)
        return false;
    xml.replace(digits, p - digits, std::to_string(newLastRow + 1));
    return true;
}
}  // namespace

bool TXLSDocument::ExtendFilter(int sheet, int lastRow, int newLastRow) {
    if (sheet < 0 || static_cast<std::size_t>(sheet) >= FManager.Sheets.size() || newLastRow <= lastRow) return false;
    TXc12DataWorksheet& data = *FManager.Sheets[static_cast<std::size_t>(sheet)];
    if (FBIFF) return FBIFF->ExtendFilter(data.Name, lastRow, newLastRow);
    std::string& after = data.Extras.AfterSheetData;
    std::size_t tag = after.find("<autoFilter ");
    if (tag == std::string::npos) return false;
    std::size_t ref = after.find(" ref=\"", tag);
    std::size_t end = after.find('>', tag);
    if (ref == std::string::npos || ref > end) return false;
    std::size_t close = after.find('"', ref + 6);
    if (!ExtendRangeEnd(after, ref + 6, close, lastRow, newLastRow)) return false;
    // The hidden name that holds the same range for the spreadsheet program.
    std::string& names = FManager.Workbook.AfterSheets;
    std::string local = "localSheetId=\"" + std::to_string(sheet) + "\"";
    for (std::size_t at = names.find("<definedName "); at != std::string::npos; at = names.find("<definedName ", at + 1)) {
        std::size_t open = names.find('>', at);
        std::size_t stop = names.find("</definedName>", at);
        if (open == std::string::npos || stop == std::string::npos) break;
        std::string head = names.substr(at, open - at);
        if (head.find("_xlnm._FilterDatabase") == std::string::npos || head.find(local) == std::string::npos) continue;
        std::size_t bang = names.find('!', open);
        if (bang != std::string::npos && bang < stop) ExtendRangeEnd(names, bang, stop, lastRow, newLastRow);
        break;
    }
    return true;
}

bool TXLSDocument::IsWholeWorkbook(const std::string& fileName) {
    try {
        if (TZipReader::HasZipSignature(fileName)) {
            auto zip = TZipReader::OpenFile(fileName);
            return zip->Find("[Content_Types].xml") != nullptr;
        }
        TCompoundEntry root = ReadCompoundFile(ReadWholeFile(fileName));
        return root.Find("Workbook") || root.Find("Book");
    } catch (const std::exception&) {
        return false;
    }
}

void TXLSDocument::BeginStreamedWrite() {
    if (FBIFF) throw Exception("Only .xlsx files are written while they fill");
    if (!FStreamer) FStreamer = std::make_unique<TXLSXStreamWriter>(Filename, &Manager().SST);
}

void TXLSDocument::StreamRows(TXLSWorksheet& sheet, std::size_t columns) {
    if (FStreamer) FStreamer->Stream(sheet.Data(), columns);
}

void TXLSDocument::EndStreamedSheet() {
    if (FStreamer) FStreamer->EndSheet();
}

void TXLSDocument::Write() {
    // A package without a sheet is refused by spreadsheet programs.
    if (FSheets.empty()) throw Exception("A workbook must hold at least one sheet");
    if (FStreamer) {
        // Sheets written ahead keep the dimension kept while they filled.
        for (auto& s : FSheets)
            if (s->Data().StreamedPart.empty()) s->CalcDimensions();
        std::unique_ptr<TXLSXStreamWriter> streamer = std::move(FStreamer);
        streamer->Finish(FManager);
        return;
    }
    for (auto& s : FSheets) s->CalcDimensions();
    if (FBIFF) {
        FBIFF->Write(Filename, FManager);
        return;
    }
    // The package goes to a file beside the target, which replaces the target only when it
    // is complete and on disk: a kill, a crash or a full disk leaves the old file as it was.
    TAtomicFile out(Filename, 0666);
    TXLSFileStream file(out.Fd(), Filename);
    TXLSWriteXLSX writer;
    writer.Write(FManager, file);
    file.Close();
    out.Commit();
}
