#pragma once
// The row loop of this program: copies one convert item from its row reader to its row
// writer, counting rows and errors and copying rejected rows to the bad-row file.
#include <string>
#include <vector>

#include "db/NativeValue.h"
#include "engine/IterativeConverter.h"

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

class TGridDataConverter : public TIterativeConverter {
public:
    void Init() override;
    void StartConvert() override;
    void AfterLastRecord() override;
    void EndConvert() override;
    void Cleanup() override;
    bool SkipConvert() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    bool IsTotalUnknown() override;
    void CalcTotalRows() override;
    int CurrentIndex() override;
    void DropBegunWork() override;

    // Saves a target the items share when the last item did not (it failed, was skipped
    // or the run stopped); false when there was nothing begun to save.
    bool FinishSharedTarget();

    void SetConvertItem(TConvertItem* item) { FConvertItem = item; }
    TConvertItem* ConvertItem() const { return FConvertItem; }

    // Without a convert item the loop runs over parts given here (tools and tests).
    struct TParts {
        TDataReader* Reader = nullptr;
        TDataWriter* Writer = nullptr;
        TBadFileCreator* BadFile = nullptr;
        int ErrorsToAllow = 0;
        bool IsNTo1Target = false, IsFirstItem = true, IsLastItem = true;
    };
    void SetParts(const TParts& parts) { FParts = parts; }

protected:
    void HandleReadError(const std::exception& e);
    void WriteRecord();  // the row's values are set: the writer writes it
    // The source can not go on (connection lost, cursor ended): the item stops as failed,
    // before the writer saves anything.
    [[noreturn]] void FatalReadError(const std::exception& e);
    void HandleSetValueError(const std::exception& e, int column, const std::string& value);
    void HandleWriteError(const std::exception& e);
    void RecordRowError(const std::string& text, const std::string& message);
    void RecordItemError(const std::string& message);
    bool TargetNotShared() const { return !FParts.IsNTo1Target; }
    TDataWriter* SharedWriter() const;

    TConvertItem* FConvertItem = nullptr;
    TParts FParts;
    TDataReader* FReader = nullptr;
    TDataWriter* FWriter = nullptr;

public:
    // The writer of the item being converted (none before Init).
    TDataWriter* Writer() const { return FWriter; }

private:
    TBadFileCreator* FBadFile = nullptr;
    int FColumnCount = 0;
    TNativeValue FValue;      // the value being moved, and the text it may point into
    std::string FValueBuffer;
    std::vector<TNativeValue> FRowValues;  // a row's values, where the reader hands them at once
    // The last Next failed on its row: there is no current row to convert.
    bool FRowMissing = false;
};
