// The last selection against the tiny practice database: saved per database when a report is
// produced, ticked again by "Last selection" (a vanished value dropped and counted, a
// Windows-1252 value found again), and a settings file that cannot be read never stopping a
// report. And "Log in..." in the status bar: a second login after a refused one, a cancelled
// chooser or a lost connection loads the lists as the first does.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "main/LastSelection.h"
#include "main/PeriodPresets.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TreeView.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/reporting/PreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

using namespace quorvel;

namespace {

void tick(TickGrid* grid, const QString& column, const QVariant& value)
{
    const int record = test::recordOf(grid, column, value);
    QVERIFY2(record >= 0, qPrintable(value.toString()));
    grid->model()->setTick(record, grid->model()->columnIndex(grid->model()->columns().last().name), true);
}

QStringList tickedTexts(const TickGrid* grid, const QString& column)
{
    QStringList ticked;
    for (int r = 0; r < grid->recordCount(); ++r)
        if (grid->isTicked(r))
            ticked << grid->value(r, column).toString();
    return ticked;
}

// Presses Report, runs `check` on the preview once its generation is finished, and closes it;
// false when no preview showed.
bool reportShown(TfrmMain& w, const std::function<void(reporting::PreviewWindow&)>& check = {})
{
    w.cxButton1Click();
    return test::previewed(check);
}

const QString wrongPassword = QStringLiteral("not-the-password");

} // namespace

class LastSelectionTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QString database_;

    QString settingsFile() const { return config_.path() + QStringLiteral("/quorvel/quorvel.conf"); }

    void connect(TfrmMain& w, const QString& password = test::firebirdPassword())
    {
        w.Connect(QStringLiteral("LOCALHOST"), database_, test::firebirdUser(), password);
    }

    // Drives the chooser and the credentials dialog that "Log in..." opens: the local database,
    // then the user and `password`; with an empty password the chooser is cancelled.
    void loginAgain(TfrmMain& w, const QString& password)
    {
        const test::WizardParts ui(w);
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
            if (password.isEmpty()) {
                chooser.reject();
                return;
            }
            test::whenModal<TfrmDetails>(&context, [&](TfrmDetails& details) {
                details.username->setText(test::firebirdUser());
                details.password->setText(password);
                QTest::keyClick(details.password, Qt::Key_Return);
            });
            // The chooser opens on the database of the last login: Enter goes on to the credentials.
            chooser.fileview->setFocus();
            QVERIFY(chooser.fileview->selected());
            QCOMPARE(folderPart(database_) + chooser.fileview->selected()->text(0), database_);
            QTest::keyClick(chooser.fileview, Qt::Key_Return);
        });
        QVERIFY(ui.sbLogin() && !ui.sbLogin()->isHidden());
        ui.sbLogin()->click();
    }

private slots:
    void initTestCase() { database_ = test::makeLocalPractice(QStringLiteral("lastselection"), config_.path()); }

    void init() { QFile::remove(settingsFile()); }

    void cleanup() { test::verifyNoWindowLeft(); }

    // The chooser opens on the database of the last successful login, which a login keeps in the
    // user's settings, rather than on the practice's current one.
    void chooserOpensOnTheLastDatabase()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        const QString other = folderPart(database_) + QStringLiteral("OTHER.GDB");
        QFile placeholder(other); // listed beside the practice's database; never opened
        QVERIFY(placeholder.open(QIODevice::WriteOnly));
        placeholder.close();
        const auto removeIt = qScopeGuard([&] { QFile::remove(other); });
        SelectionMemory memory(settingsFile());
        QVERIFY(memory.saveValue(QStringLiteral("Login/server"), QStringLiteral("LOCALHOST")));
        QVERIFY(memory.saveValue(QStringLiteral("Login/database"), other));

        TfrmMain w;
        const test::WizardParts ui(w);
        w.offerLoginAgain(true);
        QString selected;
        bool groupOpen = false;
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
            if (const QTreeWidgetItem* node = chooser.fileview->selected()) {
                selected = node->text(0);
                groupOpen = node->parent() && node->parent()->isExpanded();
            }
            chooser.reject();
        });
        ui.sbLogin()->click();
        QCOMPARE(selected, QStringLiteral("OTHER.GDB"));
        QVERIFY(groupOpen);

        connect(w); // a successful login is the one remembered
        QCOMPARE(memory.value(QStringLiteral("Login/database")).toString(), database_);
        QCOMPARE(memory.value(QStringLiteral("Login/server")).toString(), QStringLiteral("LOCALHOST"));
    }

    // Ctrl+R makes the report from the first page once every page has a tick.
    void ctrlRReportsFromAnyPage()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        connect(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        tick(ui.Ins, grid::comnumber, 24);
        tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 0); // page 3 has no tick yet: nothing happens
        QVERIFY(!test::shownPreview());
        tick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Mr Hughes (Ortho)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(test::previewed());
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 3);
        w.close();
    }

    void savedAndTickedAgain()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        {
            TfrmMain w;
            const test::WizardParts ui(w);
            connect(w);
            QVERIFY(!ui.LastSelectionButton->isEnabled()); // nothing remembered yet
            tick(ui.Ins, grid::comnumber, 24);
            tick(ui.Ins, grid::comnumber, 23);
            tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr M\u00fcller"));
            tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr O'Neill"));
            tick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Mr Hughes (Ortho)"));
            tick(ui.ConsGrid, QString(grid::field::referral), QString()); // "(blank)", an empty text
            test::choose(ui.PeriodPreset, QStringLiteral("Last quarter"));
            QVERIFY(reportShown(w));
            QVERIFY(ui.LastSelectionButton->isEnabled());
        }
        // The referral value as the database stores it: Windows-1252, ü as the byte FC.
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY2(saved.contains(QByteArray("Dr M\xFCller").toHex()), saved.constData());
        QVERIFY(!saved.contains("registry"));

        // A value the practice renamed meanwhile no longer has a row.
        test::runIsql(database_, QStringLiteral("update patper set referral = 'Dr O''Neil' where referral = "
                                                "'Dr O''Neill'; commit;"));
        test::FakeSeams later(QDate(2024, 8, 2));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        QVERIFY(tickedTexts(ui.Ins, QString(grid::field::name)).isEmpty()); // a new run starts with nothing ticked
        QCOMPARE(ui.PeriodPreset->currentIndex(), int(PeriodPreset::Last365Days));
        QVERIFY(ui.LastSelectionButton->isEnabled());
        ui.LastSelectionButton->click();
        QCOMPARE(tickedTexts(ui.Ins, QString(grid::field::name)),
                 (QStringList{QStringLiteral("North Care"), QStringLiteral("South Mutual")}));
        QCOMPARE(tickedTexts(ui.GPGrid, QString(grid::field::referral)), QStringList{QStringLiteral("Dr M\u00fcller")});
        QCOMPARE(tickedTexts(ui.ConsGrid, QString(grid::field::referral)),
                 (QStringList{QString(), QStringLiteral("Mr Hughes (Ortho)")}));
        QCOMPARE(ui.PeriodPreset->currentIndex(), int(PeriodPreset::LastQuarter));
        QCOMPARE(ui.StartDate->date(), QDate(2024, 4, 1)); // counted from the new today
        QCOMPARE(ui.Enddate->date(), QDate(2024, 6, 30));
        QVERIFY2(w.statusMessage().contains(QStringLiteral("1 of its values is no longer in the database")),
                 qPrintable(w.statusMessage()));
        test::runIsql(database_, QStringLiteral("update patper set referral = 'Dr O''Neill' where referral = "
                                                "'Dr O''Neil'; commit;"));
    }

    // A custom period comes back as its dates; another database keeps its own selection.
    void customPeriodAndOtherDatabase()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        SelectionMemory memory;
        QCOMPARE(memory.fileName(), settingsFile());
        RememberedSelection other;
        other.companies = {25};
        QVERIFY(memory.save(QStringLiteral("LOCALHOST"), QStringLiteral("/elsewhere/OTHER.GDB"), other));
        {
            TfrmMain w;
            const test::WizardParts ui(w);
            connect(w);
            QVERIFY(!ui.LastSelectionButton->isEnabled());
            tick(ui.Ins, grid::comnumber, 21);
            ui.StartDate->setDate(QDate(2024, 1, 1));
            ui.Enddate->setDate(QDate(2024, 2, 29));
            w.rememberSelection();
        }
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        ui.LastSelectionButton->click();
        QCOMPARE(tickedTexts(ui.Ins, QString(grid::field::name)), QStringList{QStringLiteral("Avalon Health")});
        QCOMPARE(ui.PeriodPreset->currentText(), QStringLiteral("Custom"));
        QCOMPARE(ui.StartDate->date(), QDate(2024, 1, 1));
        QCOMPARE(ui.Enddate->date(), QDate(2024, 2, 29));
        QCOMPARE(memory.load(QStringLiteral("LOCALHOST"), QStringLiteral("/elsewhere/OTHER.GDB")).companies,
                 QList<qint32>{25});
    }

    // A settings file the program cannot read, or with a line it does not understand, is never
    // written: saving fails with the reason, and the file keeps every byte. A sound file is
    // written. A pipe is refused without being opened, which would wait for a writer for ever.
    void aFileNotUnderstoodIsNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<fifo>": a named pipe
        QTest::addColumn<QString>("problem");    // empty: saved
        QTest::newRow("a line without a key") << QByteArray("[Preview]\nselectionPage=true\nmy own note\n")
                                              << "line 3 is not understood";
        QTest::newRow("a comment") << QByteArray("; kept by hand\n[Preview]\nselectionPage=true\n")
                                   << "line 1 is not understood";
        QTest::newRow("a section left open") << QByteArray("[Preview\nselectionPage=true\n") << "line 1 is not understood";
        QTest::newRow("a named pipe") << QByteArray("<fifo>") << "it is not a settings file";
        QTest::newRow("sections and keys only: saved") << QByteArray("[Preview]\nselectionPage=true\n\n") << "";
    }

    void aFileNotUnderstoodIsNeverRewritten()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
        if (content == "<fifo>") {
            QVERIFY(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600) == 0);
        } else {
            QFile file(settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        RememberedSelection selection;
        selection.companies = {24};
        SelectionMemory memory(settingsFile());
        QCOMPARE(memory.save(QStringLiteral("LOCALHOST"), QStringLiteral("/x/PRACTICE.GDB"), selection), problem.isEmpty());
        QCOMPARE(memory.saveSelectionPage(false), problem.isEmpty());
        if (problem.isEmpty()) {
            QVERIFY(memory.lastError().isEmpty());
            QCOMPARE(memory.load(QStringLiteral("LOCALHOST"), QStringLiteral("/x/PRACTICE.GDB")).companies,
                     QList<qint32>{24});
            return;
        }
        QVERIFY2(memory.lastError().contains(problem), qPrintable(memory.lastError()));
        QVERIFY(memory.load(QStringLiteral("LOCALHOST"), QStringLiteral("/x/PRACTICE.GDB")).isEmpty());
        QVERIFY2(memory.lastError().contains(problem), qPrintable(memory.lastError()));
        if (content != "<fifo>") {
            QFile file(settingsFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    // A settings file that is a folder can be neither read nor written: the status bar says so
    // and the report is produced all the same.
    void anUnreadableSettingsFileDoesNotStopAReport()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        QVERIFY(QDir().mkpath(settingsFile()));
        const auto removeFolder = qScopeGuard([this] { QDir(settingsFile()).removeRecursively(); });
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        QVERIFY(!ui.LastSelectionButton->isEnabled());
        tick(ui.Ins, grid::comnumber, 24);
        tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel"));
        tick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Self"));
        QVERIFY(reportShown(w));
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY2(w.statusMessage().startsWith(QStringLiteral("Cannot read the settings file ")),
                 qPrintable(w.statusMessage()));
        QVERIFY(QFileInfo(settingsFile()).isDir());
    }

    // The preview's "Selection page": off at first; turned on, a second page lists the
    // selection and the choice is remembered for the next report; turned off, the page goes.
    // The statistics page stays as it was throughout.
    void selectionPageToggleInThePreview()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        tick(ui.Ins, grid::comnumber, 24);
        tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr M\u00fcller"));
        tick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Self"));
        QString firstPage;
        QVERIFY(reportShown(w, [&](reporting::PreviewWindow& preview) {
            QAction* toggle = preview.appendixAction(QStringLiteral("Selection page"));
            QVERIFY(toggle && toggle->isCheckable() && !toggle->isChecked());
            QCOMPARE(toggle->iconText(), QStringLiteral("Selection page")); // the menu's text marks its letter: &Selection page
            QCOMPARE(preview.store().pageCount(), 1);
            firstPage = preview.store().pages[0].plainText();
            toggle->trigger();
            QCOMPARE(preview.store().pageCount(), 2);
            QCOMPARE(preview.previewWidget()->pageCount(), 2);
            QCOMPARE(preview.store().pages[0].plainText(), firstPage);
            const QString second = preview.store().pages[1].plainText();
            for (const char* text : {"Selection", "North Care", "Dr M\u00fcller", "Self", "Page 2 of 2"})
                QVERIFY2(second.contains(QString::fromUtf8(text)), qPrintable(second));
        }));
        QVERIFY(SelectionMemory().selectionPage());
        QVERIFY(reportShown(w, [&](reporting::PreviewWindow& preview) {
            QVERIFY(preview.appendixAction(QStringLiteral("Selection page"))->isChecked());
            QCOMPARE(preview.store().pageCount(), 2); // remembered: on from the start
            QCOMPARE(preview.store().pages[0].plainText(), firstPage);
            preview.appendixAction(QStringLiteral("Selection page"))->trigger();
            QCOMPARE(preview.store().pageCount(), 1);
            QCOMPARE(preview.previewWidget()->pageCount(), 1);
        }));
        QVERIFY(!SelectionMemory().selectionPage());
    }

    // The preview's "Companies page": off at first; turned on, a page of each company's
    // figures follows the report and the choice is remembered for the next report.
    void companiesPageToggleInThePreview()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        TfrmMain w;
        connect(w);
        const test::WizardParts ui(w);
        tick(ui.Ins, grid::comnumber, 24);
        tick(ui.Ins, grid::comnumber, 23);
        tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel"));
        tick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Self"));
        QString firstPage;
        QVERIFY(reportShown(w, [&](reporting::PreviewWindow& preview) {
            QAction* toggle = preview.appendixAction(QStringLiteral("Companies page"));
            QVERIFY(toggle && toggle->isCheckable() && !toggle->isChecked());
            QCOMPARE(preview.store().pageCount(), 1);
            firstPage = preview.store().pages[0].plainText();
            toggle->trigger();
            QCOMPARE(preview.store().pageCount(), 2);
            QCOMPARE(preview.store().pages[0].plainText(), firstPage);
            const QString second = preview.store().pages[1].plainText();
            for (const char* text : {"Figures by company", "North Care", "South Mutual", "Total", "Page 2 of 2"})
                QVERIFY2(second.contains(QString::fromUtf8(text)), qPrintable(second));
        }));
        QVERIFY(SelectionMemory().companiesPage());
        QVERIFY(!SelectionMemory().selectionPage());
        QVERIFY(reportShown(w, [&](reporting::PreviewWindow& preview) {
            QVERIFY(preview.appendixAction(QStringLiteral("Companies page"))->isChecked());
            QCOMPARE(preview.store().pageCount(), 2); // remembered: on from the start
            QVERIFY(preview.store().pages[1].plainText().contains(QStringLiteral("Figures by company")));
            preview.appendixAction(QStringLiteral("Companies page"))->trigger();
            QCOMPARE(preview.store().pageCount(), 1);
        }));
        QVERIFY(!SelectionMemory().companiesPage());
    }

    // Export from the preview writes the workbook (with its Companies sheet while the companies
    // page is on) or the CSV file, by the file's suffix; openpyxl reads the workbook back.
    void exportFromThePreview()
    {
        test::FakeSeams fakes(QDate(2024, 5, 20));
        TfrmMain w;
        connect(w);
        const test::WizardParts ui(w);
        tick(ui.Ins, grid::comnumber, 24);
        tick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel"));
        tick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Self"));
        QTemporaryDir out;
        const QString plain = out.filePath(QStringLiteral("plain.xlsx"));
        const QString companies = out.filePath(QStringLiteral("companies.xlsx"));
        const QString csv = out.filePath(QStringLiteral("figures.csv"));
        QVERIFY(reportShown(w, [&](reporting::PreviewWindow& preview) {
            QAction* exportAction = preview.action(reporting::PreviewWindow::Export);
            QVERIFY(exportAction && exportAction->isEnabled());
            QCOMPARE(exportAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
            preview.exportTo(plain);
            preview.appendixAction(QStringLiteral("Companies page"))->trigger();
            preview.exportTo(companies);
            preview.exportTo(csv);
        }));
        auto sheets = [](const QString& file) {
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sys, openpyxl; print(','.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))"),
                          file});
            python.waitForFinished(60000);
            return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
        };
        QCOMPARE(sheets(plain), QStringLiteral("Report,Selection"));
        QCOMPARE(sheets(companies), QStringLiteral("Report,Selection,Companies"));
        QFile figures(csv);
        QVERIFY(figures.open(QIODevice::ReadOnly));
        QCOMPARE(figures.readLine(), QByteArray("Group,Treatments,Patients,Average,Value,Share\r\n"));
        QVERIFY(figures.readLine().startsWith("Selected companies,"));
    }

    void aSecondLoginLoadsTheLists_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("after a wrong password") << "wrong password";
        QTest::newRow("after a cancelled chooser") << "cancelled";
        QTest::newRow("after a lost connection") << "lost";
    }

    void aSecondLoginLoadsTheLists()
    {
        QFETCH(QString, before);
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        if (before == "wrong password") {
            connect(w, wrongPassword);
            QCOMPARE(fakes.messages.informations.size(), 1);
        } else if (before == "cancelled") {
            loginAgainFirst(w);
        } else {
            connect(w);
            QVERIFY(ui.Ins->recordCount() > 0);
            QVERIFY(!ui.sbLogin() || ui.sbLogin()->isHidden());
            test::runIsql(database_, QStringLiteral("delete from mon$attachments where mon$attachment_id <> "
                                                    "current_connection;"));
            w.checkConnection(); // what the idle check does
            QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("Not connected: the server closed the connection"),
                                      30000);
        }
        QVERIFY(w.statusText().startsWith(QStringLiteral("Not "), Qt::CaseInsensitive));
        loginAgain(w, test::firebirdPassword());
        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);
        QCOMPARE(ui.Ins->recordCount(), 5);
        QVERIFY(ui.GPGrid->recordCount() > 0);
        QCOMPARE(ui.ConsGrid->recordCount(), ui.GPGrid->recordCount());
        QVERIFY(ui.sbLogin()->isHidden());
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
    }

private:
    // The first login's chooser, cancelled.
    void loginAgainFirst(TfrmMain& w)
    {
        const test::WizardParts ui(w);
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [](TfrmLogIn& chooser) { chooser.reject(); });
        w.LoginAndConnect();
        QVERIFY(ui.sbLogin() && !ui.sbLogin()->isHidden());
    }
};

QTEST_MAIN(LastSelectionTest)
#include "tst_lastselection_db.moc"
