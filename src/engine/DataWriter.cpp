/*
 * Implements the parts all row writers share: a debug label, the fallback that turns a native
 * value into text for SetValue, and the file writer's column and path setup. A file writer's
 * output names come from the destination structure when one is given, otherwise from the first
 * source field list it receives. Its target path is the raw path with the date placeholders filled
 * in once, when SetPath is called.
 */
#include "engine/DataWriter.h"

#include "db/ValueText.h"
#include "session/TableStruct.h"

#include <cctype>
#include <cstdio>
#include <ctime>

std::string TDataWriter::DebugDescription() {
    // The class name comes from run-time type info, so a subclass shows its own name ahead of its
    // Description.
    return "DataWriter class " + TRttiUtil::GetClassName(this) + "\r\n" + " Desc: " + Description();
}

std::string NativeValueText(const TNativeValue& value) {
    char number[kNumberTextSize];
    switch (value.Kind) {
        // The formatter writes into the stack buffer and returns the number of characters written,
        // which sets the string's length.
        case TNativeValue::nvInteger: return std::string(number, FormatInt64(value.Integer, number));
        case TNativeValue::nvFloat: return std::string(number, FormatDouble(value.Float, number));
        case TNativeValue::nvText: return std::string(value.Text);
        // Any other kind, NULL among them, gives empty text.
        default: return std::string();
    }
}

void TDataWriter::SetNative(int column, const TNativeValue& value) { SetValue(column, NativeValueText(value)); }

void TFileWriter::SetDestTableStruct(TTableStruct* destStruct) {
    FDestTableStruct = destStruct;
    // A null structure keeps the names already set.
    if (destStruct) FFieldNames = destStruct->FieldNames;
}

void TFileWriter::InitBySourceTableStruct(TTableStruct* sourceStruct) {
    if (!sourceStruct) return;
    // The reader delivers the selected columns, in their order.
    const auto& names = sourceStruct->SelectedNames.empty() ? sourceStruct->FieldNames : sourceStruct->SelectedNames;
    SetSourceFields(names, sourceStruct->FieldTypes);
}

void TFileWriter::SetPath(const std::string& rawPath) {
    FRawPath = rawPath;
    FTargetPath = FillDatePlaceholders(rawPath);
}

void TFileWriter::SetSourceFields(const std::vector<std::string>& names, const TFieldTypeMap& types) {
    // Source names become the output names only when none are set yet, so a destination structure
    // given first keeps its own names.
    if (FFieldNames.empty()) FFieldNames = names;
    FSourceColumnNames = names;
    FSourceFieldTypes = types;
}

std::string FillDatePlaceholders(const std::string& name) {
    // A name without '#' is returned as it is, without reading the clock.
    if (name.find('#') == std::string::npos) return name;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    struct TPart {
        const char* key;
        int value;
        int width;
    };
    const TPart parts[] = {{"#yyyy#", t.tm_year + 1900, 4}, {"#mm#", t.tm_mon + 1, 2}, {"#dd#", t.tm_mday, 2},
                           {"#hh#", t.tm_hour, 2},          {"#mi#", t.tm_min, 2},      {"#ss#", t.tm_sec, 2}};
    std::string result = name;
    for (const auto& p : parts) {
        std::string key = p.key;
        char buf[16];
        // Zero-padded to the part's width, so month 3 becomes "03" and minute 7 becomes "07".
        std::snprintf(buf, sizeof buf, "%0*d", p.width, p.value);
        for (size_t pos = 0; pos + key.size() <= result.size();) {
            bool match = true;
            for (size_t k = 0; k < key.size(); ++k) {
                // The keys are lower case, so lowering each character of the name lets "#YYYY#"
                // and "#yyyy#" both match.
                if (std::tolower(static_cast<unsigned char>(result[pos + k])) != key[k]) {
                    match = false;
                    break;
                }
            }
            if (match) {
                result.replace(pos, key.size(), buf);
                // The scan resumes after the inserted digits, so they are never tested against a
                // key.
                pos += std::char_traits<char>::length(buf);
            } else {
                ++pos;
            }
        }
    }
    return result;
}
