// The controls the window code finds by object name exist in the Designer forms, as the
// widget classes the code takes them for: the names are read from the code's lookups
// (FindControl<Type>(form, "name"), findChild<Type*>("name")); every form under src/ui is
// loaded from its file, and the page class built on it too where one is registered by the
// form's name (pages add controls of their own, such as a run page's buttons). A renamed
// control fails here, naming the lookup.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUiLoader>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/RttiUtil.h"

namespace {

const QString kUiFolder = QStringLiteral(SHEETMERE_SOURCE_DIR "/src/ui");

struct TLookup {
    QString Where;  // "pages/FileDestController.cpp:66"
    QString Type;   // "QLineEdit"
    QString Name;   // "edtFileName"
};

QStringList FilesUnder(const QString& folder, const QStringList& patterns) {
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// Every lookup by a literal name in the window code.
std::vector<TLookup> LookupsInCode() {
    static const QRegularExpression kLookup(
        R"re(FindControl<\s*(\w+)\s*>\s*\(\s*[^,();]+,\s*"(\w+)"\s*\)|findChild<\s*(\w+)\s*\*\s*>\s*\(\s*"(\w+)"\s*\))re");
    std::vector<TLookup> lookups;
    for (const QString& path : FilesUnder(kUiFolder, {"*.cpp", "*.h"})) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = kLookup.globalMatch(text); it.hasNext();) {
            QRegularExpressionMatch m = it.next();
            bool typed = !m.captured(1).isEmpty();
            int line = text.left(m.capturedStart()).count('\n') + 1;
            lookups.push_back({path.mid(kUiFolder.size() + 1) + ":" + QString::number(line),
                               m.captured(typed ? 1 : 3), m.captured(typed ? 2 : 4)});
        }
    }
    return lookups;
}

struct TForm {
    QString File;
    QWidget* Widget;
};

}  // namespace

TEST(FormControls, EveryFormLoadsAndHasTheControlsTheCodeAsksFor) {
    std::vector<TForm> forms;
    std::vector<std::unique_ptr<QWidget>> loaded;
    std::vector<std::unique_ptr<TComponent>> pages;
    QUiLoader loader;
    for (const QString& path : FilesUnder(kUiFolder, {"*.ui"})) {
        QString file = path.mid(kUiFolder.size() + 1);
        QFile ui(path);
        ASSERT_TRUE(ui.open(QIODevice::ReadOnly)) << path.toStdString();
        loaded.emplace_back(loader.load(&ui));
        EXPECT_TRUE(loaded.back()) << path.toStdString() << ": " << loader.errorString().toStdString();
        if (loaded.back()) forms.push_back({file, loaded.back().get()});
        std::string page = TRttiUtil::QualifiedName("T" + QFileInfo(path).baseName().toStdString());
        if (!TRttiUtil::IsRegistered(page)) continue;
        pages.push_back(TRttiUtil::CreateComponentByName(page, nullptr));
        if (auto* widget = dynamic_cast<QWidget*>(pages.back().get()))
            forms.push_back({file + " (as built)", widget});
    }
    ASSERT_GE(loaded.size(), 20u);

    std::vector<TLookup> lookups = LookupsInCode();
    // Guards the scan itself: the pages ask for some sixty controls by name.
    ASSERT_GE(lookups.size(), 50u);
    for (const TLookup& lookup : lookups) {
        QStringList seenAs;
        bool found = false;
        for (const TForm& form : forms) {
            QObject* control = form.Widget->objectName() == lookup.Name ? form.Widget
                                                                        : form.Widget->findChild<QObject*>(lookup.Name);
            if (!control) continue;
            if (control->inherits(lookup.Type.toLatin1().constData())) found = true;
            seenAs << QString(control->metaObject()->className()) + " in " + form.File;
        }
        EXPECT_TRUE(found) << lookup.Where.toStdString() << " asks for " << lookup.Type.toStdString() << " '"
                           << lookup.Name.toStdString() << "': "
                           << (seenAs.isEmpty() ? std::string("no form has it") : seenAs.join(", ").toStdString());
    }
}
