#pragma once
// The window mode's outputer: report lines go to the run page's memo and the run's log
// file, the item's progress to the bar and labels of the page.
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

#include "engine/ConvertOutputer.h"
#include "ui/run/GUIProgressMonitor.h"


class TProgressConvertOutputer : public TConvertOutputer {
public:
    TProgressConvertOutputer();
    ~TProgressConvertOutputer() override;

    void Reset() override;
    void Output(const std::string& text) override;
    void ShowError() override;
    void ShowNotice() override;
    void ShowStart() override;
    void ShowEnd() override;
    void ShowProgress() override;

    TGUIProgressMonitor& Monitor() { return *FMonitor; }
    void SetMemo(QPlainTextEdit* memo) { FMemo = memo; }
    QPlainTextEdit* Memo() const { return FMemo; }

private:
    std::unique_ptr<TGUIProgressMonitor> FMonitor;
    QPointer<QPlainTextEdit> FMemo;
};

// The application's limit of rows between two redraws (1000 unless the settings say).
int AppProgressStepLimit();
