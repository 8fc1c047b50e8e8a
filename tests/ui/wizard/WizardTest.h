#pragma once
// What the end-to-end wizard tests share: a wizard of a convert type with the
// application's session manager and a home of its own, a workbook's cells as text, and
// the comparison with the command line's files of a saved session.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/GridDataConverter.h"
#include "ui/run/ConvertSessionExecuteController.h"
#include "ui/run/SessionSaveDlg.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/ViewConfiguration.h"
#include "ui/MainForm.h"
#include "ui/wizard/WizardTestSupport.h"

namespace wizardtest {
using namespace uitest;
using namespace testsupport;

// A wizard of a convert type on a source database, with the application's session manager
// and its real dialogs, and a home folder of its own (documents, recent lists).
class TWizardTest {
public:
    explicit TWizardTest(TWizardDb& db) : Db(db), Factory(db.Sessions) {
        SavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", Home.Path().c_str(), 1);
        SavedManager = AppSessionManager;
        AppSessionManager = &Manager;
        InstallSessionDialogs(Manager);
        Messages().Clear();
    }
    ~TWizardTest() {
        Wizard.reset();
        AppSessionManager = SavedManager;
        setenv("HOME", SavedHome.c_str(), 1);
    }
    TConvertWizard* Start(const std::string& convertType) {
        Wizard = Factory.NewWizard(TConvertTypeOptions::FromConvertType(convertType));
        Wizard->ShowFirstPage();
        ProcessEvents(2);
        return Wizard.get();
    }
    TWizardDlg* Page() const { return Wizard->CurrentPage(); }
    template <class T>
    T* Control(const char* name) const {
        return FindControl<T>(Page(), name);
    }
    void Click(const char* name) const {
        QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton);
        ProcessEvents(2);
    }
    void Next() const {
        QTest::mouseClick(Page()->NextButton(), Qt::LeftButton);
        ProcessEvents(2);
    }
    void Back() const {
        QTest::mouseClick(Page()->BackButton(), Qt::LeftButton);
        ProcessEvents(2);
    }
    // "Save Session" on the run page, answering its dialog with the file.
    void SaveSession(const std::string& file) {
        OnModal(
            [file](QWidget* d) {
                d->findChild<QLineEdit*>("edtSessionFile")->setText(QString::fromStdString(file));
                QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
            },
            "Save Session");
        Click("btnSaveSession");
    }
    static void Choose(QComboBox* list, const char* text) {
        int i = list->findText(text);
        ASSERT_GE(i, 0) << text;
        list->setCurrentIndex(i);
        ProcessEvents(1);
    }
    // Ticks exactly these names in the include column (0) of a grid whose names are in `column`.
    static void Tick(QTableWidget* grid, int column, const QStringList& names) {
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->item(r, 0)->setCheckState(names.contains(grid->item(r, column)->text()) ? Qt::Checked : Qt::Unchecked);
        ProcessEvents(1);
    }

    TempDir Home;
    TWizardDb& Db;
    TSessionWindowFactory Factory;
    TSessionManager Manager;
    std::unique_ptr<TConvertWizard> Wizard;

private:
    std::string SavedHome;
    TSessionManager* SavedManager = nullptr;
};

// Every sheet's cells as openpyxl reads them, one line per row.
inline std::string Dump(const std::string& file) {
    std::string out;
    const char* script =
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "for ws in wb.worksheets:\n"
        "    print('#', ws.title)\n"
        "    for row in ws.iter_rows(values_only=True):\n"
        "        print('|'.join(repr(v) for v in row))\n";
    EXPECT_EQ(RunPython(script, {file}, &out), 0) << out;
    return out;
}

// Runs the saved session from the command line on the same database; its files replace the
// wizard's, which are moved aside first. Compares each pair.
inline void CompareWithCommandLine(const std::string& session, const std::vector<std::string>& files,
                            const std::vector<std::string>& logon, const TempDir& dir) {
    std::vector<std::string> wizard;
    for (const auto& f : files) {
        ASSERT_TRUE(QFile::exists(QString::fromStdString(f))) << f;
        wizard.push_back(Dump(f));
        QFile::remove(QString::fromStdString(f));
    }
    std::string command = ShellQuote(ExePath()) + " " + ShellQuote("session=" + session) + " " +
                          ShellQuote("logfile=" + dir.File("cmdline.log"));
    for (const auto& l : logon) command += " " + ShellQuote(l);
    std::string output;
    ASSERT_EQ(Run(command + " 2>&1", &output), 0) << output;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(QFile::exists(QString::fromStdString(files[i]))) << files[i] << "\n" << ReadFile(dir.File("cmdline.log"));
        EXPECT_EQ(Dump(files[i]), wizard[i]) << files[i];
    }
}

}  // namespace wizardtest
