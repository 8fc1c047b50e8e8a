#pragma once
// The abstract row loop: initialise, start, convert row by row until the end, a stop
// request or the error limit, end, clean up. Counts go to the status.
#include <functional>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "engine/ConvertStatus.h"

// Raised through the steps before the first row when Stop was taken there: the item ends
// with nothing written.
class EConvertStopped : public Exception {
public:
    EConvertStopped() : Exception("Stopped") {}
};

class TIterativeConverter {
public:
    TIterativeConverter();
    virtual ~TIterativeConverter();

    virtual void Init() {}
    virtual void StartConvert() = 0;
    virtual void AfterLastRecord() {}
    virtual void EndConvert() = 0;
    virtual void Cleanup() {}
    virtual bool SkipConvert() { return false; }
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsTotalUnknown() { return FStatus->Total < 0; }
    virtual void CalcTotalRows() = 0;
    virtual int CurrentIndex() = 0;
    // Stop was taken before the first row: what the writer began is dropped, the target
    // stays as it was.
    virtual void DropBegunWork() {}

    bool Execute();
    void Stop() { FStopRequested = true; }
    bool IsStopped() const { return FStopRequested; }
    // The item wrote nothing by choice (an empty source with NotCreateEmptyExportFile).
    bool Skipped() const { return FSkipped; }

    TConvertStatus& Status() { return *FStatus; }
    const std::string& StepName() const { return FStepName; }
    int RowsPassed() const { return FRowsPassed; }
    int ErrorLimit() const { return FErrorLimit; }

    // Lets a window system handle pending messages (the Stop button among them); called
    // at most every 20 ms from the progress report between rows and, through WorkPulse,
    // from the long steps around them (opening the target workbook, saving it). The
    // command line sets none.
    std::function<void()> ProcessMessages;
    // The least time between two calls of ProcessMessages, in milliseconds.
    double MessagePumpInterval = 20;

protected:
    void RowLoop();
    bool StopTest();
    void ReportProgress(int shortBy = 0);
    // The pulse of the steps that are not rows: handles messages; before the first row a
    // Stop taken there ends the item (EConvertStopped), later the step goes on (a save
    // is finished, never cut).
    void Pulse();
    void PumpMessages();

    bool FStopRequested = false;
    bool FSkipped = false;
    int FErrorLimit = 0;
    std::unique_ptr<TConvertStatus> FStatus;
    int FLoggedErrors = 0;
    int FRowsPassed = 0;
    std::string FStepName;
    double FLastMessagePump = 0;
    bool FBeforeRows = false;
};
