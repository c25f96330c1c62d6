// A long report: the statements run while the wizard stays alive, a progress window names
// the step, and Cancel ends the run as if Report had not been pressed. The practice's PATPER
// is a view here that takes the server many seconds while SLOW_SCAN says so, and answers at
// once otherwise, so the same database gives a long run to cancel and a quick one to check.
#include "FakeSeams.h"
#include "PrintedFigures.h"
#include "ServerWatch.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "fixtures/TinyPractice.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/widgets/TickGrid.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/ReportElements.h"
#include "report/StatementRunner.h"

#include <QLabel>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

using namespace quorvel;
using test::recordOf;
namespace tiny = fixtures::tiny;

namespace {

const char* const slowPatper =
    "create table patper_rows (accnumber integer not null, surname varchar(30), firstname varchar(30), "
    "comnumber integer, referral varchar(40));\n"
    "commit;\n"
    "insert into patper_rows select accnumber, surname, firstname, comnumber, referral from patper;\n"
    "create table slow_scan (slow integer);\n"
    "insert into slow_scan values (0);\n"
    "commit;\n"
    "drop table patper;\n"
    "commit;\n"
    // The count is the same whatever the row: the server works it out once per statement.
    "create view patper (accnumber, surname, firstname, comnumber, referral) as "
    "select accnumber, surname, firstname, comnumber, referral from patper_rows "
    "where (select slow from slow_scan) = 0 or (select count(*) from rdb$fields a, rdb$fields b, "
    "rdb$fields c, (select first 8 1 x from rdb$fields) d) > 0;\n";

ProgressWindow* progressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<ProgressWindow*>(w); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// Far below how long the slow statement runs by itself, far above how long a loaded machine
// takes to show a window or drop a cancelled statement.
constexpr int slowStatementDeadline = 20000;

} // namespace

class LongReportTest : public QObject {
    Q_OBJECT
    QString path_;

    void setSlow(bool slow)
    {
        test::runIsql(path_, QStringLiteral("update slow_scan set slow = %1;").arg(slow ? 1 : 0));
    }

    // Statements of other connections that the server is running on the practice database.
    int runningStatements()
    {
        const QString out = test::runIsql(
            path_, QStringLiteral("select 'running=' || count(*) from mon$statements where mon$state = 1 "
                                  "and mon$attachment_id <> current_connection;"));
        const qsizetype at = out.indexOf(QStringLiteral("running="));
        return at < 0 ? -1 : out.mid(at + 8).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    }

    // Shows the wizard, logs in, ticks the fixture's selection (two companies, three GPs and two
    // consultants) and its quarter, and goes to the last page, where Report is.
    void prepare(TfrmMain& w)
    {
        const test::WizardParts ui(w);
        w.skipStartLogin(); // logged in here, not through the chooser
        w.show();
        w.Connect(QStringLiteral("LOCALHOST"), path_, test::firebirdUser(), test::firebirdPassword());
        ui.Ins->model()->toggle(recordOf(ui.Ins, grid::comnumber, 23), 2);
        ui.Ins->model()->toggle(recordOf(ui.Ins, grid::comnumber, 24), 2);
        for (const char* gp : {tiny::drMueller, "Dr O'Neill", "Dr Patel"})
            ui.GPGrid->model()->toggle(recordOf(ui.GPGrid, QString(grid::field::referral), QString::fromLatin1(gp)), 1);
        for (const char* cons : {"Mr Hughes (Ortho)", "Ms Khan (Derm)"})
            ui.ConsGrid->model()->toggle(recordOf(ui.ConsGrid, QString(grid::field::referral), QString::fromLatin1(cons)), 1);
        const tiny::Date start = tiny::quarter.start, end = tiny::quarter.end;
        ui.StartDate->setDate(QDate(start.year, start.month, start.day));
        ui.Enddate->setDate(QDate(end.year, end.month, end.day));
        for (int i = 0; i < 3; ++i)
            w.nextClick();
    }

    // Presses Report and returns the texts of the preview's first page, closing the preview.
    static QMap<QString, QString> report(TfrmMain& w)
    {
        const test::WizardParts ui(w);
        QMap<QString, QString> texts;
        QTest::mouseClick(ui.cxButton1, Qt::LeftButton);
        test::previewed([&](reporting::PreviewWindow& preview) { texts = test::printedTexts(preview.store().pages[0]); });
        return texts;
    }

    // The run is over and its windows are gone: the wizard alone is left.
    static bool runOver()
    {
        return test::waitUntil([] { return !StatementRunner::busy() && test::openTopLevelWindows().size() == 1; });
    }

    // The page shows the fixture's figures for its quarter.
    static void checkFigures(const QMap<QString, QString>& texts)
    {
        const QMap<QString, QString> expected = test::printedFigures(tiny::quarter);
        for (auto [element, text] : expected.asKeyValueRange())
            QCOMPARE(texts.value(element), text);
        QVERIFY2(texts.value(QString(quorvel::elementName::QRLabel12))
                     .startsWith(test::practiceSentenceStart(tiny::quarter)),
                 qPrintable(texts.value(QString(quorvel::elementName::QRLabel12))));
    }

    QTemporaryDir config_;

    // The user's setting that runs the report's statements one after the other.
    void setOneAtATime(bool oneAtATime)
    {
        QSettings settings(config_.filePath(QStringLiteral("quorvel/quorvel.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Report/oneAttachment"), oneAtATime);
    }

    // This process's attachments to the practice database.
    int attachments() { return test::attachmentCount(path_, QCoreApplication::applicationPid()); }

    // Ends this process's further attachments from the server's side, as an administrator
    // would; the wizard's own connection (the first) stays.
    void endFurtherAttachments()
    {
        test::runIsql(path_, QStringLiteral("delete from mon$attachments where mon$remote_pid = %1 and "
                                            "mon$attachment_id > (select min(mon$attachment_id) from mon$attachments "
                                            "where mon$remote_pid = %1);")
                                 .arg(QCoreApplication::applicationPid()));
    }

    // How many of the four statements the server runs at once: one each on as many
    // attachments as the machine has cores (two to four), or one.
    static int statementsAtOnce(bool oneAtATime)
    {
        return oneAtATime ? 1 : std::clamp(QThread::idealThreadCount(), 2, 4);
    }

private slots:
    void initTestCase()
    {
        // The window keeps its place in the user's settings: a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        path_ = test::makePracticeDatabase(QStringLiteral("longreport-tiny.fdb"));
        test::runIsql(path_, QString::fromLatin1(slowPatper));
    }

    void cleanup()
    {
        setSlow(false);
        setOneAtATime(false);
        test::verifyNoWindowLeft();
    }

    // Cancel through the progress window (the button, or Esc): no preview, no error box, the
    // server's statements gone at once, the wizard as it was; the next Report gives the figures.
    // The window names the statements running: the first alone when they run one after the
    // other, the first of each attachment when they run at once.
    void cancelEndsTheRunAsIfNeverStarted_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("oneAtATime");
        QTest::newRow("the Cancel button, statements at once") << false << false;
        QTest::newRow("Esc, statements at once") << true << false;
        QTest::newRow("the Cancel button, one at a time") << false << true;
        QTest::newRow("Esc, one at a time") << true << true;
    }

    void cancelEndsTheRunAsIfNeverStarted()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, oneAtATime);
        const QStringList captions{QStringLiteral("Counting the selected companies' treatments"),
                                   QStringLiteral("Counting the GP referrals"),
                                   QStringLiteral("Counting the consultant referrals"),
                                   QStringLiteral("Counting the whole practice")};
        const int atOnce = statementsAtOnce(oneAtATime);
        const QString expectedStep = captions.mid(0, atOnce).join(QLatin1Char('\n'));
        setOneAtATime(oneAtATime);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        prepare(w);
        setSlow(true);

        QTest::mouseClick(ui.cxButton1, Qt::LeftButton); // returns at once
        QVERIFY(test::waitUntil([] { return progressWindow() != nullptr; }));
        ProgressWindow* progress = progressWindow();
        // Every attachment's first statement at the server, and named.
        QString step;
        int runningBefore = 0;
        QVERIFY(test::waitUntil([&] {
            step = progress->stepLabel()->text();
            runningBefore = runningStatements();
            return step == expectedStep && runningBefore == atOnce;
        }));
        QVERIFY(progress->elapsedLabel()->text().startsWith(QStringLiteral("Time so far: 0:0")));
        QCOMPARE(QApplication::activeModalWidget(), progress);
        if (byKey)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
        QVERIFY(runOver());

        QCOMPARE(step, expectedStep);
        QCOMPARE(runningBefore, atOnce);
        // The server drops the statement as soon as it sees the cancel; left alone, the slow
        // statement would run for far longer than this deadline. (How soon the wizard is usable
        // again is measured by the desktop benchmark, not asserted here.)
        QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), 0, slowStatementDeadline);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        QVERIFY(!test::shownPreview());
        QVERIFY(!progressWindow());
        QCOMPARE(test::openTopLevelWindows().size(), 1); // the wizard alone
        QVERIFY(!fakes.cursor.hourglass);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 3);
        QVERIFY(ui.cxButton1->isEnabled());
        QVERIFY(!StatementRunner::busy());

        setSlow(false);
        const QMap<QString, QString> texts = report(w);
        checkFigures(texts);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        w.close();
    }

    // The further attachments as the wizard uses them: none with the user's setting; else
    // opened by the first Report and kept. Ended by the server, the next report still comes,
    // on the one connection, with one line in the status bar and no error box.
    void furtherAttachments()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        setOneAtATime(true);
        {
            TfrmMain w;
            prepare(w);
            const int before = attachments();
            checkFigures(report(w));
            QCOMPARE(attachments(), before);
            w.close();
        }
        setOneAtATime(false);
        TfrmMain w;
        prepare(w);
        const int before = attachments();
        checkFigures(report(w));
        QCOMPARE(attachments(), before + statementsAtOnce(false) - 1);
        checkFigures(report(w));
        QCOMPARE(attachments(), before + statementsAtOnce(false) - 1); // kept, not opened again

        endFurtherAttachments();
        QCOMPARE(attachments(), before);
        checkFigures(report(w));
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("The server ended a further connection: the report's statements ran on the one "
                                "connection."));
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        w.close();
        QCOMPARE(attachments(), 0);
    }

    // While the server runs a statement, the event loop turns (a timer started then fires before
    // the run ends), the progress window is modal to the wizard and a second Report is refused;
    // a termination signal closes the wizard, which stops the run at once.
    void theWizardStaysAliveAndClosingItStopsTheRun_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void theWizardStaysAliveAndClosingItStopsTheRun()
    {
        QFETCH(int, signalNumber);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        prepare(w);
        setSlow(true);

        bool timerFired = false, firedWhileRunning = false;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [&] {
            timerFired = true;
            firedWhileRunning = StatementRunner::busy() && progressWindow() != nullptr;
        });
        QTest::mouseClick(ui.cxButton1, Qt::LeftButton); // returns at once
        QVERIFY(test::waitUntil([] { return progressWindow() != nullptr; }));
        QVERIFY(test::waitUntil([&] { return runningStatements() == statementsAtOnce(false); })); // the server is at work now
        timer.start(0);
        QVERIFY(test::waitUntil([&] { return timerFired; }));
        QVERIFY(firedWhileRunning);
        QCOMPARE(progressWindow()->parentWidget(), &w);
        QVERIFY(progressWindow()->isModal());

        w.cxButton1Click(); // refused: returns at once
        int progressWindows = 0, previews = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            progressWindows += qobject_cast<ProgressWindow*>(top) && top->isVisible();
            previews += qobject_cast<reporting::PreviewWindow*>(top) != nullptr;
        }
        QCOMPARE(progressWindows, 1);
        QCOMPARE(previews, 1);
        QVERIFY(StatementRunner::busy());

        QVERIFY(::raise(signalNumber) == 0);
        QVERIFY(test::waitUntil([&] { return !w.isVisible(); }));
        QVERIFY(!StatementRunner::busy()); // stopped before the connection closed
        QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), 0, slowStatementDeadline);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        QVERIFY(test::waitUntil([] { return test::openTopLevelWindows().isEmpty(); }));
    }

    // A wizard that goes without being closed (an ending application) takes its previews and
    // their reports with it before its connection goes, also while a run is in flight.
    void aWizardGoingTakesItsPreviews_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("a preview with its page") << false;
        QTest::newRow("a preview whose statements still run") << true;
    }

    void aWizardGoingTakesItsPreviews()
    {
        QFETCH(bool, running);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        {
            TfrmMain w;
            prepare(w);
            setSlow(running);
            QTest::mouseClick(test::WizardParts(w).cxButton1, Qt::LeftButton);
            QVERIFY(test::waitUntil([&] {
                return running ? progressWindow() != nullptr
                               : test::shownPreview() && test::shownPreview()->previewWidget()->pageCount() > 0;
            }));
            QCOMPARE(StatementRunner::busy(), running);
        }
        QVERIFY(!StatementRunner::busy());
        QVERIFY(test::waitUntil([] { return test::openTopLevelWindows().isEmpty(); }));
        QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), 0, slowStatementDeadline);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
    }

    // Printing from the preview: Cancel in the print's progress window stops the statements,
    // nothing is printed, no error box, and the preview stays open with its pages.
    void cancellingAPrint()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        prepare(w);
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("print.pdf")));

        bool cancelled = false;
        int pagesAfter = -1;
        QTest::mouseClick(ui.cxButton1, Qt::LeftButton);
        QVERIFY(test::previewed([&](reporting::PreviewWindow& preview) {
            preview.setPrinterForTesting(&printer);
            setSlow(true);
            preview.print(); // returns at once
            // Once the print's progress window shows while the server runs a statement: its
            // Cancel button, as the user presses it.
            QVERIFY(test::waitUntil([&] {
                return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()) && StatementRunner::busy()
                       && runningStatements() == statementsAtOnce(false);
            }));
            auto* cancel = QApplication::activeModalWidget()->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            cancelled = true;
            QVERIFY(test::waitUntil([&] { return !preview.printing(); }));
            pagesAfter = preview.previewWidget()->pageCount();
            QVERIFY(preview.isVisible());
        }));

        QVERIFY(cancelled);
        QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), 0, slowStatementDeadline);
        QCOMPARE(pagesAfter, 1);
        QVERIFY(!QFile::exists(out.filePath(QStringLiteral("print.pdf"))));
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        QVERIFY(!StatementRunner::busy());
        w.close();
    }
};

QTEST_MAIN(LongReportTest)
#include "tst_longreport_db.moc"
