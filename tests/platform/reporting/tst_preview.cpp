// The preview run: the window it opens (the call returns at once), printing anew from it,
// and what happens when a step of a generation fails or the window closes while one runs.
#include "CountedRows.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "platform/core/Error.h"
#include "platform/reporting/Preview.h"
#include "platform/reporting/PreviewWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::reporting;

namespace {

// Builds a 150 by 8 text element in 12-point Arial at the given top, showing `caption` until a
// print step replaces it; callers add onPrint or kind afterwards.
Element label(const QString& name, double top, const QString& caption)
{
    Element e;
    e.name = name;
    e.top = top;
    e.width = 150;
    e.height = 8;
    e.caption = caption;
    e.font = QFont(QStringLiteral("Arial"), 12);
    return e;
}

// A small report: a heading and a figure that its print step fills in from `figure`, one
// detail line per row, and a footer. The counters say which steps ran how often.
struct Fixture {
    // Every callback below captures `this` and report.dataset points at `rows`, so a Fixture must
    // stay where it was built and outlive any preview of its report: a copy's report would still
    // count into, and read from, the original. rowCount sizes the dataset; e.g. 60 rows fill three
    // pages and 90 fill four, as the tests expect.
    explicit Fixture(const QString& title = {}, int rowCount = 1) : rows(rowCount)
    {
        report.title = title;
        report.dataset = &rows;
        // Counts before it may throw, so a failed run still shows in beforePrints; the Error
        // thrown when failBeforePrint is set skips afterBeforePrint. The bool argument is left
        // untouched.
        report.beforePrint = [this](bool&) {
            ++beforePrints;
            if (failBeforePrint)
                throw Error(QStringLiteral("The statement was rejected"));
            if (afterBeforePrint)
                afterBeforePrint();
        };
        Element figureLabel = label(QStringLiteral("Figure"), 12, QStringLiteral("no figure"));
        // On failure the Error leaves `value` as it was; otherwise the label shows `figure`, which
        // a test may change between the screen's generation and a print (Figure 1, then Figure 2)
        // to tell the two runs apart.
        figureLabel.onPrint = [this](QString& value) {
            ++figurePrints;
            if (failFigure)
                throw Error(QStringLiteral("Figures are not available"));
            value = figure;
        };
        // Title band 25 high: the heading at top 0, the figure 12 below it. Bands go title,
        // detail, page footer; pageNumbersCountTheAppendixWhileItIsShown adds to the last one, the
        // footer.
        report.bands << Band{
            QStringLiteral("TitleBand"),
            Band::Title,
            25,
            {label(QStringLiteral("Heading"), 0, QStringLiteral("Quorvel Statistics")), figureLabel}};
        Element row = label(QStringLiteral("Row"), 0, QStringLiteral("Row"));
        // Runs once per dataset row: the text is "Row " with rows.at() plus one, and afterRow runs
        // with this row already counted, so rowPrints equals the rows done including this one.
        row.onPrint = [this](QString& value) {
            ++rowPrints;
            value = QStringLiteral("Row %1").arg(rows.at() + 1);
            if (afterRow)
                afterRow();
        };
        report.bands << Band{QStringLiteral("DetailBand"), Band::Detail, 10, {row}};
        report.bands << Band{QStringLiteral("FooterBand"),
                             Band::PageFooter,
                             10,
                             {label(QStringLiteral("Footer"), 0, QStringLiteral("End of report"))}};
    }

    test::CountedRows rows;
    Report report;
    // Counts of each step's calls; a print that generates anew adds to the screen's, e.g.
    // beforePrints is 1 after the preview opens and 2 after one print.
    int beforePrints = 0;
    int figurePrints = 0;
    int rowPrints = 0;
    QString figure = QStringLiteral("Figure 1");
    bool failBeforePrint = false;
    bool failFigure = false;
    // Hooks the tests often set only once the window shows, so they act in later generations
    // alone.
    std::function<void()> afterBeforePrint;
    std::function<void()> afterRow;
    // The messages of the failures the preview window reported to its owner.
    QStringList errors;
    // Rethrows to sort the failure by type: an Error's message is kept, anything else shows as the
    // marker text, so a comparison with expected messages fails on a foreign exception too.
    ErrorReporter reportError = [this](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& e) {
            errors << e.message();
        } catch (...) {
            errors << QStringLiteral("(not an Error)");
        }
    };
};

// Looks among all top-level widgets, visible or not, so a window only hidden by close() still
// counts until it is destroyed.
QList<PreviewWindow*> previewWindows()
{
    QList<PreviewWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<PreviewWindow*>(w))
            found << preview;
    return found;
}

// Only asks each window to close; whether and when it is destroyed is up to the window, so callers
// wait on a QPointer or on previewWindows().
void closePreviewWindows()
{
    for (PreviewWindow* w : previewWindows())
        w->close();
}

// Runs `check` from the preview's wait, once the window of that title shows `pages`
// pages; then closes a dialog a failed check left open and, unless told not to, the window,
// whatever the check did. Pending runs die with `context`.
void whenShown(QObject* context, const QString& title, std::function<void(PreviewWindow&)> check,
               int pages = 1, bool closeAfterwards = true)
{
    // A window matches only while visible, titled the fixed prefix plus `title` (an empty title
    // leaves the prefix alone) and holding exactly `pages` pages, so the check waits until all
    // pages are laid out; the first match wins.
    auto shown = [title, pages]() -> PreviewWindow* {
        for (PreviewWindow* w : previewWindows())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Report Preview : ") + title &&
                w->previewWidget()->pageCount() == pages)
                return w;
        return nullptr;
    };
    // The check runs once the predicate holds, inside whatever event loop spins then, normally
    // previewUntilClosed's wait; the last callable, when whenReady runs it, shuts any modal dialog
    // and every preview window so none is left for cleanup().
    test::whenReady(
        context, [shown] { return shown() != nullptr; },
        [shown, check = std::move(check), closeAfterwards] {
            // Tracked by QPointer because the check may close the window, and the window may be
            // destroyed before the guard runs.
            QPointer<PreviewWindow> window(shown());
            // Runs on every way out of the check, including the early return a failed QVERIFY
            // makes; the modal is closed first, so a dialog a failed check left waiting is not
            // left behind when the window goes.
            auto closeIt = qScopeGuard([window, closeAfterwards] {
                test::closeActiveModal();
                if (window && closeAfterwards)
                    window->close();
            });
            // A failed QCOMPARE in here returns only from the check; the test still fails, and the
            // values compared afterwards keep their defaults.
            check(*window);
        },
        [] {
            test::closeActiveModal();
            closePreviewWindows();
        });
}

// Opens the preview and waits until its window is gone (the checks close it).
void previewUntilClosed(Report& report, const ErrorReporter& reportError, std::shared_ptr<void> owner = {})
{
    // Returns as soon as the window is open; the QPointer nulls only when the window is destroyed,
    // so the wait ends after deletion, not merely on hiding.
    const QPointer<PreviewWindow> window = preview(report, reportError, std::move(owner));
    // A QVERIFY here returns from this helper only; the caller's own comparisons then report what
    // never happened.
    QVERIFY(window);
    QVERIFY(test::waitUntil([&] { return !window; }));
}

} // namespace

// QTest runs initTestCase once, then each slot once per row of its _data slot, calling cleanup
// after every row, so each row must leave no window open.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    // These tests print into PDF files, and one of them needs a machine without printers: the
    // machine's print queues (the database tests print through one) are kept out of sight.
    void initTestCase()
    {
        // CUPS_SERVER is read by the CUPS client library; pointing it at a socket path in the
        // temporary folder should leave Qt no printer to list, which the next line requires.
        qputenv("CUPS_SERVER", QDir::temp().filePath(QStringLiteral("quorvel-no-cups-here.sock")).toLocal8Bit());
        // Stops the whole run here if printers are still listed, since
        // withoutPrinterPrintingDoesNothing depends on their absence.
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
    }

    void cleanup()
    {
        // Fails the row if any window outlives it, including one a failed check left open.
        test::verifyNoWindowLeft();
    }

    void opensAndWaitsForTheWindow_data()
    {
        // Each row ends the preview a different way; all three must hide the window at once and
        // destroy it afterwards.
        QTest::addColumn<QString>("closing");
        QTest::newRow("the Close command ends the preview") << "command";
        QTest::newRow("the Escape key ends the preview") << "Escape";
        QTest::newRow("the window's own close ends the preview") << "window";
    }

    void opensAndWaitsForTheWindow()
    {
        QFETCH(QString, closing);
        Fixture f;
        QObject context;
        QString title, status, shownText;
        bool maximised = false, modal = true, fitted = false, closedByCommand = false;
        // Locals start opposite to what is expected (modal true, the rest false or empty), so a
        // check that never ran fails the comparisons below.
        whenShown(&context, QString(), [&](PreviewWindow& w) {
            title = w.windowTitle();
            status = w.statusText();
            maximised = w.isMaximized();
            // Counts as modal if the window is, or if any modal dialog is active while it shows.
            modal = w.isModal() || QApplication::activeModalWidget();
            fitted = w.previewWidget()->zoomMode() == QPrintPreviewWidget::FitInView;
            // Text of the first stored page, its lines joined by newlines, as compared below.
            shownText = w.store().pages.value(0).plainText();
            if (closing == QLatin1String("command"))
                w.action(PreviewWindow::Close)->trigger();
            else if (closing == QLatin1String("Escape")) {
                QVERIFY(QTest::qWaitForWindowActive(&w)); // keys reach the active window only
                QTest::keyClick(&w, Qt::Key_Escape);
            }
            else
                w.close();
            // Read straight after the close request, so each way of closing must hide the window
            // synchronously.
            closedByCommand = !w.isVisible();
        });
        previewUntilClosed(f.report, f.reportError);

        // The fixture has no title, so the window title is the prefix alone.
        QCOMPARE(title, QStringLiteral("Report Preview : "));
        QVERIFY(maximised);
        QVERIFY(!modal);
        QVERIFY(fitted);
        QCOMPARE(status, QStringLiteral("Page 1 of 1"));
        QCOMPARE(shownText, QStringLiteral("Quorvel Statistics\nFigure 1\nRow 1\nEnd of report"));
        QVERIFY(closedByCommand);
        // Showing the report generates it exactly once.
        QCOMPARE(f.beforePrints, 1);
        // previewUntilClosed already waited for this window's deletion; this also catches any
        // second window the preview opened.
        QVERIFY2(previewWindows().isEmpty(), "the window outlived the preview");
    }

    // The window takes the keyboard as it opens, so Esc from wherever focus is closes it at
    // once; every command of its toolbar shows an icon, names itself and its keys in the
    // tooltip, and the whole bar fits an 800-pixel window.
    void toolbarAndKeyboard()
    {
        Fixture f;
        QObject context;
        bool active = false, focusInside = false, closedByEscape = false;
        QStringList missingIcons, hiddenButtons, tooltips;
        whenShown(&context, QString(), [&](PreviewWindow& w) {
            active = QTest::qWaitForWindowActive(&w); // the window system activates it as it shows
            focusInside = QApplication::focusWidget() && w.isAncestorOf(QApplication::focusWidget());
            // The window opens maximised; going back to normal at 800 by 600, then letting the
            // layout run, gives the toolbar the width it must fit.
            w.showNormal();
            w.resize(800, 600);
            QCoreApplication::processEvents();
            auto* bar = w.findChild<QToolBar*>(QStringLiteral("previewToolBar"));
            QVERIFY(bar);
            // Walks the Command values from FirstPage to Close and dereferences each action, so
            // every value in that range needs an action even without an exporter or appendix; the
            // 13 tooltips expected below fix the range's size.
            for (int c = PreviewWindow::FirstPage; c <= PreviewWindow::Close; ++c) {
                QAction* action = w.action(PreviewWindow::Command(c));
                if (action->icon().pixmap(16, 16).isNull())
                    missingIcons << action->text();
                QWidget* button = bar->widgetForAction(action);
                // Hidden means no button, an invisible one, or one reaching past the bar's
                // rectangle, as a button pushed out of the bar would.
                if (!button || !button->isVisible() || !bar->rect().contains(button->geometry()))
                    hiddenButtons << action->text();
                tooltips << action->toolTip();
            }
            // Esc goes to whatever widget holds focus, not to the window, so the shortcut has to
            // reach the window from there.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Escape);
            closedByEscape = !w.isVisible();
        });
        previewUntilClosed(f.report, f.reportError);

        QVERIFY(active);
        QVERIFY(focusInside);
        QVERIFY2(missingIcons.isEmpty(), qPrintable(missingIcons.join(", ")));
        QVERIFY2(hiddenButtons.isEmpty(), qPrintable(hiddenButtons.join(", ")));
        // One tooltip per command in the range; the samples show the form "Name (Keys)".
        QCOMPARE(tooltips.size(), 13);
        QVERIFY(tooltips.contains(QStringLiteral("First page (Home)")));
        QVERIFY(tooltips.contains(QStringLiteral("Print (Ctrl+P)")));
        QVERIFY(tooltips.contains(QStringLiteral("Save as PDF (Ctrl+S)")));
        QVERIFY(tooltips.contains(QStringLiteral("Close (Esc)")));
        QVERIFY(tooltips.contains(QStringLiteral("Page width (Ctrl+2)")));
        QVERIFY(closedByEscape);
    }

    // Every command has a key and an entry in the menu bar, and (but Close) a button on the
    // toolbar; the appendix toggles too.
    void keysAndMenus_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("key");
        // Each row: the command's text without '&', the menu that must hold it, and its first
        // shortcut as PortableText prints it; Zoom in's "Ctrl++" is Ctrl with the plus key.
        QTest::newRow("Print") << "Print" << "File" << "Ctrl+P";
        QTest::newRow("Printer setup") << "Printer setup" << "File" << "Ctrl+Shift+P";
        QTest::newRow("Save as PDF") << "Save as PDF" << "File" << "Ctrl+S";
        QTest::newRow("Export") << "Export to a spreadsheet" << "File" << "Ctrl+E";
        QTest::newRow("Close") << "Close" << "File" << "Esc";
        QTest::newRow("Zoom to fit") << "Zoom to fit" << "View" << "Ctrl+0";
        QTest::newRow("100 %") << "100 %" << "View" << "Ctrl+1";
        QTest::newRow("Page width") << "Page width" << "View" << "Ctrl+2";
        QTest::newRow("Zoom in") << "Zoom in" << "View" << "Ctrl++";
        QTest::newRow("Zoom out") << "Zoom out" << "View" << "Ctrl+-";
        QTest::newRow("Companies page") << "Companies page" << "View" << "Ctrl+3";
        QTest::newRow("Selection page") << "Selection page" << "View" << "Ctrl+4";
        QTest::newRow("First page") << "First page" << "Go" << "Home";
        QTest::newRow("Previous page") << "Previous page" << "Go" << "PgUp";
        QTest::newRow("Next page") << "Next page" << "Go" << "PgDown";
        QTest::newRow("Last page") << "Last page" << "Go" << "End";
    }

    void keysAndMenus()
    {
        QFETCH(QString, command);
        QFETCH(QString, menu);
        QFETCH(QString, key);
        Fixture f;
        // An exporter makes the Export command exist; the two appendices give the two page
        // toggles, whose captions become command texts. Their generators add no pages.
        f.report.exporter = Export{{QStringLiteral("CSV file (*.csv)")}, [](int) { return QByteArray("a\n"); }};
        for (const char* caption : {"Companies page", "Selection page"})
            f.report.appendices << Appendix{QString::fromLatin1(caption), QStringLiteral("selection-page"), false,
                                            [](PageStore&, const QPaintDevice&) {}, {}};
        // Built without showing it: menus, shortcuts and toolbar must exist from the constructor
        // on.
        PreviewWindow w(f.report, f.reportError);
        QAction* action = nullptr;
        QMenu* found = nullptr;
        // Searches every menu, each top-level action assumed to carry one; '&' is dropped before
        // comparing, and a later match would replace an earlier one.
        for (QAction* top : w.menuBar()->actions())
            for (QAction* entry : top->menu()->actions())
                if (entry->text().remove(QLatin1Char('&')) == command) {
                    action = entry;
                    found = top->menu();
                }
        QVERIFY2(action, "not in the menu bar");
        QCOMPARE(found->title().remove(QLatin1Char('&')), menu);
        // Compares only the first shortcut; Close must also answer Ctrl+W among its others.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), key);
        if (command == QLatin1String("Close"))
            QVERIFY(action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
        auto* bar = w.findChild<QToolBar*>(QStringLiteral("previewToolBar"));
        // Each row's action must also sit on the toolbar, with a button that takes focus by Tab
        // alone, so a click leaves focus where it was, and that a screen reader names like the
        // menu entry.
        QVERIFY(bar->actions().contains(action));
        QWidget* button = bar->widgetForAction(action);
        QVERIFY(button);
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        QCOMPARE(button->accessibleName(), command);
    }

    // Each menu's title and each entry of a menu has a letter for Alt (or, in an open menu, the
    // letter alone), and no two share one.
    void noAltLetterClash()
    {
        Fixture f;
        f.report.exporter = Export{{QStringLiteral("CSV file (*.csv)")}, [](int) { return QByteArray("a\n"); }};
        for (const char* caption : {"Companies page", "Selection page"})
            f.report.appendices << Appendix{QString::fromLatin1(caption), QStringLiteral("selection-page"), false,
                                            [](PageStore&, const QPaintDevice&) {}, {}};
        PreviewWindow w(f.report, f.reportError);
        // The letter after the first '&', lowered so 'F' and 'f' clash; a null QChar when there is
        // no '&' or it ends the text.
        auto letterOf = [](const QString& text) {
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            return amp < 0 || amp + 1 >= text.size() ? QChar() : text.at(amp + 1).toLower();
        };
        QStringList problems;
        // Letters must differ within one group only: the menu bar's titles form one group and each
        // menu's entries another, so one letter may serve in two menus. The clash message names
        // the letter's first holder.
        auto check = [&](const QString& where, const QList<QAction*>& actions) {
            QMap<QChar, QString> taken;
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                const QChar letter = letterOf(action->text());
                if (letter.isNull())
                    problems << where + QStringLiteral(": no letter on ") + action->text();
                else if (taken.contains(letter))
                    problems << where + QStringLiteral(": ") + taken[letter] + QStringLiteral(" and ") + action->text();
                else
                    taken[letter] = action->text();
            }
        };
        check(QStringLiteral("menu bar"), w.menuBar()->actions());
        for (QAction* top : w.menuBar()->actions())
            check(top->text(), top->menu()->actions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Three top-level menus: the data of keysAndMenus puts every command under File, View or
        // Go.
        QCOMPARE(w.menuBar()->actions().size(), 3);
    }

    // F10 opens the File menu; Tab goes from the page view through the toolbar's buttons; the
    // page view has a name a screen reader reads.
    void menuAndToolbarFromTheKeyboard()
    {
        Fixture f;
        QObject context;
        QString openedMenu, pageViewName;
        QStringList tabbedTo;
        bool altReachedMenu = false;
        whenShown(&context, QString(), [&](PreviewWindow& w) {
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // Right after activation the focus is expected on the page view, whose accessible name
            // is read here.
            pageViewName = QApplication::focusWidget()->accessibleName();
            // F10 should open the first menu as a popup; its objectName tells which one opened.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
            QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
            openedMenu = QApplication::activePopupWidget()->objectName();
            // The first Esc closes the popup; the second, sent to a popup still open or else to
            // the menu bar, leaves the menu bar's keyboard mode so later keys reach the page view
            // again.
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : w.menuBar(),
                            Qt::Key_Escape);
            QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
            // Alt alone puts the keyboard on the menu bar, as in the desktop's other programs.
            w.previewWidget()->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
            // Alt alone should make File, the bar's first entry, its active action.
            altReachedMenu = w.menuBar()->activeAction() == w.menuBar()->actions().value(0);
            QTest::keyClick(w.menuBar(), Qt::Key_Escape);
            w.previewWidget()->setFocus();
            // Four Tabs from the page view; only that First page and Next page are among the names
            // reached is checked, not their order.
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                tabbedTo << QApplication::focusWidget()->accessibleName();
            }
        });
        previewUntilClosed(f.report, f.reportError);

        QCOMPARE(openedMenu, QStringLiteral("fileMenu"));
        QVERIFY(altReachedMenu);
        QCOMPARE(pageViewName, QStringLiteral("Report pages"));
        QVERIFY2(tabbedTo.contains(QStringLiteral("First page")) && tabbedTo.contains(QStringLiteral("Next page")),
                 qPrintable(tabbedTo.join(QStringLiteral(", "))));
    }

    // A screen reader finds a name on every widget of the window that takes the focus, through
    // Qt's accessibility interfaces, and on the page view a description too.
    void everyFocusableWidgetHasAnAccessibleName()
    {
        Fixture f;
        f.report.exporter = Export{{QStringLiteral("CSV file (*.csv)")}, [](int) { return QByteArray("a\n"); }};
        f.report.appendices << Appendix{QStringLiteral("Selection page"), QStringLiteral("selection-page"), false,
                                        [](PageStore&, const QPaintDevice&) {}, {}};
        PreviewWindow w(f.report, f.reportError);
        w.show();
        QStringList unnamed;
        int focusable = 0;
        // findChildren is recursive, so toolbar buttons and nested widgets count; widgets that
        // take no focus, or would stay hidden when the window shows, are skipped.
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&w))
                continue;
            ++focusable;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            // A name of only spaces counts as none; the message lists the class and object name of
            // each unnamed widget.
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                               + widget->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        QVERIFY(focusable >= 15); // the page view and the toolbar's buttons
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(w.previewWidget());
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Report pages"));
        // The page view must carry a non-empty description besides its name.
        QVERIFY(!view->text(QAccessible::Description).isEmpty());
        w.close();
    }

    // Esc in the progress window cancels the print as its Cancel button does: the rows still to
    // come are not generated and nothing reaches the printer; the preview stays.
    void escapeCancelsPrinting_data()
    {
        QTest::addColumn<int>("atRow"); // of the print's generation, after the preview's 90
        QTest::addColumn<int>("rowsPrinted");
        // With 90 rows the screen's generation prints 90 rows first; Esc queued after the print's
        // 10th row leaves its other 80 ungenerated, while Esc queued after its 90th lands before
        // any page is sent.
        QTest::newRow("while the print is generated: the rest is not") << 10 << 10;
        QTest::newRow("as the pages are about to be sent: none is") << 90 << 90;
    }

    void escapeCancelsPrinting()
    {
        QFETCH(int, atRow);
        QFETCH(int, rowsPrinted);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("cancelled.pdf"));
        // 90 rows fill four pages, which whenShown waits for below.
        Fixture f(QStringLiteral("Long"), 90);
        QObject context;
        // The PDF file appears only if pages are sent, so its absence shows the cancel stopped the
        // output.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        bool escapeSent = false, openAfter = false;
        QString message;
        whenShown(
            &context, QStringLiteral("Long"),
            [&](PreviewWindow& w) {
                // Replaces the window's printer for the next print; cleared again once the print
                // returns.
                w.setPrinterForTesting(&printer);
                // Esc with the next handling of events: before the next row, or after the last
                // one, before the first page is sent.
                f.afterRow = [&] {
                    if (f.beforePrints == 2 && f.rowPrints == 90 + atRow && !escapeSent)
                        QTimer::singleShot(0, &context, [&] {
                            QWidget* progress = QApplication::activeModalWidget();
                            QVERIFY(progress);
                            QTest::keyClick(progress, Qt::Key_Escape);
                            escapeSent = true;
                        });
                };
                // Returns only when the print has ended, cancelled or not, as the reads below rely
                // on.
                w.action(PreviewWindow::Print)->trigger();
                w.setPrinterForTesting(nullptr);
                // The preview must still be shown and the progress window gone.
                openAfter = w.isVisible() && !QApplication::activeModalWidget();
                message = w.messageText();
            },
            4);
        previewUntilClosed(f.report, f.reportError);

        QVERIFY(escapeSent);
        QVERIFY(openAfter);
        QCOMPARE(f.beforePrints, 2);
        QCOMPARE(f.rowPrints, 90 + rowsPrinted);
        QVERIFY2(!QFileInfo::exists(pdf), "the cancelled print was sent");
        // A cancel writes no status message and reports nothing to the owner.
        QCOMPARE(message, QString());
        QVERIFY(f.errors.isEmpty());
    }

    // Save as PDF proposes the report's name in the documents folder, then in the folder the
    // user saved to last (remembered in the user's settings, so the next preview has it too);
    // ".pdf" is added before the question whether to replace a file, and the status line says
    // where the file went.
    void saveAsPdfProposesAndAsks()
    {
        QTemporaryDir home;
        // HOME and the config folder point into a temporary folder so the documents folder and the
        // saved settings land there; the guard puts both back however the test ends.
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        // Documents under HOME is where the first proposal is expected; reports is the second
        // folder saved to.
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        QDir(home.path()).mkpath(QStringLiteral("reports"));
        const QString documents = QDir(home.filePath(QStringLiteral("Documents"))).absolutePath();
        const QString reports = QDir(home.filePath(QStringLiteral("reports"))).absolutePath();

        Fixture f;
        // The proposal takes this name with ".pdf" added.
        f.report.suggestedFileName = QStringLiteral("Insurance statistics 2026-11");
        QObject context;
        QString firstProposal, dialogProposal, savedMessage, secondProposal, answeredNoMessage;
        QStringList questions;
        bool keptOnNo = false, firstSaved = false;
        whenShown(&context, QString(), [&](PreviewWindow& w) {
            firstProposal = w.proposedPdfName();
            // The dialog opens on the proposal; Enter takes it.
            test::whenModal<QFileDialog>(&context, [&](QFileDialog& dialog) {
                dialogProposal = dialog.selectedFiles().value(0);
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                QTest::keyClick(name, Qt::Key_Return);
            });
            w.action(PreviewWindow::SaveAsPdf)->trigger();
            // Saving finishes before trigger returns, so the file must exist now.
            firstSaved = QFileInfo::exists(firstProposal);
            savedMessage = w.messageText();

            // "daily" becomes "daily.pdf", which exists: asked, and No keeps it as it was.
            QFile existing(QDir(reports).filePath(QStringLiteral("daily.pdf")));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("kept");
            existing.close();
            test::whenModal<QMessageBox>(&context, [&](QMessageBox& box) {
                questions << box.text();
                box.button(QMessageBox::No)->click();
            });
            // Given without suffix; the question names daily.pdf, so the suffix is added before
            // the existence check. No makes saveAsPdfTo return false and leaves file and status
            // message as they were.
            QVERIFY(!w.saveAsPdfTo(QDir(reports).filePath(QStringLiteral("daily"))));
            answeredNoMessage = w.messageText();
            QFile kept(existing.fileName());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            keptOnNo = kept.readAll() == "kept";
            kept.close();
            test::whenModal<QMessageBox>(&context, [&](QMessageBox& box) {
                questions << box.text();
                box.button(QMessageBox::Yes)->click();
            });
            // Yes replaces the file and returns true; its message is appended after a '|' for the
            // single comparison below.
            QVERIFY(w.saveAsPdfTo(QDir(reports).filePath(QStringLiteral("daily"))));
            savedMessage += QLatin1Char('|') + w.messageText();
        });
        previewUntilClosed(f.report, f.reportError);
        // The next preview, in a new window, proposes the folder used last.
        PreviewWindow next(f.report, f.reportError);
        secondProposal = next.proposedPdfName();

        QCOMPARE(firstProposal, QDir(documents).filePath(QStringLiteral("Insurance statistics 2026-11.pdf")));
        QCOMPARE(dialogProposal, firstProposal);
        QVERIFY(firstSaved);
        // Both questions name the file alone, not its folder.
        QCOMPARE(questions, QStringList(2, QStringLiteral("daily.pdf already exists.\nDo you want to replace it?")));
        QVERIFY(keptOnNo);
        QCOMPARE(answeredNoMessage, QStringLiteral("Saved to ") + firstProposal); // unchanged by the No
        QCOMPARE(savedMessage, QStringLiteral("Saved to %1|Saved to %2")
                                   .arg(firstProposal, QDir(reports).filePath(QStringLiteral("daily.pdf"))));
        // The replaced file holds the report, whose figure reads Figure 1.
        QVERIFY(test::pdfText(QDir(reports).filePath(QStringLiteral("daily.pdf"))).contains(QStringLiteral("Figure 1")));
        QCOMPARE(secondProposal, QDir(reports).filePath(QStringLiteral("Insurance statistics 2026-11.pdf")));
        QVERIFY(f.errors.isEmpty());
    }

    // Paging, zooming and turning the paper show the stored pages again; the report is
    // not generated again for the screen.
    void pagingAndZoomingReplayTheStore()
    {
        // 60 rows make three pages.
        Fixture f(QStringLiteral("Long"), 60);
        QObject context;
        QStringList statuses;
        int pagesAfterTurning = 0;
        double zoomBefore = 0, zoomAfter = 0;
        QPrintPreviewWidget::ZoomMode widthMode{}, actualMode{};
        double actualFactor = 0;
        whenShown(
            &context, QStringLiteral("Long"),
            [&](PreviewWindow& w) {
                // Activated so the key clicks reach the window.
                w.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&w));
                statuses << w.statusText();
                // Statuses from page 1: End goes to 3, PageUp to 2, Home to 1, two PageDowns to 2
                // and 3, and a last PageDown stays on 3, giving the seven texts compared below.
                for (Qt::Key key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_PageDown,
                                    Qt::Key_PageDown, Qt::Key_PageDown}) {
                    QTest::keyClick(&w, key);
                    statuses << w.statusText();
                }
                w.action(PreviewWindow::ZoomToWidth)->trigger();
                widthMode = w.previewWidget()->zoomMode();
                // Actual size is a custom zoom of exactly 1.0, which Ctrl+Plus then enlarges.
                w.action(PreviewWindow::ZoomActualSize)->trigger();
                actualMode = w.previewWidget()->zoomMode();
                actualFactor = w.previewWidget()->zoomFactor();
                zoomBefore = w.previewWidget()->zoomFactor();
                QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
                zoomAfter = w.previewWidget()->zoomFactor();
                // Turning the paper and back, then pagesChanged(), must redraw from the store:
                // still three pages, and no new generation, so beforePrints stays 1 and rowPrints
                // 60.
                w.previewWidget()->setLandscapeOrientation();
                w.previewWidget()->setPortraitOrientation();
                w.pagesChanged();
                pagesAfterTurning = w.previewWidget()->pageCount();
            },
            3);
        previewUntilClosed(f.report, f.reportError);

        QCOMPARE(statuses, (QStringList{"Page 1 of 3", "Page 3 of 3", "Page 2 of 3", "Page 1 of 3",
                                        "Page 2 of 3", "Page 3 of 3", "Page 3 of 3"}));
        QCOMPARE(widthMode, QPrintPreviewWidget::FitToWidth);
        QCOMPARE(actualMode, QPrintPreviewWidget::CustomZoom);
        QCOMPARE(actualFactor, 1.0);
        QVERIFY(zoomAfter > zoomBefore);
        QCOMPARE(pagesAfterTurning, 3);
        QCOMPARE(f.beforePrints, 1);
        QCOMPARE(f.rowPrints, 60);
    }

    void printing_data()
    {
        QTest::addColumn<bool>("failFigure");
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("notPrinted");
        QTest::addColumn<QStringList>("errors");
        // In the second row failFigure makes the figure's step throw during the print only; the
        // heading drawn before it still reaches the PDF, and the error reaches the owner.
        QTest::newRow("a print generates anew and shows today's figure")
            << false << QPageLayout::Portrait << QStringList{"Quorvel Statistics", "Figure 2", "Row 1", "End of report"}
            << QStringList{"Figure 1"} << QStringList{};
        QTest::newRow("a failing print step: what was drawn is printed, the error is shown")
            << true << QPageLayout::Portrait << QStringList{"Quorvel Statistics"}
            << QStringList{"Figure", "Row", "End of report"} << QStringList{"Figures are not available"};
        // Landscape must still put the whole page, footer included, on the sheet.
        QTest::newRow("turned to landscape: the whole page on the sheet, the foot included")
            << false << QPageLayout::Landscape
            << QStringList{"Quorvel Statistics", "Figure 2", "Row 1", "End of report"} << QStringList{"Figure 1"}
            << QStringList{};
    }

    void printing()
    {
        QFETCH(bool, failFigure);
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, notPrinted);
        QFETCH(QStringList, errors);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("print.pdf"));
        Fixture f;
        // Document data the printed PDF must carry, checked below through pdfinfo's Title, Subject
        // and Creator lines.
        f.report.document = {QStringLiteral("Statistics for a quarter"), QStringLiteral("localhost:practice.fdb"),
                             QStringLiteral("Quorvel Insurance Statistics")};
        QObject context;
        QString shownBefore, shownAfter, statusAfter, messageAfter;
        bool openAfter = false;
        whenShown(&context, QString(), [&](PreviewWindow& w) {
            shownBefore = w.store().pages.value(0).plainText();
            // Lives only inside the check, so the window's printer is reset to null before the
            // lambda ends.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageOrientation(orientation);
            w.setPrinterForTesting(&printer);
            // Changed after the screen's generation, so the PDF tells whether the print generated
            // anew.
            f.figure = QStringLiteral("Figure 2"); // the figures changed since the preview was made
            // Set only now, so the screen's generation succeeds and just the print can fail.
            f.failFigure = failFigure;
            w.action(PreviewWindow::Print)->trigger();
            w.setPrinterForTesting(nullptr);
            openAfter = w.isVisible() && !QApplication::activeModalWidget();
            shownAfter = w.store().pages.value(0).plainText();
            statusAfter = w.statusText();
            messageAfter = w.messageText();
        });
        previewUntilClosed(f.report, f.reportError);

        // The status line says where the job went, a failed print excepted.
        QCOMPARE(messageAfter, failFigure ? QString() : QStringLiteral("Sent to %1: 1 page").arg(pdf));
        // Two generations in every row, the failing one too, since both steps count before they
        // can throw.
        QCOMPARE(f.beforePrints, 2);
        QCOMPARE(f.figurePrints, 2);
        QVERIFY(openAfter);
        // The print works on pages of its own: the screen's store keeps Figure 1 and stays at page
        // 1 of 1.
        QCOMPARE(shownAfter, shownBefore);
        QVERIFY(shownBefore.contains(QStringLiteral("Figure 1")));
        QCOMPARE(statusAfter, QStringLiteral("Page 1 of 1"));
        // Even a failed print sends what was drawn, so the file exists in every row.
        QVERIFY2(QFileInfo::exists(pdf), "nothing reached the printer");
        const QString text = test::pdfText(pdf);
        for (const QString& line : printed)
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" is missing from:\n") + text));
        for (const QString& line : notPrinted)
            QVERIFY2(!text.contains(line), qPrintable(line + QStringLiteral(" was printed:\n") + text));
        // A failure reaches the owner once the event that printed is over.
        QVERIFY(test::waitUntil([&] { return f.errors.size() >= errors.size(); }));
        QCOMPARE(f.errors, errors);
        // Needs the pdfinfo tool; if it cannot start, waitForFinished returns false and the test
        // fails.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QByteArray infoText = info.readAllStandardOutput();
        // pdfinfo reports the page size as width x height in points; landscape swaps the two
        // numbers.
        QVERIFY(infoText.contains(orientation == QPageLayout::Landscape ? "842 x 595" : "595 x 842"));
        // Printed to a file, the PDF says what it is, as a saved one does.
        QVERIFY2(infoText.contains("Title:           Statistics for a quarter\n"), infoText.constData());
        QVERIFY2(infoText.contains("Subject:         localhost:practice.fdb\n"), infoText.constData());
        QVERIFY2(infoText.contains("Creator:         Quorvel Insurance Statistics\n"), infoText.constData());
    }

    // A report of several pages is numbered "Page N of M" at every page's foot, M counting the
    // appendix's pages while it is shown: turning it on or off numbers the pages again.
    void pageNumbersCountTheAppendixWhileItIsShown()
    {
        // 60 rows: three report pages before any appendix.
        Fixture f(QStringLiteral("Numbered"), 60);
        // A page-number element added to the footer band, the last of the fixture's bands.
        Element number = label(QStringLiteral("Number"), 0, QString());
        number.kind = Element::PageNumber;
        f.report.bands.last().elements << number;
        f.report.appendices << Appendix{QStringLiteral("Appendix"), QStringLiteral("selection-page"), false,
                                     [](PageStore& store, const QPaintDevice&) {
                                         for (int i = 0; i < 2; ++i) {
                                             Page page;
                                             PageItem item;
                                             item.kind = PageItem::Text;
                                             item.pageNumber = true;
                                             page.items << item;
                                             store.pages << page;
                                         }
                                         numberPages(store);
                                     },
                                     {}};
        // Collects the text of every page-number item in page order.
        auto numbers = [](const PageStore& store) {
            QStringList out;
            for (const Page& page : store.pages)
                for (const PageItem& item : page.items)
                    if (item.pageNumber)
                        out << item.text;
            return out;
        };
        QObject context;
        QStringList before, on, off;
        int reportPages = 0;
        whenShown(
            &context, QStringLiteral("Numbered"),
            [&](PreviewWindow& w) {
                reportPages = w.store().pageCount();
                before = numbers(w.store());
                // Toggling on and then off rebuilds the store at once each time, with the numbers
                // back to "of 3" at the end.
                w.appendixAction()->trigger();
                on = numbers(w.store());
                w.appendixAction()->trigger();
                off = numbers(w.store());
            },
            3);
        previewUntilClosed(f.report, f.reportError);
        QCOMPARE(reportPages, 3);
        const QStringList three{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"};
        QCOMPARE(before, three);
        QCOMPARE(on, (QStringList{"Page 1 of 5", "Page 2 of 5", "Page 3 of 5", "Page 4 of 5", "Page 5 of 5"}));
        QCOMPARE(off, three);
    }

    // Two appendices follow the report in their order, each turned on and off by its own toggle.
    void appendicesFollowInTheirOrder()
    {
        Fixture f(QStringLiteral("Two appendices"));
        // Each appendix adds one page whose only text is its own name.
        for (const QString& name : {QStringLiteral("First"), QStringLiteral("Second")})
            f.report.appendices << Appendix{name, QStringLiteral("selection-page"), false,
                                            [name](PageStore& store, const QPaintDevice&) {
                                                Page page;
                                                PageItem item;
                                                item.kind = PageItem::Text;
                                                item.text = name;
                                                page.items << item;
                                                store.pages << page;
                                            },
                                            {}};
        // Skips page 0, the report, which with one row fits one page, and lists the remaining
        // pages' trimmed text.
        auto lastTexts = [](const PageStore& store) {
            QStringList out;
            for (qsizetype i = 1; i < store.pages.size(); ++i)
                out << store.pages[i].plainText().trimmed();
            return out;
        };
        QObject context;
        QStringList second, both, first;
        whenShown(&context, QStringLiteral("Two appendices"), [&](PreviewWindow& w) {
            // Looking up by caption and by index must give the same toggle.
            QCOMPARE(w.appendixAction(QStringLiteral("Second")), w.appendixAction(1));
            w.appendixAction(1)->trigger();
            second = lastTexts(w.store());
            // First, turned on after Second, still comes first: the order is that of the appendix
            // list, not of the toggling.
            w.appendixAction(0)->trigger();
            both = lastTexts(w.store());
            w.appendixAction(1)->trigger();
            first = lastTexts(w.store());
        });
        previewUntilClosed(f.report, f.reportError);
        QCOMPARE(second, QStringList{"Second"});
        QCOMPARE(both, (QStringList{"First", "Second"}));
        QCOMPARE(first, QStringList{"First"});
    }

    // Export writes the type that the file's suffix names, whole or not at all.
    void exportWritesTheTypeItsSuffixNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QByteArray>("content"); // what the file holds afterwards
        // The chosen filter follows the suffix, case ignored: .xlsx is filter 0 and .CSV filter 1,
        // while .ods matches no filter and must fail.
        QTest::newRow("a workbook") << "figures.xlsx" << false << QByteArray("workbook");
        QTest::newRow("a CSV file, the suffix in capitals") << "figures.CSV" << false << QByteArray("csv");
        QTest::newRow("an unknown suffix: nothing written") << "figures.ods" << true << QByteArray("as it was");
        // A name starting with "broken" makes the exporter throw, and the old content must
        // survive.
        QTest::newRow("the content fails: the file as it was") << "broken.xlsx" << true << QByteArray("as it was");
    }

    void exportWritesTheTypeItsSuffixNames()
    {
        QFETCH(QString, file);
        QFETCH(bool, fails);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        {
            QFile existing(path);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("as it was");
        }
        Fixture f;
        f.report.exporter = Export{{QStringLiteral("Excel workbook (*.xlsx)"), QStringLiteral("CSV (*.csv)")},
                                   [&](int filter) -> QByteArray {
                                       if (file.startsWith(QLatin1String("broken")))
                                           throw Error(QStringLiteral("The workbook could not be made"));
                                       return filter == 0 ? "workbook" : "csv";
                                   }};
        PreviewWindow w(f.report, f.reportError);
        QVERIFY(w.action(PreviewWindow::Export));
        QCOMPARE(w.action(PreviewWindow::Export)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        bool failed = false;
        try {
            // Called directly, with no dialog; a failure comes back as an Error, the only type
            // caught here.
            w.exportTo(path);
        } catch (const Error&) {
            failed = true;
        }
        QCOMPARE(failed, fails);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), content);
        // Whatever the outcome, only the target file is left in the folder, hidden files counted.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no scratch file left
    }

    // Without an exporter the window has no Export command.
    void noExportWithoutAnExporter()
    {
        Fixture f;
        PreviewWindow w(f.report, f.reportError);
        // action() returns null for a command the window doesn't have.
        QVERIFY(!w.action(PreviewWindow::Export));
    }

    // The setup dialog works on the window's printer, so what is chosen there (here set
    // directly, as the dialog would) holds for the following prints.
    void printerSetupChoicesHoldForPrints()
    {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("range.pdf"));
        Fixture f(QStringLiteral("Long"), 60);
        QObject context;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPrinter* dialogPrinter = nullptr;
        whenShown(
            &context, QStringLiteral("Long"),
            [&](PreviewWindow& w) {
                w.setPrinterForTesting(&printer);
                // Rejecting leaves the printer's settings as the test then sets them directly.
                test::whenModal<QPrintDialog>(&context, [&](QPrintDialog& dialog) {
                    dialogPrinter = dialog.printer();
                    dialog.reject();
                });
                // The dialog must be given the very printer the window prints on, compared by
                // address below.
                w.action(PreviewWindow::PrinterSetup)->trigger();
                // Pages 2 to 3, two copies: four pages in all, the same pair twice.
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(2, 3);
                printer.setCopyCount(2);
                w.action(PreviewWindow::Print)->trigger();
                w.setPrinterForTesting(nullptr);
            },
            3);
        previewUntilClosed(f.report, f.reportError);

        QCOMPARE(dialogPrinter, &printer);
        QCOMPARE(f.beforePrints, 2);
        QStringList firstRows;
        // The extracted text is split into pages at form feeds, each reduced to its first line.
        for (const QString& page : test::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts))
            firstRows << page.section(QLatin1Char('\n'), 0, 0).trimmed();
        // Pages 2 and 3 start with the rows that did not fit on page 1.
        QCOMPARE(firstRows.size(), 4);
        // The second copy repeats the first page by page: 2, 3, 2, 3.
        QCOMPARE(firstRows[0], firstRows[2]);
        QCOMPARE(firstRows[1], firstRows[3]);
        QVERIFY2(firstRows[0].startsWith(QStringLiteral("Row ")) && firstRows[0] != QStringLiteral("Row 1"),
                 qPrintable(firstRows.join(QLatin1Char('|'))));
    }

    void withoutPrinterPrintingDoesNothing()
    {
        // Only meaningful where no printer exists; initTestCase already hides the print queues.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("a printer is installed on this machine");
        Fixture f;
        QObject context;
        QStringList windowsWhilePrinting;
        bool dialogShown = false;
        whenShown(&context, QString(), [&](PreviewWindow& w) {
            // A dialog that opened would wait for an answer: close it and remember it.
            QTimer::singleShot(0, &context, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    dialogShown = true;
                    modal->close();
                }
            });
            // With no printer both commands must do nothing: no generation beyond the screen's
            // (beforePrints stays 1), no dialog, no extra top-level window and no error.
            w.action(PreviewWindow::Print)->trigger();
            w.action(PreviewWindow::PrinterSetup)->trigger();
            QCoreApplication::processEvents();
            windowsWhilePrinting = test::openTopLevelWindows();
        });
        previewUntilClosed(f.report, f.reportError);

        QCOMPARE(f.beforePrints, 1);
        QVERIFY(!dialogShown);
        QCOMPARE(windowsWhilePrinting.size(), 1);
        QVERIFY(f.errors.isEmpty());
    }

    void failingGenerationEndsThePreview_data()
    {
        QTest::addColumn<bool>("failBeforePrint");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("figurePrints");
        // A failing before-print step stops before any print step; a failing figure step has run
        // once; in both rows the detail band's rows never print.
        QTest::newRow("the before-print step fails") << true << "The statement was rejected" << 0;
        QTest::newRow("a print step fails") << false << "Figures are not available" << 1;
    }

    void failingGenerationEndsThePreview()
    {
        QFETCH(bool, failBeforePrint);
        QFETCH(QString, message);
        QFETCH(int, figurePrints);
        Fixture f;
        f.failBeforePrint = failBeforePrint;
        f.failFigure = !failBeforePrint;
        // The holder handed to the preview; the weak_ptr shows when the window lets go of it.
        auto owner = std::make_shared<int>(0);
        const std::weak_ptr<int> held = owner;
        // Nothing here closes the window: the failure must, or this wait never ends.
        previewUntilClosed(f.report, f.reportError, std::move(owner)); // closed by the failure
        // The error is delivered afterwards, so it is awaited.
        QVERIFY(test::waitUntil([&] { return !f.errors.isEmpty(); }));
        QCOMPARE(f.errors, QStringList{message});
        QCOMPARE(f.figurePrints, figurePrints);
        QCOMPARE(f.rowPrints, 0);
        QVERIFY2(held.expired(), "the report's holder outlived the failed preview");
    }

    void closingStopsTheGeneration_data()
    {
        QTest::addColumn<bool>("afterFirstRow"); // otherwise while the before-print step runs apart
        QTest::addColumn<int>("figurePrints");
        QTest::addColumn<int>("rowPrints");
        // Closed during a before-print step that runs apart: nothing else prints; closed from the
        // first row's step: the other four rows are not generated.
        QTest::newRow("closed while the before-print step runs") << false << 0 << 0;
        QTest::newRow("closed after the first of five rows") << true << 1 << 1;
    }

    void closingStopsTheGeneration()
    {
        QFETCH(bool, afterFirstRow);
        QFETCH(int, figurePrints);
        QFETCH(int, rowPrints);
        Fixture f(QString(), 5);
        QObject context;
        bool stopAsked = false;
        if (afterFirstRow) {
            // Closes from inside a row's print step, in the middle of the generation.
            f.afterRow = [&] { closePreviewWindows(); }; // as a print step's own window might
        } else {
            // A step that runs apart and ends only when asked to stop; the window closes as
            // the user's close would, with the next handling of events.
            f.report.startBeforePrint = [&](QWidget*, std::function<void(std::exception_ptr)> done) {
                ++f.beforePrints;
                // Installed by the running step, so a stop means something only while it runs; it
                // records the request and finishes the step with an Error on the next turn of the
                // event loop, after stop has returned.
                f.report.stopBeforePrint = [&, done] {
                    stopAsked = true;
                    QTimer::singleShot(0, &context, [done] {
                        done(std::make_exception_ptr(Error(QStringLiteral("The statement was stopped"))));
                    });
                };
                // The close comes on the next turn, with the step still running.
                QTimer::singleShot(0, &context, &closePreviewWindows);
            };
        }
        previewUntilClosed(f.report, f.reportError);

        QCOMPARE(f.beforePrints, 1);
        QCOMPARE(stopAsked, !afterFirstRow);
        QCOMPARE(f.figurePrints, figurePrints);
        QCOMPARE(f.rowPrints, rowPrints);
        QVERIFY(test::waitUntil([] { return previewWindows().isEmpty(); }));
        // Though done received an Error, a close by the user reports nothing.
        QCOMPARE(f.errors, QStringList{}); // closed by the user: nothing to report
    }

    // Two previews share nothing: the second opens while the first is open, and closing the
    // first frees the first's report at once, whatever the second does.
    void previewsAreIndependent()
    {
        Fixture first(QStringLiteral("First"));
        Fixture second(QStringLiteral("Second"));
        auto firstOwner = std::make_shared<int>(1);
        auto secondOwner = std::make_shared<int>(2);
        const std::weak_ptr<int> firstHeld = firstOwner, secondHeld = secondOwner;
        // Both open at once: preview returns without waiting for the first window to close.
        const QPointer<PreviewWindow> firstWindow = preview(first.report, first.reportError, std::move(firstOwner));
        const QPointer<PreviewWindow> secondWindow = preview(second.report, second.reportError, std::move(secondOwner));
        QVERIFY(firstWindow && firstWindow->isVisible() && secondWindow && secondWindow->isVisible());
        QVERIFY(!firstHeld.expired() && !secondHeld.expired());
        // Closing the first must free its holder only; the second keeps its holder, its window and
        // its page.
        firstWindow->close();
        QVERIFY(test::waitUntil([&] { return !firstWindow; }));
        QVERIFY(firstHeld.expired());
        QVERIFY(secondWindow && secondWindow->isVisible() && !secondHeld.expired());
        QCOMPARE(secondWindow->store().pages.value(0).plainText(),
                 QStringLiteral("Quorvel Statistics\nFigure 1\nRow 1\nEnd of report"));
        secondWindow->close();
        QVERIFY(test::waitUntil([&] { return !secondWindow; }));
        QVERIFY(secondHeld.expired());
        // Each report was generated once: nothing of one preview's run reached the other.
        QCOMPARE(first.beforePrints, 1);
        QCOMPARE(second.beforePrints, 1);
    }

    // The preview returns at once; the window keeps what holds the report until it goes, and
    // closeNow() lets go of it at once (the connection it reads is about to close).
    void theWindowOwnsTheReportsHolder_data()
    {
        QTest::addColumn<bool>("now");
        QTest::newRow("closed: freed as the window goes") << false;
        QTest::newRow("closed now: freed before the call returns") << true;
    }

    void theWindowOwnsTheReportsHolder()
    {
        QFETCH(bool, now);
        Fixture f;
        auto owner = std::make_shared<int>(0);
        const std::weak_ptr<int> held = owner;
        const QPointer<PreviewWindow> window = preview(f.report, f.reportError, std::move(owner));
        QVERIFY(window && window->isVisible());
        QVERIFY(!held.expired());
        if (now) {
            // closeNow must drop the holder before returning; the window itself is still awaited
            // below.
            window->closeNow();
            QVERIFY(held.expired());
        } else {
            // A plain close frees the holder only when the window is destroyed, which the wait
            // below allows.
            window->close();
        }
        QVERIFY(test::waitUntil([&] { return !window; }));
        QVERIFY(held.expired());
    }
};

int main(int argc, char** argv)
{
    // Widgets need a QApplication; qExec runs every private slot of the test object with the
    // command line's options.
    QApplication app(argc, argv);
    PreviewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_preview.moc"
