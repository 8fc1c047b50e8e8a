/*
 * Keeps a destination's column list, with per-column date formats, NullIf texts and numeric marks.
 * It also owns the data writer set for a run.
 */
#include "session/DestOptions.h"

#include "engine/DataWriter.h"

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

// Names, date formats and NullIfs are compared. NumericColumns and the writer take no part, so
// objects differing only in numeric marks are equal.
bool TDestOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TDestOptions*>(other);
    return DestColumnNames == o->DestColumnNames && DateFormats == o->DateFormats && NullIfs == o->NullIfs;
}

void TDestOptions::FreeDataWriter() { FDataWriter.reset(); }

void TDestOptions::SetDataWriter(std::unique_ptr<TDataWriter> writer) { FDataWriter = std::move(writer); }

// A repeated name is appended to the lists again, while its map entries take the later call's
// values.
void TDestOptions::AddDestColumn(const std::string& name, const std::string& dateFormat, const std::string& nullIf,
                                 bool numeric) {
    DestColumnNames.push_back(name);
    if (!dateFormat.empty()) DateFormats[name] = dateFormat;
    if (!nullIf.empty()) NullIfs[name] = nullIf;
    if (numeric) NumericColumns.push_back(name);
}

void TDestOptions::ClearDestColumns() {
    DestColumnNames.clear();
    DateFormats.clear();
    NullIfs.clear();
    NumericColumns.clear();
}

// Only dots and colons are replaced; every other character passes through.
std::string DefaultDestColumnName(const std::string& sourceName) {
    std::string r = sourceName;
    for (auto& c : r)
        if (c == '.' || c == ':') c = '_';
    return r;
}
