#pragma once
// The progress display as plain logic: step rule, bar position and maximum, percent and
// message texts. A window form draws what it computes.
#include <string>

// Rows between two redraws for a total: 1 below 100 (and for an unknown total), 10
// below 1000, 100 up to 9999, a hundredth of the total above, at most the limit.
int ProgressStep(int total, int stepLimit);

class TProgressMonitor {
public:
    virtual ~TProgressMonitor() = default;
    virtual void SetTotal(int n);
    virtual void Progress(int n);
    virtual void SetPosition(int n);
    virtual void Reset();
    virtual void SetNotice(const std::string& text) { Notice = text; }
    virtual void SetMessage(const std::string& text) { Message = text; }
    void AppendMessage(const std::string& text) { SetMessage(Message + "    " + text); }

    double StartTime = 0;
    int Step = 1;
    std::string UnitWord = "records";
    int Total = 0;
    bool TotalUnknown = false;

    // What the controls show.
    int BarMax = 0;
    int BarPosition = 0;
    std::string Message, Percent, Notice;
    int Redraws = 0;

protected:
    void SetBarPosition(int n);
    void SetPercent(int n);
    // Milliseconds since StartTime (the window clock in the form).
    virtual double Elapsed() const;
};
