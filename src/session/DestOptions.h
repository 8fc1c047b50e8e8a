#pragma once
// Where an export goes: the base of every destination options object, with the
// destination columns, their date formats, NullIf texts and numeric marks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertModel.h"

class TDataWriter;

class TDestOptions : public TDataConvertModel {
public:
    TDestOptions();
    ~TDestOptions() override;

    bool Equals(TDataConvertModel* other) override;

    virtual void DoCreate() {}
    virtual void FreeDataWriter();
    virtual void PrepareDataWriter() = 0;
    virtual bool NeedRefreshAfterNTo1First() { return false; }
    virtual void RefreshAfterNTo1First(const std::vector<std::string>& columnNames) = 0;
    virtual bool ItemAccepted() { return true; }
    virtual std::string Description() = 0;
    virtual std::string TargetName() = 0;  // the short target name

    // Appends a destination column; empty date formats and NullIf texts are not kept.
    void AddDestColumn(const std::string& name, const std::string& dateFormat, const std::string& nullIf,
                       bool numeric);
    void ClearDestColumns();

    TDataWriter* DataWriter() const { return FDataWriter.get(); }
    void SetDataWriter(std::unique_ptr<TDataWriter> writer);

    std::vector<std::string> DestColumnNames;
    std::map<std::string, std::string> DateFormats;  // column -> date format
    std::map<std::string, std::string> NullIfs;      // column -> text written as empty
    std::vector<std::string> NumericColumns;
    // Set by the many-to-one item map for the conversion loop.
    bool IsNTo1Target = false;
    bool IsFirstItem = false;
    bool IsLastItem = false;

protected:
    std::unique_ptr<TDataWriter> FDataWriter;
};

// The destination column name proposed for a source column ("a.b:c" -> "a_b_c").
std::string DefaultDestColumnName(const std::string& sourceName);
