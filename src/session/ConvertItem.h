#pragma once
// The item being converted: what the conversion loop needs of one item of a session,
// prepared by the session's option objects.
#include <memory>

class TConvertTypeOptions;
class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TDataReader;
class TDataWriter;
class TPartRowDataReader;
class TBadFileCreator;

class TConvertItem {
public:
    TConvertItem();
    ~TConvertItem();

    // Borrowed from the session; set by its ConfigOne.
    TConvertTypeOptions* ConvertTypeOptions = nullptr;
    TSourceOptions* SourceOptions = nullptr;
    TDestOptions* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
    bool IsMultiItem = false;

    // Prepares the source, its reader, the destination's writer and the row range.
    void Prepare();
    // The reader was opened: attach it to the bad-row file and check the column counts.
    void DoAfterDataReaderOpen();
    int MaxErrors() const;

    TDataReader* DataReader() const { return FDataReader; }
    TDataWriter* DataWriter() const { return FDataWriter; }
    TBadFileCreator* BadFileCreator() const { return FBadFileCreator.get(); }

private:
    void ConfigDataReaderWithConvertRowsSelectOptions();
    TDataReader* FDataReader = nullptr;
    TDataWriter* FDataWriter = nullptr;
    std::unique_ptr<TPartRowDataReader> FPartRowReader;  // the row range over the source's reader
    std::unique_ptr<TBadFileCreator> FBadFileCreator;
};
