#pragma once
// Counters, times and messages of the item being converted, watched by the outputers.
#include <functional>
#include <string>

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus&)>;

class TConvertStatus {
public:
    TConvertStatusEvent OnStart, OnEnd, OnError, OnMessage, OnProgress;

    int Total = 0;      // -1 when the reader could not count
    int Processed = 0;
    int Errors = 0;
    double StartTime = 0;  // milliseconds of the tick counter
    double EndTime = 0;
    std::string Message;
    std::string LastError;
    std::string SourceDescription;
    std::string TargetDescription;

    // Clears the counters and texts of the previous item.
    void Reset();
    void Start();
    void End();
    void Error(const std::string& text);
    void Notice(const std::string& text);
    void Progress();
    bool HasErrors() const { return Errors > 0; }
    double Duration() const { return EndTime - StartTime; }

    static double Now();
};
