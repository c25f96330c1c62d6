// From ticks to report: log in through the settings file and both dialogs, tick companies and
// referral values, choose the period, press Report and read the preview's pages.
#include "FakeSeams.h"
#include "PrintedFigures.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "fixtures/TinyPractice.h"
#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TreeView.h"
#include "platform/core/Error.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/ReportElements.h"

#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace quorvel;

class EndToEndTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QString database_;

    // Presses Report and runs check on the preview once its first page is finished, then
    // closes the preview. False when no preview showed.
    static bool withPreview(TfrmMain& w, const std::function<void(reporting::PreviewWindow&)>& check)
    {
        QTest::mouseClick(test::WizardParts(w).cxButton1, Qt::LeftButton);
        return test::previewed(check);
    }

    // Presses Report and returns the texts of the preview's first page.
    static QMap<QString, QString> report(TfrmMain& w)
    {
        QMap<QString, QString> texts;
        withPreview(w, [&](reporting::PreviewWindow& preview) { texts = test::printedTexts(preview.store().pages[0]); });
        return texts;
    }

private slots:
    void initTestCase()
    {
        database_ = test::makeLocalPractice(QStringLiteral("endtoend"), config_.path());
    }

    void cleanup()
    {
        test::verifyNoWindowLeft();
    }

    void fromLoginToReport()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);

        // The chooser opens on the first activation: pick PRACTICE.GDB under "Local", then
        // give the password in the credentials dialog.
        bool chose = false;
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
            QTreeWidgetItem* local = chooser.fileview->topLevelItem(0);
            QCOMPARE(local->text(0), QStringLiteral("Local"));
            QCOMPARE(local->childCount(), 1);
            chooser.fileview->setCurrentItem(local->child(0));
            test::whenModal<TfrmDetails>(&context, [&](TfrmDetails& details) {
                details.username->setText(test::firebirdUser());
                QTest::keyClicks(details.password, test::firebirdPassword());
                QTest::mouseClick(details.cxButton1, Qt::LeftButton);
                chose = true;
            });
            chooser.fileviewDblClick();
        });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(chose, 30000);
        QVERIFY2(fakes.messages.informations.isEmpty(), qPrintable(fakes.messages.informations.join('\n')));
        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);

        // Ticks: sorting one grid and filtering a ticked row out of view change nothing.
        ui.Ins->view()->sortByColumn(0, Qt::DescendingOrder);
        ui.Ins->model()->toggle(test::recordOf(ui.Ins, grid::comnumber, 23), 2);
        ui.Ins->model()->toggle(test::recordOf(ui.Ins, grid::comnumber, 24), 2);
        const int beacon = test::recordOf(ui.Ins, grid::comnumber, 25);
        ui.Ins->model()->toggle(beacon, 2);
        ui.Ins->model()->toggle(beacon, 2); // ticked, then unticked: does not count
        for (const char* gp : {"Dr M\xFCller", "Dr O'Neill", "Dr Patel"})
            ui.GPGrid->model()->toggle(test::recordOf(ui.GPGrid, QString(grid::field::referral), QString::fromLatin1(gp)), 1);
        ui.GPGrid->filterBox()->setText(QStringLiteral("Patel"));
        for (const char* cons : {"Mr Hughes (Ortho)", "Ms Khan (Derm)"})
            ui.ConsGrid->model()->toggle(test::recordOf(ui.ConsGrid, QString(grid::field::referral), QString::fromLatin1(cons)), 1);
        ui.StartDate->setDate(QDate(2024, 1, 1));
        ui.Enddate->setDate(QDate(2024, 3, 31));
        for (int i = 0; i < 3; ++i)
            w.nextClick();
        QVERIFY(ui.cxButton1->isEnabled());

        const QMap<QString, QString> first = report(w);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        QCOMPARE(first.value(QString(quorvel::elementName::QRLabel10)),
                 QStringLiteral("Quorvel Report for Insurance Activity"));
        QVERIFY(first.value(QString(quorvel::elementName::QRLabel11)).startsWith(QStringLiteral("Period: ")));
        QVERIFY2(first.value(QString(quorvel::elementName::QRLabel12))
                     .startsWith(test::practiceSentenceStart(fixtures::tiny::quarter)),
                 qPrintable(first.value(QString(quorvel::elementName::QRLabel12))));
        QVERIFY(first.value(QString(quorvel::elementName::QRLabel12)).endsWith(QStringLiteral("75.00 %")));
        // The companies named in the list's order, not in the grid's sort.
        const QString companyNames = QString::fromLatin1(fixtures::tiny::companyNames);
        QVERIFY2(first.value(QString(quorvel::elementName::QRLabel13))
                     .startsWith(QStringLiteral("Report specific details for %1. This selection represents")
                                     .arg(companyNames)),
                 qPrintable(first.value(QString(quorvel::elementName::QRLabel13))));
        for (auto [element, text] : test::printedFigures(fixtures::tiny::quarter).asKeyValueRange())
            QCOMPARE(first.value(element), text);
        QVERIFY(!fakes.cursor.hourglass);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 3);

        // Report again: the same texts, nothing doubled.
        QCOMPARE(report(w), first);

        // A ticked company without a name is named by its number.
        ui.Ins->model()->toggle(test::recordOf(ui.Ins, grid::comnumber, 22), 2);
        const QMap<QString, QString> nameless = report(w);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        QVERIFY2(
            nameless.value(QString(quorvel::elementName::QRLabel13))
                .startsWith(QStringLiteral("Report specific details for Company 22 %1.").arg(companyNames)),
            qPrintable(nameless.value(QString(quorvel::elementName::QRLabel13))));

        // Nothing ticked: no statement is sent; a plain message names the page, which is shown
        // with its list focused, and the window goes on.
        fakes.cursor.changes.clear();
        for (TickGrid* grid : {ui.Ins, ui.GPGrid, ui.ConsGrid})
            for (int r = 0; r < grid->recordCount(); ++r)
                grid->model()->setTick(r, grid->model()->columnCount() - 1, false);
        QTest::mouseClick(ui.cxButton1, Qt::LeftButton);
        QCOMPARE(fakes.messages.informations,
                 QStringList{QStringLiteral("Tick at least one insurance company on page 1.")});
        QVERIFY(fakes.messages.errors.isEmpty());
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 0);
        QVERIFY(fakes.cursor.changes.isEmpty());
        QVERIFY(!fakes.cursor.hourglass);
        QVERIFY(!test::shownPreview());
        QVERIFY(w.isVisible());
        w.close();
    }

    // Printing generates the report anew from the database: a figure changed since the preview
    // was made prints changed, while the preview keeps showing what it showed.
    void printingFromThePreviewReadsTheDatabaseAgain()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        w.show();
        w.Connect(QStringLiteral("localhost"), database_, test::firebirdUser(), test::firebirdPassword());
        for (int company : {23, 24})
            ui.Ins->model()->toggle(test::recordOf(ui.Ins, grid::comnumber, company), 2);
        ui.GPGrid->model()->toggle(test::recordOf(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel")), 1);
        ui.ConsGrid->model()->toggle(test::recordOf(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Ms Khan (Derm)")),
                                    1);
        ui.StartDate->setDate(QDate(2024, 1, 1));
        ui.Enddate->setDate(QDate(2024, 3, 31));
        for (int i = 0; i < 3; ++i)
            w.nextClick();

        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("printed.pdf"));
        const QString raise = QStringLiteral(
            "update pattreat set charge = charge + 100 where treatnumber = (select min(treatnumber) from pattreat "
            "where ishealthtreat = '1' and dat_ between '2024-01-01' and '2024-03-31' and accnumber in "
            "(select accnumber from patper where comnumber in (23, 24)));");
        QString shownBefore, shownAfter;
        std::optional<test::UndoWithIsql> lower;
        QVERIFY(withPreview(w, [&](reporting::PreviewWindow& preview) {
            shownBefore = preview.store().pages[0].plainText();
            test::runIsql(database_, raise);
            lower.emplace(database_,
                          QString(raise).replace(QStringLiteral("+ 100"), QStringLiteral("- 100")));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            preview.setPrinterForTesting(&printer);
            preview.action(reporting::PreviewWindow::Print)->trigger();
            QVERIFY(test::waitUntil([&] { return !preview.printing(); }));
            preview.setPrinterForTesting(nullptr);
            shownAfter = preview.store().pages[0].plainText();
        }));

        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        // The companies' sum of the fixture's quarter, then a hundred more.
        const std::int64_t subtotal = *fixtures::tiny::quarter.company.subtotalCents;
        QVERIFY2(shownBefore.contains(test::dollars(subtotal)), qPrintable(shownBefore));
        QCOMPARE(shownAfter, shownBefore);
        const QString text = test::pdfText(pdf);
        QVERIFY2(text.contains(test::dollars(subtotal + 100'00)) && !text.contains(test::dollars(subtotal)),
                 qPrintable(text));
        w.close();
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend_db.moc"
