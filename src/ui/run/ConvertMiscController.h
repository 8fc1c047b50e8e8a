#pragma once
// Miscellaneous options on the summary page: the error limit and the run's log file,
// which must be a file the program can create or append to.
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/UIPackage.h"

class QLineEdit;
class QSpinBox;
class QToolButton;
class TConvertMiscOptions;

class TConvertMiscUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;

    QSpinBox* edtErrorsToAllow = nullptr;
    QLineEdit* edtLogFile = nullptr;
    QToolButton* btnLogFile = nullptr;
};

class TConvertMiscController : public TDataConvertController {
public:
    ~TConvertMiscController() override;
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void InitUI() override;

private:
    TConvertMiscOptions* Options() const;
    TConvertMiscUIPackage* Package() const;
    void LogFileChanged(QObject* sender);
    void BrowseLogFile();
    QMetaObject::Connection FBrowse;
};

// "" when the log file can be created or appended to (an existing file keeps its content),
// else why not.
std::string CheckLogFile(const std::string& fileName);
// The log file a new session proposes: the application-data folder + "yyyymmdd.log".
std::string DefaultLogFile();
