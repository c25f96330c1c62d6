// The wizard's slips and dead ends, each said in plain words with the wizard usable afterwards:
// Report with a page that has nothing ticked or an end before the start, a nameless company,
// a wrong password or Esc in the credentials dialog, a database that cannot be opened, a user
// name the server cannot take, the connection ended by the server under an open window, a
// termination signal, and a settings file the program cannot read.
#include "FakeSeams.h"
#include "FirebirdFixture.h"
#include "ServerWatch.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TickTools.h"
#include "platform/widgets/TreeView.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/ReportElements.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>

using namespace quorvel;

namespace {

void setTick(TickGrid* grid, const QString& column, const QVariant& value, bool on)
{
    const int record = test::recordOf(grid, column, value);
    QVERIFY2(record >= 0, qPrintable(value.toString()));
    grid->model()->setTick(record, grid->model()->columnCount() - 1, on);
}

// A selection that gives a report: one company, one value on each referral page, a period.
void tickUsual(TfrmMain& w)
{
    const test::WizardParts ui(w);
    setTick(ui.Ins, grid::comnumber, 23, true);
    setTick(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel"), true);
    setTick(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Ms Khan (Derm)"), true);
    ui.StartDate->setDate(QDate(2024, 1, 1));
    ui.Enddate->setDate(QDate(2024, 3, 31));
    for (int i = 0; i < 3; ++i)
        w.nextClick();
}

// Presses Report and returns the texts of the preview's first page; empty when none showed.
QMap<QString, QString> report(TfrmMain& w)
{
    const test::WizardParts ui(w);
    QMap<QString, QString> texts;
    QTest::mouseClick(ui.cxButton1, Qt::LeftButton);
    test::previewed([&](reporting::PreviewWindow& preview) { texts = test::printedTexts(preview.store().pages[0]); });
    return texts;
}

// The server's text is never the summary: no "Dynamic SQL Error", "SQL error code", "Token".
bool plain(const QString& summary)
{
    static const QRegularExpression raw(QStringLiteral("SQL|Token|variant|gds|isc_"));
    return !summary.isEmpty() && !summary.contains(raw);
}

// The attachments to a database other than the asking one, counted by the server itself.
int attachments(const QString& database)
{
    const QString out = test::runIsql(
        database, QStringLiteral("select count(*) from mon$attachments where mon$attachment_id <> current_connection "
                                 "and mon$system_flag = 0;"));
    const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("(\\d+)\\s*$")).match(out.trimmed());
    return number.hasMatch() ? number.captured(1).toInt() : -1;
}

QString serverProcess() { return test::toolOutput(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("firebird")}).trimmed(); }

// The id of the window's own attachment, asked on its connection.
qint64 ownAttachment(TfrmMain& w)
{
    fb::Transaction transaction(&w.connection().database());
    fb::Query query;
    query.setDatabase(&w.connection().database());
    query.setTransaction(&transaction);
    query.setSql(QStringLiteral("select current_connection as id from rdb$database"));
    query.open();
    const qint64 id = query.fieldByName(QStringLiteral("ID")).value().toLongLong();
    query.close();
    transaction.commit();
    return id;
}

} // namespace

class PlainMessagesTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QString database_;

    void connect(TfrmMain& w)
    {
        w.skipStartLogin();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Connect(QStringLiteral("LOCALHOST"), database_, test::firebirdUser(), test::firebirdPassword());
        QVERIFY(w.connection().connected());
    }

private slots:
    void initTestCase()
    {
        database_ = test::makeLocalPractice(QStringLiteral("plainmessages"), config_.path());
        // A file the chooser offers that the server cannot open as a database.
        QFile broken(QFileInfo(database_).dir().filePath(QStringLiteral("BROKEN.gdb")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a database");
        broken.close();
        QFile::setPermissions(broken.fileName(), QFileDevice::Permissions(0x6666));
    }

    void cleanup() { test::verifyNoWindowLeft(); }

    // Report refuses in plain words, sends nothing, shows the page to put right with its list
    // or date focused; put right, Report gives the report.
    void reportRefusals_data()
    {
        QTest::addColumn<int>("emptyPage"); // -1: none
        QTest::addColumn<bool>("endBeforeStart");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::newRow("nothing ticked on page 1")
            << 0 << false << "Tick at least one insurance company on page 1." << 0;
        QTest::newRow("nothing ticked on page 2")
            << 1 << false << "Tick at least one GP referral value on page 2." << 1;
        QTest::newRow("nothing ticked on page 3")
            << 2 << false << "Tick at least one consultant referral value on page 3." << 2;
        QTest::newRow("end before start") << -1 << true << "The end date on page 4 is before the start date." << 3;
    }

    void reportRefusals()
    {
        QFETCH(int, emptyPage);
        QFETCH(bool, endBeforeStart);
        QFETCH(QString, message);
        QFETCH(int, page);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        tickUsual(w);
        TickGrid* grids[] = {ui.Ins, ui.GPGrid, ui.ConsGrid};
        if (emptyPage >= 0)
            for (int r = 0; r < grids[emptyPage]->recordCount(); ++r)
                grids[emptyPage]->model()->setTick(r, grids[emptyPage]->model()->columnCount() - 1, false);
        if (endBeforeStart) {
            ui.Enddate->setDate(QDate(2023, 12, 31));
            // Framed in red with the reason as its tooltip, as a date that does not exist.
            QCOMPARE(ui.Enddate->problem(), QStringLiteral("The end date is before the start date."));
            QCOMPARE(ui.Enddate->toolTip(), ui.Enddate->problem());
            QCOMPARE(ui.Enddate->date(), QDate(2023, 12, 31)); // not put back
        }
        QTest::mouseClick(ui.cxButton1, Qt::LeftButton);
        QCOMPARE(fakes.messages.informations, QStringList{message});
        QVERIFY(plain(message));
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY(fakes.cursor.changes.isEmpty()); // no report holder: no statement sent
        QVERIFY(!test::shownPreview());
        QCOMPARE(ui.cxPageControl1->activePageIndex(), page);
        QWidget* focused = page < 3 ? static_cast<QWidget*>(grids[page]->view()) : ui.Enddate;
        QCOMPARE(QApplication::focusWidget(), focused);

        // Put right, Report gives the report.
        fakes.messages.informations.clear();
        if (emptyPage >= 0)
            tickUsual(w);
        if (endBeforeStart) {
            ui.Enddate->setDate(QDate(2024, 3, 31));
            QVERIFY(ui.Enddate->problem().isEmpty());
        }
        while (ui.cxPageControl1->activePageIndex() < 3)
            w.nextClick();
        const QMap<QString, QString> texts = report(w);
        QVERIFY2(texts.value(QString(quorvel::elementName::QRLabel13))
                     .startsWith(QStringLiteral("Report specific details for South Mutual")),
                 qPrintable(texts.value(QString(quorvel::elementName::QRLabel13))));
        QVERIFY(fakes.messages.informations.isEmpty());
        QVERIFY(fakes.messages.errors.isEmpty());
        w.close();
    }

    // The idle check asking as often as it can disturbs neither reports nor the close.
    void aBusyIdleCheckDisturbsNothing()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        ui.ConnectionCheck->setInterval(0);
        tickUsual(w);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!report(w).isEmpty());
        QVERIFY(w.statusText().startsWith(QStringLiteral("Connected to ")));
        w.close();
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY(fakes.messages.informations.isEmpty());
    }

    // A ticked company the database keeps without a name is named by its number.
    void namelessCompanyIsNamedByItsNumber()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        tickUsual(w);
        setTick(ui.Ins, grid::comnumber, 22, true);
        const QMap<QString, QString> texts = report(w);
        QVERIFY2(texts.value(QString(quorvel::elementName::QRLabel13))
                     .startsWith(QStringLiteral("Report specific details for Company 22 South Mutual .")),
                 qPrintable(texts.value(QString(quorvel::elementName::QRLabel13))));
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY(fakes.messages.informations.isEmpty());
        w.close();
    }

    // "(none)" ticked counts the patients without a referral value, ticked by All as by hand.
    // Counted by hand in the fixture for the quarter, North Care and South Mutual: patient 1004
    // (no referral value) has treatments 10 (40.00) and 20 (66.00).
    void noneTickedCountsThePatientsWithoutAReferral()
    {
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        setTick(ui.Ins, grid::comnumber, 23, true);
        setTick(ui.Ins, grid::comnumber, 24, true);
        w.nextClick();
        QTest::mouseClick(test::WizardParts::allButton(ui.GPGrid), Qt::LeftButton);
        w.nextClick();
        int none = -1;
        for (int r = 0; r < ui.ConsGrid->recordCount(); ++r)
            if (ui.ConsGrid->value(r, QString(grid::field::referral)).isNull())
                none = r;
        QVERIFY(none >= 0);
        ui.ConsGrid->model()->setTick(none, ui.ConsGrid->model()->columnCount() - 1, true);
        w.nextClick();
        ui.StartDate->setDate(QDate(2024, 1, 1));
        ui.Enddate->setDate(QDate(2024, 3, 31));

        const QMap<QString, QString> texts = report(w);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        QVERIFY(fakes.messages.informations.isEmpty());
        // All on the GP page ticks every value, "(none)" and "(blank)" with them: every treatment
        // of the two companies is a GP one.
        QCOMPARE(texts.value(QString(quorvel::elementName::QRDBText4)),
                 texts.value(QString(quorvel::elementName::QRDBText1)));
        QCOMPARE(texts.value(QString(quorvel::elementName::QRDBText5)),
                 texts.value(QString(quorvel::elementName::QRDBText2)));
        QCOMPARE(texts.value(QString(quorvel::elementName::QRDBText7)), QStringLiteral("2"));
        QCOMPARE(texts.value(QString(quorvel::elementName::QRDBText8)), QStringLiteral("1"));
        QVERIFY2(texts.value(QString(quorvel::elementName::QRDBText9)).contains(QStringLiteral("106.00")),
                 qPrintable(texts.value(QString(quorvel::elementName::QRDBText9))));
        w.close();
    }

    // A database whose treatment date is text would give a report of zeros: the login is refused
    // naming the table and the column, and Log in... is offered.
    void aDatabaseOfOtherColumnsIsRefused()
    {
        const QString odd = test::makeScriptDatabase(
            QStringLiteral("wizard-odd-schema.fdb"), "NONE",
            "create table healthco (comnumber integer not null, name varchar(40));\n"
            "create table pattreat (accnumber integer, charge numeric(15,2), ishealthtreat char(1), dat_ varchar(20));\n"
            "create table patper (accnumber integer, comnumber integer, referral varchar(40));\n"
            "insert into healthco (comnumber, name) values (1, 'Odd Mutual');\n");
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const qsizetype colon = odd.indexOf(QLatin1Char(':'));
        w.Connect(odd.left(colon), odd.mid(colon + 1), test::firebirdUser(), test::firebirdPassword());
        QCOMPARE(fakes.messages.informations,
                 QStringList{QStringLiteral("The practice database's column PATTREAT.DAT_ is VARCHAR(20), where the "
                                            "report needs a date or a timestamp: this is not the database of a "
                                            "practice the report knows.")});
        QVERIFY(!w.connection().connected());
        QVERIFY(ui.sbLogin() && ui.sbLogin()->isVisibleTo(&w));
        w.close();
        QVERIFY(fakes.messages.errors.isEmpty());
    }

    // The login through both dialogs, as the user goes through it.
    void login_data()
    {
        QTest::addColumn<QString>("slip");
        QTest::addColumn<QString>("box");    // the summary of the box shown, how it starts; empty: none
        QTest::addColumn<QString>("reason"); // under the password, while the dialog stays open
        QTest::newRow("wrong password, then the right one in the same dialog")
            << "wrong password" << "" << "The user name or password is wrong.";
        QTest::newRow("Esc in the credentials dialog") << "Esc" << "" << "";
        QTest::newRow("a database the server cannot open: back to the chooser")
            << "broken database" << "The database server LOCALHOST cannot open " << "";
        QTest::newRow("a user name of 40 bytes: refused under the field, nothing sent")
            << "long name" << "" << "";
    }

    void login()
    {
        QFETCH(QString, slip);
        QFETCH(QString, box);
        QFETCH(QString, reason);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        const int attachedBefore = attachments(database_);
        const QString server = serverProcess();
        QVERIFY(!server.isEmpty());
        TfrmMain w;
        QString reasonShown, userProblem;
        bool passwordSelected = false, chooserStayed = false;
        QString selectedAfterSlip;
        int attachedDuringSlip = -1;
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
            QTreeWidgetItem* local = chooser.fileview->topLevelItem(0);
            QTreeWidgetItem* practice = nullptr;
            QTreeWidgetItem* broken = nullptr;
            for (int i = 0; i < local->childCount(); ++i)
                (local->child(i)->text(0) == QStringLiteral("BROKEN.gdb") ? broken : practice) = local->child(i);
            QVERIFY(practice && broken);
            auto logIn = [&](QTreeWidgetItem* node, const std::function<void(TfrmDetails&)>& drive) {
                chooser.fileview->setCurrentItem(node);
                test::whenModal<TfrmDetails>(&context, drive);
                chooser.fileviewDblClick();
            };
            auto typeRight = [](TfrmDetails& details) {
                details.username->setText(test::firebirdUser());
                details.password->selectAll();
                QTest::keyClicks(details.password, test::firebirdPassword());
                QTest::keyClick(details.password, Qt::Key_Return);
            };
            if (slip == QLatin1String("wrong password")) {
                logIn(practice, [&](TfrmDetails& details) {
                    details.username->setText(test::firebirdUser());
                    QTest::keyClicks(details.password, QStringLiteral("not-the-password"));
                    QTest::keyClick(details.password, Qt::Key_Return);
                    reasonShown = details.Reason->isVisible() ? details.Reason->text() : QString();
                    passwordSelected = details.password->selectedText() == QStringLiteral("not-the-password");
                    typeRight(details);
                });
                return;
            }
            if (slip == QLatin1String("Esc"))
                logIn(practice, [&](TfrmDetails& details) {
                    QTest::keyClicks(details.password, QStringLiteral("typed"));
                    QTest::keyClick(details.password, Qt::Key_Escape);
                });
            else if (slip == QLatin1String("broken database"))
                logIn(broken, typeRight);
            else
                logIn(practice, [&](TfrmDetails& details) {
                    // 20 letters of two bytes: 40 bytes, which would bring the server down.
                    details.username->setText(QString(20, QChar(0x00e9)));
                    details.password->setText(test::firebirdPassword());
                    QTest::keyClick(details.password, Qt::Key_Return);
                    userProblem = details.UserProblem->isVisible() ? details.UserProblem->text() : QString();
                    attachedDuringSlip = attachments(database_);
                    details.reject();
                });
            QCoreApplication::processEvents();
            chooserStayed = chooser.isVisible();
            if (const QTreeWidgetItem* selected = chooser.fileview->selected())
                selectedAfterSlip = selected->text(0);
            logIn(practice, typeRight); // usable afterwards: the right credentials log in
        });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.connection().connected(), 30000);

        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);
        QVERIFY(fakes.messages.errors.isEmpty());
        if (box.isEmpty()) {
            QCOMPARE(fakes.messages.informations, QStringList());
        } else {
            QCOMPARE(fakes.messages.informations.size(), 1);
            QVERIFY2(fakes.messages.informations[0].startsWith(box), qPrintable(fakes.messages.informations[0]));
            QVERIFY(plain(fakes.messages.informations[0]));
            QVERIFY(!fakes.messages.informationDetails[0].isEmpty()); // the server's words kept
        }
        if (slip == QLatin1String("wrong password")) {
            QCOMPARE(reasonShown, reason);
            QVERIFY(passwordSelected);
        } else {
            QVERIFY(chooserStayed);
            QCOMPARE(selectedAfterSlip, slip == QLatin1String("broken database") ? QStringLiteral("BROKEN.gdb")
                                                                                  : QStringLiteral("PRACTICE.GDB"));
        }
        if (slip == QLatin1String("long name")) {
            QVERIFY2(userProblem.startsWith(QStringLiteral("User name too long: 40 bytes")), qPrintable(userProblem));
            QCOMPARE(attachedDuringSlip, attachedBefore); // nothing was attached
            QCOMPARE(serverProcess(), server);            // and the server still runs
        }
        w.close();
        QCOMPARE(attachments(database_), attachedBefore);
    }

    // The server ends the window's connection (an administrator, a restart): the idle check
    // notices, the status bar says so and offers "Log in...", closing shows no error, and a
    // second login works.
    void connectionEndedByTheServer_data()
    {
        QTest::addColumn<bool>("noticed"); // false: closed before the idle check asks
        QTest::addColumn<bool>("loginAgain");
        QTest::newRow("then the window is closed") << true << false;
        QTest::newRow("then Log in... again") << true << true;
        QTest::newRow("the window closed before the check noticed") << false << false;
    }

    void connectionEndedByTheServer()
    {
        QFETCH(bool, noticed);
        QFETCH(bool, loginAgain);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        const test::WizardParts ui(w);
        connect(w);
        tickUsual(w);
        ui.ConnectionCheck->setInterval(noticed ? 50 : 3600 * 1000);
        test::runIsql(database_, QStringLiteral("delete from mon$attachments where mon$attachment_id = %1;")
                                     .arg(ownAttachment(w)));
        if (!noticed) {
            QVERIFY(w.statusText().startsWith(QStringLiteral("Connected to ")));
            w.close();
            QVERIFY(!w.connection().connected());
            QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
            QVERIFY(fakes.messages.informations.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("Not connected: the server closed the connection"),
                                  30000);
        QVERIFY(ui.sbLogin() && ui.sbLogin()->isVisible());
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY(fakes.messages.informations.isEmpty());
        if (loginAgain) {
            QObject context;
            test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
                chooser.fileview->setCurrentItem(chooser.fileview->topLevelItem(0)->child(0));
                for (int i = 0; i < chooser.fileview->topLevelItem(0)->childCount(); ++i)
                    if (chooser.fileview->topLevelItem(0)->child(i)->text(0) == QStringLiteral("PRACTICE.GDB"))
                        chooser.fileview->setCurrentItem(chooser.fileview->topLevelItem(0)->child(i));
                test::whenModal<TfrmDetails>(&context, [](TfrmDetails& details) {
                    details.username->setText(test::firebirdUser());
                    details.password->setText(test::firebirdPassword());
                    QTest::keyClick(details.password, Qt::Key_Return);
                });
                chooser.fileviewDblClick();
            });
            ui.sbLogin()->click();
            QVERIFY(w.connection().connected());
            QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);
            tickUsual(w);
            QVERIFY(!report(w).isEmpty());
        }
        w.close();
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY(fakes.messages.informations.isEmpty());
    }

    // SIGTERM and SIGINT close the window as its close box does: the lists' transactions are
    // committed and the connection ended by the program, not dropped.
    void terminationSignalClosesTheWindow_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalClosesTheWindow()
    {
        QFETCH(int, signalNumber);
        test::FakeSeams fakes(QDate(2024, 6, 1));
        const int before = attachments(database_);
        TfrmMain w;
        connect(w);
        QCOMPARE(attachments(database_), before + 1);
        int disconnects = 0, listsClosed = 0;
        QObject::connect(&w.connection(), &PracticeConnection::stateChanged, &w, [&](PracticeConnection::State state) {
            disconnects += state == PracticeConnection::State::NotConnected;
        });
        // Said only when the program closes the lists itself; a dropped connection lets them go
        // without a word.
        QObject::connect(&w.connection(), &PracticeConnection::listClosed, &w, [&] { ++listsClosed; });
        QVERIFY(::raise(signalNumber) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 30000);
        QVERIFY(!w.connection().connected());
        QCOMPARE(disconnects, 1);
        QCOMPARE(listsClosed, 3); // the orderly close, not a connection the client library dropped
        QCOMPARE(test::transactionCount(database_, QCoreApplication::applicationPid()), 0);
        QCOMPARE(attachments(database_), before);
        QVERIFY(fakes.messages.errors.isEmpty());
    }

    // A settings file with a line the program does not understand is never rewritten: the
    // status bar says so beside the connection's state, and the report is produced all the same.
    void settingsFileNotUnderstoodIsKept()
    {
        const QString file = config_.path() + QStringLiteral("/quorvel/quorvel.conf");
        const QByteArray content = "[Preview]\nselectionPage=false\nthis line is mine\n; and so is this\n";
        {
            QFile conf(file);
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(content);
        }
        const auto remove = qScopeGuard([&] { QFile::remove(file); });
        test::FakeSeams fakes(QDate(2024, 6, 1));
        TfrmMain w;
        connect(w);
        tickUsual(w);
        QVERIFY(!report(w).isEmpty());
        QVERIFY(!report(w).isEmpty());
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QCOMPARE(conf.readAll(), content);
        QVERIFY2(w.statusMessage().contains(QStringLiteral("line 3 is not understood")), qPrintable(w.statusMessage()));
        const QLabel* message = test::component<QLabel>(w, QStringLiteral("sbMessage"));
        const QLabel* state = test::component<QLabel>(w, QStringLiteral("sbPanel0"));
        QVERIFY(message->isVisible());
        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);
        QCOMPARE(state->text(), w.statusText());
        QVERIFY(!state->geometry().intersects(message->geometry()));
        QVERIFY(fakes.messages.errors.isEmpty());
        w.close();
    }
};

QTEST_MAIN(PlainMessagesTest)
#include "tst_plainmessages_db.moc"
