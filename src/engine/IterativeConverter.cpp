#include "engine/IterativeConverter.h"

#include "app/Logger.h"
#include "platform/WorkPulse.h"

TIterativeConverter::TIterativeConverter() : FStatus(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() = default;

bool TIterativeConverter::Execute() {
    // A Stop of the previous item is not this one's; one taken while this item opens is.
    FStopRequested = false;
    TWorkPulseScope pulse(ProcessMessages ? TWorkPulseHook([this] { Pulse(); }) : TWorkPulseHook());
    try {
        FBeforeRows = true;
        Init();
        FSkipped = SkipConvert();
        if (!FSkipped) {
            StartConvert();
            if (FStopRequested) throw EConvertStopped();
            FBeforeRows = false;
            RowLoop();
            // A Stop taken while the rows are saved came after the last of them: the
            // save goes on and the item is whole.
            const bool cutShort = FStopRequested;
            EndConvert();
            FStopRequested = cutShort;
        }
        FBeforeRows = false;
    } catch (const EConvertStopped&) {
        FBeforeRows = false;
        GlobalLog().Info("Stopped before the first row, nothing written");
        DropBegunWork();
        if (FStatus->StartTime > 0) FStatus->End();
        Cleanup();
        return true;
    } catch (...) {
        FBeforeRows = false;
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
    PumpMessages();
}

void TIterativeConverter::PumpMessages() {
    if (!ProcessMessages) return;
    double now = TConvertStatus::Now();
    if (now - FLastMessagePump < MessagePumpInterval) return;
    FLastMessagePump = now;
    ProcessMessages();
}

void TIterativeConverter::Pulse() {
    // Once stopped, the unwinding steps (a reader's clean-up) pulse without more messages.
    if (!(FStopRequested && FBeforeRows)) PumpMessages();
    if (FStopRequested && FBeforeRows) throw EConvertStopped();
}
