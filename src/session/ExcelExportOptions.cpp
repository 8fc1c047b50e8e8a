#include "session/ExcelExportOptions.h"

#include "engine/DirectExcelWriter.h"
#include "platform/Folders.h"

#include "engine/DataWriter.h"
#include "session/MyIniFile.h"

REGISTER_CLASS(TExcelExportOptions);

void TExcelExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "SheetName", SheetName);
    SessionWriteString(fileName, section, "SaveType", SaveType);
    SessionWriteInteger(fileName, section, "RecordLimit", RecordLimit);
    SessionWriteString(fileName, section, "ReplaceExistFile", ReplaceExistFile ? "-1" : "0");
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
}

bool TExcelExportOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TExcelExportOptions*>(other);
    return SheetName == o->SheetName && SaveType == o->SaveType && RecordLimit == o->RecordLimit &&
           ReplaceExistFile == o->ReplaceExistFile;
}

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
    if (FileExists(writer->RawPath()) || FileExists(writer->TargetPath())) writer->BackupExistingFile(ReplaceExistFile);
    writer->SetDestTableStruct(&FTableStruct);
}
