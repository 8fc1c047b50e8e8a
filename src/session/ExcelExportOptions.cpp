/*
 * Saves, loads and compares the Excel options of one export target and builds the direct Excel
 * writer for it. The six sheet-look flags go through one key table, so saving and loading the look
 * share a single list of keys. NewDataWriter creates the writer with its path and encoding.
 * ConfigDataWriter applies the sheet settings to the writer held in FDataWriter and does nothing
 * when that writer is of another class.
 */
#include "session/ExcelExportOptions.h"

#include "engine/DirectExcelWriter.h"
#include "platform/Folders.h"

#include "engine/DataWriter.h"
#include "session/MyIniFile.h"

REGISTER_CLASS(TExcelExportOptions);

namespace {
// Pairs a key with a pointer to a bool member of TSheetLook, so one loop can save or load every
// flag.
struct TLookKey {
    const char* Key;
    bool TSheetLook::*Flag;
};
constexpr TLookKey kLookKeys[] = {
    {"DateCells", &TSheetLook::DateCells},       {"NumberFormats", &TSheetLook::NumberFormats},
    {"HeaderStyle", &TSheetLook::HeaderStyle},   {"FreezeHeader", &TSheetLook::FreezeHeader},
    {"AutoFilter", &TSheetLook::AutoFilter},     {"FitColumns", &TSheetLook::FitColumns},
};
}  // namespace

// A set flag is written as "1" and a cleared flag deletes its key, so the file holds only the set
// flags.
void SaveSheetLook(const std::string& fileName, const std::string& section, const TSheetLook& look) {
    for (const auto& k : kLookKeys) {
        if (look.*k.Flag)
            SessionWriteString(fileName, section, k.Key, "1");
        else
            SessionDeleteKey(fileName, section, k.Key);
    }
}

TSheetLook LoadSheetLook(const TMyIniFile& ini, const std::string& section) {
    TSheetLook look;
    for (const auto& k : kLookKeys) {
        std::string v = ini.ReadString(section, k.Key, "0");
        // Both a missing key and an empty written value count as false.
        look.*k.Flag = StrToBool(v.empty() ? "0" : v);
    }
    return look;
}

void TExcelExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "SheetName", SheetName);
    SessionWriteString(fileName, section, "SaveType", SaveType);
    SessionWriteInteger(fileName, section, "RecordLimit", RecordLimit);
    SessionWriteString(fileName, section, "ReplaceExistFile", ReplaceExistFile ? "-1" : "0");
    SaveSheetLook(fileName, section, Look);
}

void TExcelExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    SheetName = ini.ReadString(section, "SheetName", "");
    // A hand-written file that leaves keys out gets what every file saved by the window
    // says: the sheet is replaced, and a sheet holds as many rows as the format allows (0
    // asks the writer for the maximum by the target's extension). Written values, even
    // empty ones, keep their meaning.
    SaveType = ini.ValueExists(section, "SaveType") ? ini.ReadString(section, "SaveType", "") : "Replace";
    RecordLimit = ini.ValueExists(section, "RecordLimit") ? ini.ReadInteger(section, "RecordLimit", DefaultRecordLimit) : 0;
    std::string replace = ini.ReadString(section, "ReplaceExistFile", "0");
    ReplaceExistFile = StrToBool(replace.empty() ? "0" : replace);
    Look = LoadSheetLook(ini, section);
}

bool TExcelExportOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TExcelExportOptions*>(other);
    return SheetName == o->SheetName && SaveType == o->SaveType && RecordLimit == o->RecordLimit &&
           ReplaceExistFile == o->ReplaceExistFile && Look == o->Look;
}

// Path and encoding are set at creation; the sheet settings follow in ConfigDataWriter.
std::unique_ptr<TDataWriter> TExcelExportOptions::NewDataWriter() {
    auto writer = std::make_unique<TDirectExcelWriter>();
    writer->SetPath(TargetPath);
    writer->SetEncoding(Encoding);
    return writer;
}

void TExcelExportOptions::ConfigDataWriter() {
    auto* writer = dynamic_cast<TDirectExcelWriter*>(FDataWriter);
    if (!writer) return;
    writer->SetSheetName(SheetName);
    writer->SetRecordLimit(RecordLimit);
    writer->SetSaveType(SaveType);
    writer->SetSheetLook(Look);
    // The backup runs when either the raw path or the target path exists, and it receives
    // ReplaceExistFile. The table structure is handed over last, as a pointer into this object.
    if (FileExists(writer->RawPath()) || FileExists(writer->TargetPath())) writer->BackupExistingFile(ReplaceExistFile);
    writer->SetDestTableStruct(&FTableStruct);
}
