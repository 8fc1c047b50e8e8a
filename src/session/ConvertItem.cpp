/*
 * Prepares one source-to-target conversion. Prepare must run first: it gets the reader from
 * SourceOptions and picks the writer from DestOptions, reusing a shared N-to-1 writer once that
 * writer has begun work. It may wrap the reader in a row-range reader and lets the writer take the
 * source's table structure and sample rows. DoAfterDataReaderOpen runs once the reader is open: it
 * attaches the reader to the bad-file creator and raises when the writer takes fewer columns than
 * the reader gives.
 */
#include "session/ConvertItem.h"

#include <algorithm>
#include <cstdio>

#include "base/Exception.h"
#include "app/Logger.h"
#include "engine/BadFileCreator.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"

TConvertItem::TConvertItem() : FBadFileCreator(std::make_unique<TBadFileCreator>()) {}
TConvertItem::~TConvertItem() = default;

// Without misc options, no errors are allowed.
int TConvertItem::MaxErrors() const { return MiscOptions ? MiscOptions->ErrorsToAllow : 0; }

void TConvertItem::Prepare() {
    GlobalLog().Debug("SourceOptions.PrepareConvert");
    CmdLineLog().Debug("SourceOptions.PrepareConvert");
    SourceOptions->PrepareConvert();

    GlobalLog().Debug("SourceOptions.DataReader");
    // The old wrapper is dropped before a new reader is taken, since FDataReader may have pointed
    // into it.
    FPartRowReader.reset();
    FDataReader = SourceOptions->DataReader();

    // A shared target gets a fresh writer until an item has begun writing to it: a first
    // table that failed or was skipped leaves nothing half-made for the next one.
    TDataWriter* shared = DestOptions->IsNTo1Target ? DestOptions->DataWriter() : nullptr;
    // Only a shared writer that has begun work is kept. In every other case the writer is prepared
    // anew.
    if (!DestOptions->IsNTo1Target || !shared || !shared->WorkBegun()) {
        GlobalLog().Debug("DestOptions.PrepareConvert");
        GlobalLog().Debug("DestOptions.DataWriter");
        DestOptions->PrepareDataWriter();
        FDataWriter = DestOptions->DataWriter();
    } else if (DestOptions->NeedRefreshAfterNTo1First()) {
        GlobalLog().Debug("SourceOptions.SelectAllColumns");
        SourceOptions->SelectAllColumns();
        GlobalLog().Debug("DestOptions.RefreshAfterNTo1First");
        DestOptions->RefreshAfterNTo1First(SourceOptions->SelectedColumnNames);
        GlobalLog().Debug("DestOptions.DataWriter");
        FDataWriter = DestOptions->DataWriter();
    } else {
        FDataWriter = shared;
    }

    GlobalLog().Debug("ConfigDataReaderWithConvertRowsSelectOptions");
    ConfigDataReaderWithConvertRowsSelectOptions();

    if (FDataWriter && FDataWriter->CanInitBySourceTableStruct()) {
        GlobalLog().Debug("FDataWriter.InitBySourceTableStruct");
        FDataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
    }
    // A source sample is read only for multi-item runs or a "Table" target, and only when the
    // writer asks for it.
    if (FDataWriter && (IsMultiItem || (ConvertTypeOptions && ConvertTypeOptions->DestType == "Table")) &&
        FDataWriter->NeedSourceSample()) {
        GlobalLog().Debug("FDataWriter.ReadSourceSample");
        FDataWriter->ReadSourceSample(SourceOptions->SampleRows);
    }

    std::string text;
    SourceOptions->Describe(text);
    GlobalLog().Debug(text);
    DestOptions->Describe(text);
    GlobalLog().Debug(text);
    GlobalLog().Debug(FDataReader->DebugDescription());
    if (FDataWriter) GlobalLog().Debug(FDataWriter->Description());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
    // Nothing changes unless the row options select a part.
    if (!RowsSelectOptions || !RowsSelectOptions->IsPart()) return;
    int total = FDataReader->RecordCount();
    int skip = std::max(0, RowsSelectOptions->SkipRows);
    // With 10 rows, skip 10 raises (10 < 11) and skip 9 passes. A total of 0 or less skips the
    // check.
    if (total > 0 && total < skip + 1)
        throw Exception("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" + std::to_string(total) +
                        ")");
    // The wrapper starts at row skip+1, so skip 3 gives 4, and a negative load count becomes 0.
    // FPartRowReader owns the wrapper while FDataReader points at it.
    FPartRowReader = std::make_unique<TPartRowDataReader>(FDataReader, skip + 1, std::max(0, RowsSelectOptions->LoadRows));
    FDataReader = FPartRowReader.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
    FBadFileCreator->AttachReader(FDataReader);
    int r = FDataReader->FieldCount();
    // Without a writer w is 0, so any reader with fields raises.
    int w = FDataWriter ? FDataWriter->WriteColumnCount() : 0;
    if (w < r) {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                      "SourceOptions.OriginColumnCount: %d. ",
                      r, w, static_cast<int>(SourceOptions->Columns.size()),
                      static_cast<int>(SourceOptions->FieldNames.size()));
        throw Exception(buf);
    }
}
