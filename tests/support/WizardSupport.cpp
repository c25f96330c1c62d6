/*
 * Helpers that find and drive the wizard window's components and wait for the report preview.
 * WizardParts looks up each named component once, in its constructor, through component(), which
 * stops the run at the first missing name. Only sbLogin is looked up on every call, because that
 * button is made later. previewed polls with waitUntil until the preview has all its pages, or
 * until no preview and no modal window is left. It then runs the caller's function, closes the
 * preview and waits until the window is destroyed. makeLocalPractice builds a database and a
 * settings file and points XDG_CONFIG_HOME at that file's folder.
 */
#include "WizardSupport.h"

#include "TestSupport.h"
#include "Waiting.h"
#include "platform/widgets/TickGrid.h"
#include "platform/core/Error.h"
#include "platform/reporting/PreviewWindow.h"

#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QWidget>

namespace quorvel::test {

// Members are set in their declaration order. window_ is a reference, so the window must outlive
// this object.
WizardParts::WizardParts(const QWidget& window)
    : Ins(component<TickGrid>(window, QStringLiteral("Ins"))),
      GPGrid(component<TickGrid>(window, QStringLiteral("GPGrid"))),
      ConsGrid(component<TickGrid>(window, QStringLiteral("ConsGrid"))),
      cxPageControl1(component<PageControl>(window, QStringLiteral("cxPageControl1"))),
      Memo1(component<QPlainTextEdit>(window, QStringLiteral("Memo1"))),
      StartDate(component<DatePicker>(window, QStringLiteral("StartDate"))),
      Enddate(component<DatePicker>(window, QStringLiteral("Enddate"))),
      PeriodPreset(component<QComboBox>(window, QStringLiteral("PeriodPreset"))),
      LastSelectionButton(component<QPushButton>(window, QStringLiteral("LastSelectionButton"))),
      back(component<QPushButton>(window, QStringLiteral("back"))),
      next(component<QPushButton>(window, QStringLiteral("next"))),
      cxButton1(component<QPushButton>(window, QStringLiteral("cxButton1"))),
      sb(component<QStatusBar>(window, QStringLiteral("sb"))),
      ConnectionCheck(component<QTimer>(window, QStringLiteral("ConnectionCheck"))),
      window_(window)
{
}

void choose(QComboBox* box, const QString& text)
{
    const int target = box->findText(text);
    // qFatal ends the whole test run, not just the current test.
    if (target < 0)
        qFatal("No item %s", qPrintable(text));
    box->setFocus(Qt::OtherFocusReason);
    box->showPopup();
    QAbstractItemView* list = box->view();
    // Each key press moves the list's current row by one. For example, from row 1 to target 3
    // takes two Down presses, then Return.
    while (list->currentIndex().row() < target)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex().row() > target)
        QTest::keyClick(list, Qt::Key_Up);
    // Return is pressed even when the target was already current, so the box reacts as it would
    // for a user.
    QTest::keyClick(list, Qt::Key_Return);
}

// findChild runs on each call, so the result stays null until the button has been made.
QToolButton* WizardParts::sbLogin() const { return window_.findChild<QToolButton*>(QStringLiteral("sbLogin")); }

QPushButton* WizardParts::allButton(const TickGrid* grid)
{
    // The search is within the grid's own children, so each grid gives its own button.
    return component<QPushButton>(*grid, QStringLiteral("tickAll"));
}

int recordOf(const TickGrid* grid, const QString& column, const QVariant& value)
{
    // The scan compares with QVariant equality and returns the first match.
    for (int r = 0; r < grid->recordCount(); ++r)
        if (grid->value(r, column) == value)
            return r;
    return -1;
}

reporting::PreviewWindow* shownPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<reporting::PreviewWindow*>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

namespace {

reporting::PreviewWindow* anyPreview()
{
    // Hidden windows count too: a closed preview is found here until it is destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<reporting::PreviewWindow*>(w))
            return preview;
    return nullptr;
}

// The preview shows a page once it is finished; the store grows while the report is laid out.
bool complete(reporting::PreviewWindow* preview)
{
    // The page counts must match and be non-zero. While the report is laid out, the store grows
    // and the two counts differ.
    return preview && preview->isVisible() && preview->store().complete && preview->previewWidget()->pageCount() > 0
           && preview->store().pageCount() == preview->previewWidget()->pageCount();
}

} // namespace

bool previewed(const std::function<void(reporting::PreviewWindow&)>& use)
{
    // A preview that shows up opens at once; its pages follow the run, or it closes with it.
    const bool shown = waitUntil([] { return complete(shownPreview()) || (!anyPreview() && !QApplication::activeModalWidget()); });
    // The QPointer becomes null when the window is deleted, which the final wait relies on.
    QPointer<reporting::PreviewWindow> preview = shownPreview();
    if (!shown || !complete(preview)) {
        // Closes a progress or error dialog that may be left open, then waits until every preview
        // is destroyed.
        closeActiveModal();
        waitUntil([] { return !anyPreview(); });
        return false;
    }
    {
        // The guard lives in its own block, so the windows close before the wait below, even if
        // `use` throws.
        const auto close = qScopeGuard([preview] {
            closeActiveModal();
            if (preview)
                preview->close();
        });
        if (use)
            use(*preview);
    }
    // This waits for the window's deletion, not only for it to be hidden.
    waitUntil([preview] { return !preview; });
    return true;
}

QMap<QString, QString> printedTexts(const reporting::Page& page)
{
    QMap<QString, QString> texts;
    for (const reporting::PageItem& item : page.texts())
        texts[item.element] += (texts.contains(item.element) ? QStringLiteral(" ") : QString()) + item.text;
    return texts;
}

QString makeLocalPractice(const QString& folder, const QString& configFolder)
{
    const QString serverFolder = databaseFolder() + QLatin1Char('/') + folder;
    QDir().mkpath(serverFolder);
    // The server, not this process, writes the database into this folder, so the folder's
    // permissions are opened first.
    QFile::setPermissions(serverFolder, QFileDevice::Permissions(0x7777));
    // The name is relative to databaseFolder(), so it lands in serverFolder.
    const QString database = makePracticeDatabase(folder + QStringLiteral("/PRACTICE.GDB"));
    QDir(configFolder).mkpath(QStringLiteral("quorvel"));
    QFile settings(QDir(configFolder).filePath(QStringLiteral("quorvel/registry.reg")));
    // WriteOnly truncates a settings file left by an earlier run.
    if (!settings.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write ") + settings.fileName());
    // Lines end in CRLF. The doubled backslashes are C++ escapes, so the file holds single ones.
    // %1 becomes the database's path.
    settings.write(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\software\\quorvel\\current]\r\n"
                                  "\"Current Database\"=\"%1\"\r\n\"Server\"=\"localhost\"\r\n")
                       .arg(database)
                       .toUtf8());
    settings.close();
    // This is set only after the file is written. It affects this process and any process started
    // from it later.
    qputenv("XDG_CONFIG_HOME", configFolder.toLocal8Bit());
    return database;
}

} // namespace quorvel::test
