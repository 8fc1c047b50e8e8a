/*
 * Saves, loads and compares the run's error limit and log file as two keys of one session-file
 * section. Writes go through the SessionWrite helpers, and reads go through a TMyIniFile opened on
 * the same file.
 */
#include "session/ConvertMiscOptions.h"

#include "session/MyIniFile.h"

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteInteger(fileName, section, "ErrorsToAllow", ErrorsToAllow);
    SessionWriteString(fileName, section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    // A missing key loads as 50, the same as a fresh object's default, so a file without it and a
    // new session agree.
    ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", 50);
    LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TConvertMiscOptions*>(other);
    return ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}
