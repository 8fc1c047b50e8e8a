#pragma once
// Runs every convert item of a session through the row loop, one after the other,
// decides each item's result word and reports everything to the outputer.
#include <memory>
#include <string>
#include <vector>

#include "engine/SessionExecutor.h"

class TGridDataConverter;
class TConvertOutputer;
class TBatchOutputer;

class TConvertSessionExecutor : public TSessionExecutor {
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    void SetSession(TConvertSession* session) override;
    bool Execute() override;
    void Stop() override;
    virtual void Convert();

    void SetBatchOutputer(TBatchOutputer* outputer) { FBatchOutputer = outputer; }
    TGridDataConverter& Converter() { return *FConverter; }

    int ItemCount() const { return FItemCount; }
    int TotalRows() const { return FTotal; }
    // Items of the last run whose result was not "Success" (failed or partly).
    const std::vector<std::string>& FailedItems() const { return FFailed; }
    int ItemsStarted() const { return FItemsStarted; }
    bool StopRequested() const { return FStopRequested; }

private:
    void Output(const std::string& text);
    void Report(const std::string& text);
    void ReportFailure(const std::exception& e, const std::string& place);
    void ReportItemResult(const std::string& word);
    void ReportWriterNotes(bool succeeded);
    TConvertOutputer* ConvertOutputer() const;

    bool FStopRequested = false;
    int FItemCount = 0;
    int FTotal = 0;
    int FItemsStarted = 0;
    std::vector<std::string> FFailed;
    std::unique_ptr<TGridDataConverter> FConverter;
    TBatchOutputer* FBatchOutputer = nullptr;
};

// Whether a failure is the target file being held by another program.
bool IsFileHeldByOtherProgram(const std::exception& e);
