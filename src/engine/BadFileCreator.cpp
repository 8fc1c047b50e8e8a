/*
 * Copies a data reader's current row into a separate comma-separated file and deletes that file
 * again when no row was written to it. AttachReader takes the file name, header flag and column
 * names from the reader. The file opens on the first WriteRow, and Finish closes it, deleting it
 * if it holds no row. TBadFileTextWriter does the writing: it backs up any existing file, writes a
 * header when asked, then one quoted line per row. Errors inside the creator's open, write and
 * close are logged rather than thrown.
 */
#include "engine/BadFileCreator.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Exception.h"
#include "app/Logger.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "platform/Folders.h"

TBadFileTextWriter::~TBadFileTextWriter() {
    // Errors from closing are swallowed because a destructor must not throw.
    try {
        Close();
    } catch (...) {
    }
}

std::string TBadFileTextWriter::QuoteValue(const std::string& value, char quote) {
    std::string r;
    r.reserve(value.size() + 2);
    r += quote;
    for (char c : value) {
        // Quotes are doubled, CR becomes a space and LF is dropped, so each value stays on one
        // line: a"b followed by CRLF gives "a""b ".
        if (c == quote)
            r += quote, r += quote;
        else if (c == '\r')
            r += ' ';
        else if (c == '\n')
            continue;
        else
            r += c;
    }
    r += quote;
    return r;
}

void TBadFileTextWriter::Put(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), FFile) != text.size())
        throw EInOutError("Cannot write \"" + FileName + "\": " + std::strerror(errno), errno);
}

void TBadFileTextWriter::Open() {
    namespace fs = std::filesystem;
    Close();
    std::string folder = ExtractFilePath(FileName);
    if (!folder.empty()) ForceDirectories(folder);
    // An existing file is moved to name.bak, replacing any older backup; failures here are ignored
    // and the open below decides.
    if (FileExists(FileName)) {
        std::string backup = FileName + ".bak";
        std::error_code ec;
        fs::remove(backup, ec);
        fs::rename(FileName, backup, ec);
    }
    FFile = OpenFileOwnerOnly(FileName, false);
    if (!FFile) throw EInOutError("Cannot create \"" + FileName + "\": " + std::strerror(errno), errno);
    Put("\xEF\xBB\xBF");
    if (WriteHeader) WriteLine(FieldNames);
}

void TBadFileTextWriter::WriteLine(const std::vector<std::string>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += Separator;
        line += QuoteValue(values[i], Quote);
    }
    line += "\r\n";
    Put(line);
}

void TBadFileTextWriter::Close() {
    if (!FFile) return;
    std::FILE* f = FFile;
    FFile = nullptr;
    // FFile is cleared before fclose, so a failed close is not tried again by the destructor.
    if (std::fclose(f) != 0) throw EInOutError("Cannot close \"" + FileName + "\": " + std::strerror(errno), errno);
}

bool CanCreateFile(const std::string& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return false;
    if (FileExists(path)) return ::access(path.c_str(), W_OK) == 0;
    // The nearest existing folder must let us create what is missing below it.
    std::string folder = ExtractFilePath(path);
    if (folder.empty()) folder = "./";
    // Climbs one folder per pass, so /a/b/c/ tries /a/b/ and then /a/. A file standing where a
    // folder is needed fails at once.
    while (folder.size() > 1 && !DirectoryExists(folder)) {
        std::string trimmed = folder.substr(0, folder.size() - 1);
        if (FileExists(trimmed)) return false;  // a file stands where a folder must go
        folder = ExtractFilePath(trimmed);
        if (folder.empty()) folder = "./";
    }
    return DirectoryExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

TBadFileCreator::TBadFileCreator() : FWriter(std::make_unique<TBadFileTextWriter>()) {}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::AttachReader(TDataReader* reader) {
    FReader = reader;
    FFileName = reader->BadFileName();
    FWriter->Separator = ",";
    FWriter->Quote = '"';
    FWriter->WriteHeader = reader->HasHeaderRow();
    FColumnCount = reader->FieldCount();
    FWriter->FieldNames.clear();
    for (int i = 0; i < FColumnCount; ++i) FWriter->FieldNames.push_back(reader->FieldName(i));
}

void TBadFileCreator::StartCreate() { FHasBadRows = false; }

void TBadFileCreator::OpenFile() {
    FHasBadRows = false;
    try {
        // When the planned file cannot be created, the file moves to a folder under the user's
        // documents and keeps its name.
        if (!CanCreateFile(FillDatePlaceholders(FFileName))) {
            std::string folder = IncludeTrailingPathDelimiter(GetDocumentsFolder()) + kProductFolder + "/";
            ForceDirectories(folder);
            FFileName = folder + ExtractFileName(FFileName);
        }
        // FFileName keeps its date placeholders, and each use fills them in again.
        FWriter->FileName = FillDatePlaceholders(FFileName);
        FWriter->Open();
        FIsOpen = true;
    } catch (const std::exception& e) {
        GlobalLog().Debug(std::string("Create bad file error: ") + e.what());
    }
}

void TBadFileCreator::WriteRow() {
    // A failed open leaves FIsOpen false, so each later WriteRow tries again and logs the failure.
    if (!FIsOpen) OpenFile();
    try {
        if (!FIsOpen) throw Exception("file is not open");
        std::vector<std::string> values;
        values.reserve(static_cast<size_t>(FColumnCount));
        for (int i = 0; i < FColumnCount; ++i) values.push_back(FReader->Value(i));
        FWriter->WriteLine(values);
        // Set only after a line is written, so Finish keeps the file only when it holds a row.
        FHasBadRows = true;
    } catch (const std::exception& e) {
        GlobalLog().Debug(std::string("Write bad file error: ") + e.what());
    }
}

void TBadFileCreator::Close() {
    if (!FIsOpen) return;
    try {
        // The creator is marked closed first, so a close that fails is not attempted twice.
        FIsOpen = false;
        FWriter->Close();
    } catch (const std::exception& e) {
        GlobalLog().Debug(std::string("Close bad file error: ") + e.what());
    }
}

// Dropping the writer closes any file it held before the text is written. Afterwards the file
// counts as holding rows, so Finish keeps it.
void TBadFileCreator::ReplaceWithText(const std::string& text) {
    std::string name = FillDatePlaceholders(FFileName);
    FIsOpen = false;
    FWriter.reset();
    std::FILE* f = OpenFileOwnerOnly(name, true);
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fwrite("\r\n", 1, 2, f);
        std::fclose(f);
    }
    FHasBadRows = true;
    FWriter = std::make_unique<TBadFileTextWriter>();
}

void TBadFileCreator::Finish() {
    Close();
    // With no row written, the file is deleted, even if it holds a header; errors from the delete
    // are ignored.
    if (!FHasBadRows) {
        std::error_code ec;
        std::filesystem::remove(FillDatePlaceholders(FFileName), ec);
    }
}
