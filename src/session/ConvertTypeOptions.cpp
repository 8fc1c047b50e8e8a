/*
 * Saves, loads, compares and describes the four type texts of a session, and classifies its shape
 * by whether each side's type contains "Set". FromConvertType and Clone derive the two sides by
 * splitting the convert type at its first "To". FromSessionFile instead reads the sides from the
 * detected section and refuses a file where either side is missing. The shape tests,
 * SplitConvertType and ItemTypeOf all rest on plain substring searches.
 */
#include "session/ConvertTypeOptions.h"

#include "session/MyIniFile.h"

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "ConvertType", ConvertType);
    SessionWriteString(fileName, section, "SourceType", SourceType);
    SessionWriteString(fileName, section, "DestType", DestType);
    SessionWriteString(fileName, section, "SourceStoreType", SourceStoreType);
}

// Missing keys read as empty. FromSessionFile relies on this to refuse a file that lacks a side.
void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    ConvertType = ini.ReadString(section, "ConvertType", "");
    SourceType = ini.ReadString(section, "SourceType", "");
    DestType = ini.ReadString(section, "DestType", "");
    SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

// The static_cast relies on other being of this class, as the base declares.
bool TConvertTypeOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TConvertTypeOptions*>(other);
    return ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
           SourceStoreType == o->SourceStoreType;
}

void TConvertTypeOptions::Describe(std::string& text) { text = Describe(); }

std::string TConvertTypeOptions::Describe() {
    return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
           ", SourceStoreType: " + SourceStoreType;
}

// A side is a set when its type contains "Set". For example, "TableSet" with "Excel" is NTo1. A
// single source with a set destination matches none of the three tests.
bool TConvertTypeOptions::Is1To1() const { return !HasSet(SourceType) && !HasSet(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return HasSet(SourceType) && !HasSet(DestType); }
bool TConvertTypeOptions::IsNToN() const { return HasSet(SourceType) && HasSet(DestType); }

namespace {
// "TableSetToExcelSet" splits into "TableSet" and "ExcelSet". Without "To" both outputs are
// cleared, so no stale text survives.
void SplitConvertType(const std::string& convertType, std::string& source, std::string& dest) {
    auto p = convertType.find("To");
    if (p == std::string::npos) {
        source.clear();
        dest.clear();
        return;
    }
    source = convertType.substr(0, p);
    dest = convertType.substr(p + 2);
}
}  // namespace

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromConvertType(const std::string& convertType) {
    auto r = std::make_unique<TConvertTypeOptions>();
    r->ConvertType = convertType;
    SplitConvertType(convertType, r->SourceType, r->DestType);
    return r;
}

// Null means either that no session section was detected or that one side was empty after loading.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromSessionFile(const std::string& fileName) {
    std::string section = DetectSessionSection(fileName);
    if (section.empty()) return nullptr;
    auto r = std::make_unique<TConvertTypeOptions>();
    r->LoadFromFile(fileName, section);
    if (r->SourceType.empty() || r->DestType.empty()) return nullptr;
    return r;
}

// Only a side that is empty after copying is filled from the split. Types that are already set win
// over the convert type.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
    auto r = std::make_unique<TConvertTypeOptions>();
    r->ConvertType = ConvertType;
    r->SourceType = SourceType;
    r->DestType = DestType;
    r->SourceStoreType = SourceStoreType;
    if (r->SourceType.empty() || r->DestType.empty()) {
        std::string s, d;
        SplitConvertType(ConvertType, s, d);
        if (r->SourceType.empty()) r->SourceType = s;
        if (r->DestType.empty()) r->DestType = d;
    }
    return r;
}

bool TConvertTypeOptions::HasSet(const std::string& type) { return type.find("Set") != std::string::npos; }

// The text is cut at the first "Set", so "ExcelSet" gives "Excel". A type without "Set" comes back
// unchanged.
std::string TConvertTypeOptions::ItemTypeOf(const std::string& setType) {
    auto p = setType.find("Set");
    return p == std::string::npos ? setType : setType.substr(0, p);
}

// Any source type other than the two named set types reads as "files".
std::string TConvertTypeOptions::ItemsNoun(const std::string& sourceType) {
    if (sourceType == "TableSet") return "tables";
    if (sourceType == "MongoCollectionSet") return "collections";
    return "files";
}
