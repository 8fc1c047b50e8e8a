/*
 * Shared UI helpers built around two pieces of process-wide state: a message hook that, when set,
 * answers every message box in place of a dialog, and a busy counter raised while RunBusy runs
 * work on a thread, which IsBusy exposes so grids can refuse fetching meanwhile. Around these sit
 * grid delegates for null cells and whole-cell check toggling, theme icons with palette-tinted
 * fallbacks, a tone-coloured status label, accessible names taken from label buddies, and
 * remembered folders in an INI file.
 */
#include "ui/UiUtil.h"

#include "platform/Folders.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>
#include <exception>
#include <thread>

namespace {
TMessageHook gMessageHook;
// Counts RunBusy calls in progress; IsBusy reports any count above zero.
int gBusy = 0;

QString IconTitle(QMessageBox::Icon icon) {
    Q_UNUSED(icon);
    return QStringLiteral("Sheetmere");
}
}  // namespace

void SetMessageHook(TMessageHook hook) { gMessageHook = std::move(hook); }

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons, const QString& details,
                                        const QString& title) {
    TMessageRecord record{icon, title.isEmpty() ? IconTitle(icon) : title, text, details};
    // With a hook set no dialog appears and the hook's answer is returned as the user's choice.
    if (gMessageHook) return gMessageHook(record, buttons);
    QMessageBox box(icon, record.Title, text, buttons, parent);
    if (!details.isEmpty()) box.setDetailedText(details);
    if (buttons & QMessageBox::Ok) box.setDefaultButton(QMessageBox::Ok);
    // The cursor of a long work must not stay over a question.
    bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    if (busy) QApplication::restoreOverrideCursor();
    return answer;
}

void ShowInfo(QWidget* parent, const QString& text) { ShowMessage(parent, QMessageBox::Information, text); }

void ShowError(QWidget* parent, const QString& text, const QString& details) {
    ShowMessage(parent, QMessageBox::Critical, text, QMessageBox::Ok, details);
}

bool AskOkCancel(QWidget* parent, const QString& text) {
    return ShowMessage(parent, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool IsBusy() { return gBusy > 0; }

// Runs work on a worker thread while a local loop that excludes user input keeps the window
// painting but takes no clicks or keys. An exception from work is carried across and rethrown here
// on the caller's thread after the counter and cursor are restored.
void RunBusy(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++gBusy;
    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued so quit runs on the loop's thread; a quit posted before exec starts waits in the
        // queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    --gBusy;
    QApplication::restoreOverrideCursor();
    if (error) std::rethrow_exception(error);
}

QObject* FindControlObject(QObject* form, const QString& name) {
    // The form itself matches before its children are searched; a missing name throws with both
    // names in the message.
    QObject* o = form->objectName() == name ? form : form->findChild<QObject*>(name);
    if (!o) throw Exception("Can not find '" + S(name) + "' in '" + S(form->objectName()) + "'");
    return o;
}

namespace {
class TNullCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only cells whose model reports kNullRole true are restyled; others keep the default
        // look.
        if (!index.data(kNullRole).toBool()) return;
        option->text = QStringLiteral("NULL");
        option->font.setItalic(true);
        // Grey from the palette's own tone, readable on light and dark.
        QColor grey = option->palette.color(QPalette::PlaceholderText);
        option->palette.setColor(QPalette::Text, grey);
        option->palette.setColor(QPalette::HighlightedText,
                                 option->palette.color(QPalette::HighlightedText).darker(115));
    }
};

class TWholeCellCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // A left click released anywhere in the cell of an enabled checkable item flips its state, not
    // only a click on the box; other events and items take the default path.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const Qt::ItemFlags flags = index.flags();
        if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) ||
            event->type() != QEvent::MouseButtonRelease)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the cell or with another button is consumed with no change.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
        auto state = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
        return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};
}  // namespace

void ToggleChecksOnWholeCell(QAbstractItemView* view, int column) {
    // Calling again for the same column keeps the existing delegate rather than stacking another.
    if (dynamic_cast<TWholeCellCheckDelegate*>(view->itemDelegateForColumn(column))) return;
    view->setItemDelegateForColumn(column, new TWholeCellCheckDelegate(view));
}

void ShowNullsInGrid(QAbstractItemView* view) { view->setItemDelegate(new TNullCellDelegate(view)); }

namespace {
// The style's media and arrow pictures are dark glyphs: on a dark palette they take the
// palette's text colour, keeping their shape.
bool IsGlyph(QStyle::StandardPixmap p) {
    switch (p) {
    case QStyle::SP_MediaPlay:
    case QStyle::SP_MediaStop:
    case QStyle::SP_MediaPause:
    case QStyle::SP_MediaSkipBackward:
    case QStyle::SP_MediaSkipForward:
    case QStyle::SP_MediaSeekBackward:
    case QStyle::SP_MediaSeekForward:
    case QStyle::SP_ArrowForward:
    case QStyle::SP_ArrowBack:
    case QStyle::SP_ArrowUp:
    case QStyle::SP_ArrowDown:
    case QStyle::SP_BrowserReload:
        return true;
    default:
        return false;
    }
}

QIcon FallbackIcon(QStyle::StandardPixmap fallback) {
    QIcon icon = QApplication::style()->standardIcon(fallback);
    const QPalette palette = QApplication::palette();
    // Non-glyph pictures and light windows (window lightness 128 or more) keep the style's icon as
    // it is.
    if (!IsGlyph(fallback) || palette.color(QPalette::Window).lightness() >= 128) return icon;
    QIcon tinted;
    for (int size : {16, 22, 24, 32}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QPixmap pixmap = icon.pixmap(QSize(size, size));
            QPainter painter(&pixmap);
            // SourceIn keeps each glyph's alpha but takes the button text colour, giving tinted
            // pixmaps at four sizes for normal and disabled modes.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(pixmap.rect(), palette.color(mode == QIcon::Normal ? QPalette::Active : QPalette::Disabled,
                                                          QPalette::ButtonText));
            painter.end();
            tinted.addPixmap(pixmap, mode);
        }
    }
    return tinted;
}
}  // namespace

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), FallbackIcon(fallback));
}

QIcon SheetIcon() { return QIcon::fromTheme("x-office-spreadsheet", QApplication::windowIcon()); }

void SetStatusText(QWidget* widget, const QString& text, TStatusTone tone) {
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label) return;
    label->setText(text);
    QPalette pal = QApplication::palette(label);
    QColor base = pal.color(QPalette::WindowText);
    if (tone != stNormal) {
        // Green or red with the lightness of the text colour: readable on light and dark windows.
        QColor c = QColor::fromHsl(tone == stOk ? 120 : 0, 200, base.lightness() < 128 ? 80 : 170);
        pal.setColor(QPalette::WindowText, c);
    }
    label->setPalette(pal);
}

void NameFieldsByLabels(QWidget* form) {
    for (QLabel* label : form->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (!buddy) continue;
        QString caption = label->text();
        // Strips single mnemonic ampersands, and a doubled pair keeps one: "&Name:" becomes
        // "Name".
        caption.remove(QRegularExpression("&(?!&)"));
        caption = caption.trimmed();
        if (caption.endsWith(':')) caption.chop(1);
        buddy->setAccessibleName(caption);
    }
}

QString WindowSettingsFile() { return Q(GetAppDataFolder(kProductFolder) + "window.ini"); }

QString LastFolder(const QString& kind) {
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    return settings.value("Folders/" + kind).toString();
}

void RememberFolder(const QString& kind, const QString& file) {
    // An empty file name leaves the stored folder unchanged.
    if (file.isEmpty()) return;
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    settings.setValue("Folders/" + kind, QFileInfo(file).absolutePath());
}
