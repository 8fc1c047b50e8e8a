/*
 * Holds the Excel placement settings of a many-target session and saves, loads and compares them.
 * Before each item runs, ApplyToItem writes these settings into the item's file destination and
 * Excel export options. BeginItems clears the sheet names taken so far, so sheet names are unique
 * within one run only. Loading falls back to the older keys DataFolder, DataFile and UseUnicode
 * when the newer keys are empty or absent.
 */
#include "session/DestSetContainOptions.h"

#include "engine/ExcelWriter.h"
#include "platform/Folders.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/MyIniFile.h"

REGISTER_CLASS(TExcelDestSetContainOptions);

TExcelDestSetContainOptions::TExcelDestSetContainOptions() : DestFolder(DefaultDestFolder()) {}

std::string TExcelDestSetContainOptions::DefaultDestFolder() {
    return IncludeTrailingPathDelimiter(GetDocumentsFolder()) + "export_tables";
}

// Any other file type text gives an empty extension. ApplyToItem would then build a file name
// ending in a bare dot.
std::string TExcelDestSetContainOptions::FileTypeExt(const std::string& fileType) {
    if (fileType == "Xls (Excel)") return "xls";
    if (fileType == "Xlsx (Excel 2007)") return "xlsx";
    return "";
}

void TExcelDestSetContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "DestFolder", DestFolder);
    SessionWriteString(fileName, section, "DestFile", DestFile);
    SessionWriteString(fileName, section, "Encoding", Encoding);
    SessionWriteString(fileName, section, "FileType", FileType);
    SessionWriteString(fileName, section, "StoreType", StoreType);
    SessionWriteInteger(fileName, section, "RecordLimit", RecordLimit);
    SaveSheetLook(fileName, section, Look);
}

// The folder falls back to DataFolder. It gets the documents default only when neither key is
// written at all, so a written empty value stays empty.
void TExcelDestSetContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    DestFolder = ini.ReadString(section, "DestFolder", "");
    if (DestFolder.empty()) DestFolder = ini.ReadString(section, "DataFolder", "");
    if (DestFolder.empty() && !ini.ValueExists(section, "DestFolder") && !ini.ValueExists(section, "DataFolder"))
        DestFolder = DefaultDestFolder();
    DestFile = ini.ReadString(section, "DestFile", "");
    if (DestFile.empty()) DestFile = ini.ReadString(section, "DataFile", "");
    Encoding = ini.ReadString(section, "Encoding", "");
    // UseUnicode is consulted only when Encoding is empty and the UseUnicode key exists. Otherwise
    // Encoding stays empty.
    if (Encoding.empty() && ini.ValueExists(section, "UseUnicode"))
        Encoding = StrToBool(ini.ReadString(section, "UseUnicode", "0")) ? "Unicode" : "ANSI";
    FileType = ini.ReadString(section, "FileType", "");
    StoreType = ini.ReadString(section, "StoreType", "1 Table 1 File");
    // A hand-written file without the key gets what the window sets: the format's maximum
    // (0 asks the writer for it by the target's extension).
    RecordLimit = ini.ValueExists(section, "RecordLimit") ? ini.ReadInteger(section, "RecordLimit", 65536) : 0;
    Look = LoadSheetLook(ini, section);
}

// FUsedSheetNames is run state and takes no part in the comparison.
bool TExcelDestSetContainOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TExcelDestSetContainOptions*>(other);
    return DestFolder == o->DestFolder && DestFile == o->DestFile && Encoding == o->Encoding &&
           FileType == o->FileType && StoreType == o->StoreType && RecordLimit == o->RecordLimit &&
           Look == o->Look;
}

// When the item's export options are not Excel options, only the destination file and the encoding
// are set.
void TExcelDestSetContainOptions::ApplyToItem(TFileDestOptions* item, const std::string& sourceName,
                                              const std::string& destName) {
    auto* excel = dynamic_cast<TExcelExportOptions*>(item->ExportOptions());
    if (excel) excel->SheetName = destName;
    if (excel && StoreType != "1 Table 1 File") {
        // Names alike in their first 28 characters would land in one sheet, the later
        // table replacing the earlier: each table gets a sheet of its own.
        excel->SheetName = UniqueSheetName(destName, FUsedSheetNames);
        FUsedSheetNames.push_back(excel->SheetName);
    }
    // With DestFolder "/out", source "dbo/orders" and FileType "Xlsx (Excel 2007)", the file
    // becomes "/out/dbo_orders.xlsx". Each item owns its file, so ReplaceExistFile is set.
    if (StoreType == "1 Table 1 File") {
        // The table name becomes a file name in the folder: no separators in it.
        std::string name = sourceName;
        for (auto& c : name)
            if (c == '\\' || c == '/') c = '_';
        std::string folder = DestFolder;
        // Only a forward slash counts as a trailing separator. A folder ending in a backslash also
        // gets "/" appended.
        if (!folder.empty() && folder.back() != '/') folder += "/";
        item->DestFile() = folder + name + "." + FileTypeExt(FileType);
        if (excel) excel->ReplaceExistFile = true;
    } else {
        // All items share the one DestFile, so ReplaceExistFile is false here and true only in the
        // per-file mode.
        item->DestFile() = DestFile;
        if (excel) excel->ReplaceExistFile = false;
    }
    // Every item gets SaveType "Replace" plus the container's record limit and look, overriding
    // whatever the item had loaded.
    if (excel) {
        excel->SaveType = "Replace";
        excel->RecordLimit = RecordLimit;
        excel->Look = Look;
    }
    item->Encoding() = Encoding;
}

// The description shows the folder in per-file mode and the shared file in one-file mode.
std::string TExcelDestSetContainOptions::Description() {
    return StoreType == "1 Table 1 File" ? DestFolder : DestFile;
}
