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
    if (!FStreamer) FStreamer = std::make_unique<TXLSXStreamWriter>(Filename);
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
