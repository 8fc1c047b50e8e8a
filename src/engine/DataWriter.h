#pragma once
// The row writer contract between the conversion loop and every kind of target, and
// what file targets share.
#include <map>
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "db/FieldTypes.h"
#include "db/NativeValue.h"

class TTableStruct;

// Source column name -> field kind of the access layer.
using TFieldTypeMap = std::map<std::string, TFieldType>;

class TDataWriter : public TObject {
public:
    virtual const std::vector<std::string>& FieldNames() const = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    // The run stopped before the first row: what BeforeWork began is dropped unsaved.
    virtual void DropWork() {}
    virtual void BeginRecord() {}
    virtual void SetValue(int column, const std::string& text) {}
    // A value in the source's own kind; writers that store numbers as numbers take it
    // as it is, the others get its text through SetValue.
    virtual void SetNative(int column, const TNativeValue& value);
    virtual void Write() {}
    virtual bool IsBatchMode() { return false; }
    virtual std::string GetBatchErrorData() { return ""; }
    virtual std::string GetBatchErrorMessage() { return ""; }
    virtual int GetBatchErrorCount() { return 0; }
    virtual void FlushBatch() {}
    virtual std::string Description() { return ""; }
    // After the work: the file written (absolute) and its sheets that took rows, in order.
    virtual std::string WrittenFile() { return ""; }
    virtual std::vector<std::string> WrittenSheets() { return {}; }
    // Warnings gathered while working (a file open in another program); taking them clears them.
    virtual std::vector<std::string> TakeWarnings() { return {}; }
    virtual bool CanInitBySourceTableStruct() { return true; }
    virtual void InitBySourceTableStruct(TTableStruct* sourceStruct) {}
    virtual bool NeedSourceSample() { return false; }
    virtual void ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) {}

    std::string DebugDescription();
    int WriteColumnCount() const { return static_cast<int>(FieldNames().size()); }

    // Between BeforeWork and AfterWork. A target several items share is begun by the
    // first item that writes to it and finished once, after the last item.
    bool WorkBegun() const { return FWorkBegun; }
    void SetWorkBegun(bool value) { FWorkBegun = value; }

private:
    bool FWorkBegun = false;
};

class TFileWriter : public TDataWriter {
public:
    const std::vector<std::string>& FieldNames() const override { return FFieldNames; }
    // Takes the structure's destination column names as FieldNames.
    virtual void SetDestTableStruct(TTableStruct* destStruct);
    void InitBySourceTableStruct(TTableStruct* sourceStruct) override;

    // Raw path as configured; the target path has the date placeholders filled in.
    void SetPath(const std::string& rawPath);
    const std::string& RawPath() const { return FRawPath; }
    const std::string& TargetPath() const { return FTargetPath; }
    void SetEncoding(const std::string& encoding) { FEncoding = encoding; }
    const std::string& Encoding() const { return FEncoding; }
    void SetFieldNames(const std::vector<std::string>& names) { FFieldNames = names; }
    // The source's columns: names by column index and their field kinds.
    void SetSourceFields(const std::vector<std::string>& names, const TFieldTypeMap& types);
    const std::vector<std::string>& SourceColumnNames() const { return FSourceColumnNames; }
    const TFieldTypeMap& SourceFieldTypes() const { return FSourceFieldTypes; }

protected:
    std::string FRawPath;
    std::string FTargetPath;
    std::string FEncoding;
    std::vector<std::string> FFieldNames;
    std::vector<std::string> FSourceColumnNames;
    TFieldTypeMap FSourceFieldTypes;
    TTableStruct* FDestTableStruct = nullptr;
};

// The text of a value as the access layer renders it (a NULL is empty text).
std::string NativeValueText(const TNativeValue& value);

// Fills "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any letter case) with the
// current local date and time; one clock reading serves the whole name.
std::string FillDatePlaceholders(const std::string& name);
