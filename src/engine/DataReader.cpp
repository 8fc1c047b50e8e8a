/*
 * Provides the default reader behaviour, a forwarding wrapper, and two wrappers that narrow the
 * columns or the rows. The row wrapper maps its own 1-based positions onto the inner reader's, so
 * callers see rows 1 to Limit whatever StartIndex is. The wrappers never own their inner reader,
 * while the adapter owns one column wrapper at a time.
 */
#include "engine/DataReader.h"

#include <algorithm>

#include "base/Exception.h"

int TDataReader::CurrentIndex() { return FCurrentIndex; }
std::string TDataReader::PositionText() { return " Row " + std::to_string(CurrentIndex()); }
bool TDataReader::HasHeaderRow() { return FHasHeaderRow; }
std::string TDataReader::DebugDescription() {
    return "DataReader class " + TRttiUtil::GetClassName(this) + "\r\n" + " Desc: " + Description();
}
// Readers without partial opening open everything, and the row count is ignored.
void TDataReader::OpenAll() { Open(); }
void TDataReader::OpenFirst(int) { Open(); }
std::string TDataReader::FilteredValue(int index) { return Value(index); }

// The text is put in the caller's buffer, and the value is marked as text.
void TDataReader::FilteredNative(int index, TNativeValue& value, std::string& buffer) {
    buffer = FilteredValue(index);
    value.Kind = TNativeValue::nvText;
    value.Text = buffer;
}
// A reader counts as having a known row count unless it overrides this.
bool TDataReader::IsRecordCountUnknown() { return false; }

int TFilterDataReader::CurrentIndex() { return FInner->CurrentIndex(); }
std::string TFilterDataReader::PositionText() { return FInner->PositionText(); }
bool TFilterDataReader::HasHeaderRow() { return FInner->HasHeaderRow(); }
std::string TFilterDataReader::DebugDescription() { return FInner->DebugDescription(); }
void TFilterDataReader::Open() { FInner->Open(); }
void TFilterDataReader::Close() { FInner->Close(); }
void TFilterDataReader::GotoIndex(int index) { FInner->GotoIndex(index); }
bool TFilterDataReader::HasNext() { return FInner->HasNext(); }
void TFilterDataReader::Next() { FInner->Next(); }
std::string TFilterDataReader::FieldName(int index) { return FInner->FieldName(index); }
std::string TFilterDataReader::Value(int index) { return FInner->Value(index); }
std::string TFilterDataReader::FilteredValue(int index) { return FInner->FilteredValue(index); }
void TFilterDataReader::FilteredNative(int index, TNativeValue& value, std::string& buffer) {
    FInner->FilteredNative(index, value, buffer);
}
int TFilterDataReader::RecordCount() { return FInner->RecordCount(); }
int TFilterDataReader::FieldCount() { return FInner->FieldCount(); }
std::string TFilterDataReader::Description() { return FInner->Description(); }
std::string TFilterDataReader::BadFileName() { return FInner->BadFileName(); }

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>& columns)
    : TFilterDataReader(inner) {
    // Each position must parse as an integer; otherwise construction fails with a message naming
    // the bad text.
    for (const auto& c : columns) {
        try {
            FColumns.push_back(std::stoi(c));
        } catch (...) {
            throw Exception("'" + c + "' is not a valid integer value");
        }
    }
}

std::string TPartColumnDataReader::FieldName(int index) {
    // at() raises for an output column beyond the list. A -1 position gives an empty name or value
    // without asking the inner reader.
    int c = FColumns.at(static_cast<size_t>(index));
    return c == -1 ? std::string() : FInner->FieldName(c);
}

std::string TPartColumnDataReader::Value(int index) {
    int c = FColumns.at(static_cast<size_t>(index));
    return c == -1 ? std::string() : FInner->Value(c);
}

std::string TPartColumnDataReader::FilteredValue(int index) {
    int c = FColumns.at(static_cast<size_t>(index));
    return c == -1 ? std::string() : FInner->FilteredValue(c);
}

void TPartColumnDataReader::FilteredNative(int index, TNativeValue& value, std::string& buffer) {
    int c = FColumns.at(static_cast<size_t>(index));
    if (c != -1) {
        FInner->FilteredNative(c, value, buffer);
        return;
    }
    // For a -1 position the native value is empty text, and the buffer is left as it was.
    value.Kind = TNativeValue::nvText;
    value.Text = {};
}

int TPartColumnDataReader::FieldCount() { return static_cast<int>(FColumns.size()); }

TDataReader* TPartColumnDataReaderAdapter::GetReader(TDataReader* inner, const std::vector<std::string>& columns) {
    // The previous wrapper is destroyed first, so a pointer from an earlier call must not be used
    // after this one.
    FReader.reset();
    FReader = std::make_unique<TPartColumnDataReader>(inner, columns);
    return FReader.get();
}

TPartRowDataReader::TPartRowDataReader(TDataReader* inner, int startIndex, int limit)
    : TFilterDataReader(inner), FStartIndex(startIndex), FLimit(limit) {}

void TPartRowDataReader::Open() {
    FInner->Open();
    // The rows are counted only when the reader opens, so the range is checked again here.
    int total = FInner->RecordCount();
    // A count of 0 or less passes. With 10 rows and StartIndex 12, it fails as "Skip rows (11) >=
    // Total rows (10)".
    if (total > 0 && total < FStartIndex)
        throw Exception("Error: Skip rows (" + std::to_string(FStartIndex - 1) + ") >= Total rows (" +
                        std::to_string(total) + ")");
}

int TPartRowDataReader::RecordCount() {
    int total = FInner->RecordCount();
    // An uncountable source stays uncountable; the range is then applied while reading.
    if (total < 0) return -1;
    // Counts the rows from StartIndex to the end, capped by Limit: 100 rows with StartIndex 11 and
    // Limit 50 give min(90, 50) = 50, and StartIndex 105 gives -4, returned as 0.
    long long n = std::min<long long>(static_cast<long long>(total) + 1 - FStartIndex, FLimit);
    return n < 0 ? 0 : static_cast<int>(n);
}

// Inner row StartIndex is row 1 here: with StartIndex 11, inner row 11 reads as 1, and
// GotoIndex(1) goes to inner row 11.
int TPartRowDataReader::CurrentIndex() { return FInner->CurrentIndex() - FStartIndex + 1; }

void TPartRowDataReader::GotoIndex(int index) { FInner->GotoIndex(index + FStartIndex - 1); }

bool TPartRowDataReader::IsRecordCountUnknown() { return RecordCount() < 0; }

bool TPartRowDataReader::HasNext() {
    // Rows before the range are passed over here when nobody positioned the reader
    // (a source without a row count), and the limit ends the range in any case.
    if (FInner->CurrentIndex() < FStartIndex && FInner->HasNext()) FInner->GotoIndex(FStartIndex);
    // The range ends once this wrapper's position passes Limit or the inner reader runs out of
    // rows.
    return CurrentIndex() <= FLimit && FInner->HasNext();
}
