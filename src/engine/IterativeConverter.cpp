#include "engine/IterativeConverter.h"

#include "app/Logger.h"

TIterativeConverter::TIterativeConverter() : FStatus(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() = default;

bool TIterativeConverter::Execute() {
    try {
        Init();
        if (!SkipConvert()) {
            StartConvert();
            RowLoop();
            EndConvert();
        }
    } catch (...) {
        Cleanup();
        throw;
    }
    Cleanup();
    return true;
}

void TIterativeConverter::RowLoop() {
    FRowsPassed = 0;
    FStepName = "HasNext";
    while (HasNext() && !StopTest()) {
        FStepName = "ConvertOneRecord";
        ConvertOneRecord();
        FStepName = "DoAfterConvertSome";
        ReportProgress();
        FStepName = "Next";
        Next();
        ++FRowsPassed;
        FStepName = "HasNext";
    }
    AfterLastRecord();
}

bool TIterativeConverter::StopTest() {
    if (FStopRequested) return true;
    if (FErrorLimit > 0 && FStatus->Errors > FErrorLimit) {
        std::string message = "Maxinum error count (" + std::to_string(FErrorLimit) + ") exceeded. ";
        GlobalLog().Info(message);
        FStatus->Notice(message);
        return true;
    }
    if (!IsTotalUnknown() && CurrentIndex() > FStatus->Total) return true;
    return false;
}

void TIterativeConverter::ReportProgress(int shortBy) {
    int processed = CurrentIndex() - FStatus->Errors - shortBy;
    FStatus->Processed = processed < 0 ? 0 : processed;
    FStatus->Progress();
    if (ProcessMessages) {
        double now = TConvertStatus::Now();
        if (now - FLastMessagePump >= 20) {
            FLastMessagePump = now;
            ProcessMessages();
        }
    }
}
