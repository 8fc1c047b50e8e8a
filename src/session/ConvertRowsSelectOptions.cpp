/*
 * Saves, loads and compares the row selection of a session as three keys of one section. IsPart is
 * the only test of the load type, so the stored text decides between a range and all rows.
 */
#include "session/ConvertRowsSelectOptions.h"

#include <algorithm>

#include "session/MyIniFile.h"

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "LoadRowsType", LoadRowsType);
    SessionWriteInteger(fileName, section, "LoadRows", LoadRows);
    SessionWriteInteger(fileName, section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
    // A negative count means none (a range cannot start before the first row).
    LoadRows = std::max(0, ini.ReadInteger(section, "LoadRows", 0));
    // Both counts are clamped the same way, so a stored -5 loads as 0.
    SkipRows = std::max(0, ini.ReadInteger(section, "SkipRows", 0));
}

bool TConvertRowsSelectOptions::Equals(TDataConvertModel* other) {
    // The static_cast relies on the caller passing an object of this class;
    // TConvertSession::Equals compares class names before calling this.
    auto* o = static_cast<TConvertRowsSelectOptions*>(other);
    return LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

// Lowercasing makes "Part", "part" and "PART" all select a range, while "All" and the empty type
// of a new session return false.
bool TConvertRowsSelectOptions::IsPart() const { return sm::LowerCase(LoadRowsType) == "part"; }
