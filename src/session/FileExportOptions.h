#pragma once
// The part of a file destination that knows the file format: it builds and
// configures the row writer for its target.
#include <memory>
#include <string>

#include "session/DataConvertModel.h"
#include "session/TableStruct.h"

class TDataWriter;

class TFileExportOptions : public TDataConvertModel {
public:
    TFileExportOptions();
    ~TFileExportOptions() override;

    std::string TargetPath;
    std::string Encoding;
    // The destination columns of the export.
    TTableStruct& TableStruct() { return FTableStruct; }

    // A new writer for the target (the previous one is given up).
    virtual std::unique_ptr<TDataWriter> NewDataWriter() = 0;
    // Applies the options to the writer built last.
    virtual void ConfigDataWriter() = 0;
    virtual bool NeedRefreshAfterNTo1First() { return false; }
    virtual std::string Description() = 0;

    TDataWriter* DataWriter() const { return FDataWriter; }
    void SetDataWriter(TDataWriter* writer) { FDataWriter = writer; }

protected:
    TTableStruct FTableStruct;
    TDataWriter* FDataWriter = nullptr;  // owned by the destination options
};
