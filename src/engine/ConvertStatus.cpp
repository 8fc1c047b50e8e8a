/*
 * Holds one item's counters, times and texts, and calls the outputers' callbacks at start, end,
 * error, notice and progress.
 */
#include "engine/ConvertStatus.h"

#include "platform/System.h"

// Returns milliseconds of the system tick counter, so times only make sense as differences.
double TConvertStatus::Now() { return static_cast<double>(GetTickCount64()); }

void TConvertStatus::Reset() {
    Total = 0;
    Processed = 0;
    Errors = 0;
    StartTime = EndTime = 0;
    Message.clear();
    LastError.clear();
    SourceDescription.clear();
    TargetDescription.clear();
}

// Total and the descriptions survive Start, unlike Reset. EndTime equals StartTime, so Duration is
// 0 until End is called.
void TConvertStatus::Start() {
    Processed = 0;
    Errors = 0;
    Message.clear();
    LastError.clear();
    StartTime = Now();
    EndTime = StartTime;
    if (OnStart) OnStart(*this);
}

void TConvertStatus::End() {
    EndTime = Now();
    if (OnEnd) OnEnd(*this);
}

void TConvertStatus::Error(const std::string& text) {
    LastError = text;
    if (OnError) OnError(*this);
}

void TConvertStatus::Notice(const std::string& text) {
    Message = text;
    if (OnMessage) OnMessage(*this);
}

void TConvertStatus::Progress() {
    if (OnProgress) OnProgress(*this);
}
