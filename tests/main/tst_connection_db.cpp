// The main window's connection: attach, the three lists, refusals, and closing.
#include "FakeSeams.h"
#include "ServerWatch.h"
#include "TestSupport.h"
#include "WizardSupport.h"
#include "fixtures/TinyPractice.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/core/Error.h"
#include "platform/widgets/TickGrid.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/Selection.h"
#include "report/TfrmReport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace quorvel;
namespace tiny = quorvel::fixtures::tiny;

// Each slot drives a real TfrmMain against a Firebird server, while test::FakeSeams, built inside
// the slot, records what the window would have shown in fakes.messages instead of showing it.
class ConnectionTest : public QObject {
    Q_OBJECT
    QString path_;
    // The folder exists for the whole test object and is removed with it, so settings written by
    // any slot never reach the user's own configuration.
    QTemporaryDir config_;

private slots:
    // Runs once before every slot, so the environment variable is set before any window below is
    // built, and path_ is shared by the slots that do not make their own database.
    void initTestCase()
    {
        // The window keeps its place in the user's settings: a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        // Slots that drop tables or end attachments make their own database files, so path_ stays
        // intact for the slots that use it.
        path_ = test::makePracticeDatabase(QStringLiteral("connection-tiny.fdb"));
    }

    void cleanup()
    {
        // Runs after every slot and after each data row of the refusal test, so a window left open
        // by one case fails that case rather than a later one.
        test::verifyNoWindowLeft();
    }

    void connectsAndFillsTheLists()
    {
        using List = PracticeConnection::List;
        using State = PracticeConnection::State;
        // Declared before w, so it is destroyed after the window and still records anything the
        // window shows while it is torn down.
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        QList<List> opened, closed;
        QList<State> states;
        // The lambdas append to the local lists by reference; with w as the context object, Qt
        // drops these connections when the window is destroyed.
        QObject::connect(&w.connection(), &PracticeConnection::listOpened, &w,
                         [&](List which) { opened << which; });
        QObject::connect(&w.connection(), &PracticeConnection::listClosed, &w,
                         [&](List which) { closed << which; });
        QObject::connect(&w.connection(), &PracticeConnection::stateChanged, &w, [&](State state) { states << state; });
        // Taken before connecting, so the later check of attachedBefore + 1 counts only this
        // window's attachment, whatever else is attached to the server.
        const int attachedBefore = test::attachmentCount(path_);
        // The checks that follow expect the state change, the three list openings and the grid
        // rows to be complete by the time Connect returns.
        w.Connect(QStringLiteral("LOCALHOST"), path_, test::firebirdUser(), test::firebirdPassword());
        QVERIFY2(fakes.messages.informations.isEmpty(), qPrintable(fakes.messages.informations.join('\n')));
        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + path_);
        // Exactly one state change: the window goes straight to Connected, with no other state
        // reported in between.
        QCOMPARE(states, QList<State>{State::Connected});
        // The lists open in this order, GP, then Cons, then Insurance; the closing order checked
        // below is compared only after sorting.
        QCOMPARE(opened, (QList<List>{List::GP, List::Cons, List::Insurance}));
        // Each list's transaction ended once its rows were in the grid, as the server sees.
        const qint64 self = QCoreApplication::applicationPid();
        // Counts the transactions of this process's attachments, so the transactions of other
        // programs on the same server do not affect the result.
        QCOMPARE(test::transactionCount(path_, self), 0);
        // The password went to the server in the attach and is kept nowhere after it.
        QVERIFY(w.connection().database().param(QStringLiteral("password")).isEmpty());
        QCOMPARE(w.connection().database().param(QStringLiteral("user_name")), test::firebirdUser());

        // Row r is compared with companyList[r], so the grid must hold the rows in the fixture's
        // order.
        QCOMPARE(ui.Ins->recordCount(), int(tiny::companyList.size()));
        for (int r = 0; r < ui.Ins->recordCount(); ++r) {
            QCOMPARE(ui.Ins->value(r, grid::comnumber).toInt(), tiny::companyList[r].comNumber);
            const QVariant name = ui.Ins->value(r, grid::field::name);
            // A company whose fixture name is nullptr must reach the grid as a null QVariant, not
            // as an empty string.
            QCOMPARE(name.isNull(), tiny::companyList[r].name == nullptr);
            if (tiny::companyList[r].name)
                QCOMPARE(name.toString(), QString::fromLatin1(tiny::companyList[r].name));
        }
        // Both referral grids are filled from the same referral list and must each match it row
        // for row.
        for (TickGrid* grid : {ui.GPGrid, ui.ConsGrid}) {
            QCOMPARE(grid->recordCount(), int(tiny::referralList.size()));
            for (int r = 0; r < grid->recordCount(); ++r) {
                const QVariant referral = grid->value(r, grid::field::referral);
                QCOMPARE(referral.isNull(), tiny::referralList[r] == nullptr);
                if (tiny::referralList[r])
                    QCOMPARE(referral.toString(), QString::fromLatin1(tiny::referralList[r])); // 0xFC is ü
            }
        }

        // Closing the window closes each list once, empties the grids and detaches.
        QCOMPARE(test::attachmentCount(path_), attachedBefore + 1);
        w.skipStartLogin(); // logged in above: no chooser
        w.show();
        // The window must actually be shown before close() for the closing path to run the way it
        // would for the user.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.close();
        // The order in which lists close is not fixed, so the signals are sorted by enum value,
        // which puts Insurance before GP before Cons.
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, (QList<List>{List::Insurance, List::GP, List::Cons}));
        QCOMPARE(states, (QList<State>{State::Connected, State::NotConnected}));
        for (const TickGrid* grid : {ui.Ins, ui.GPGrid, ui.ConsGrid})
            QCOMPARE(grid->recordCount(), 0);
        QVERIFY(!w.connection().connected());
        // Back to the count from before Connect, as the server itself reports: the window's
        // attachment is gone.
        QCOMPARE(test::attachmentCount(path_), attachedBefore);
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
        QVERIFY(fakes.messages.errors.isEmpty());
    }

    // Between reports the wizard holds no transaction at the server, as the server's own
    // monitoring shows (a transaction held all day would hold back the live database's garbage
    // collection); while a report's preview is open, its transactions only read.
    void noTransactionStaysOpenBetweenReports()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.Connect(QStringLiteral("LOCALHOST"), path_, test::firebirdUser(), test::firebirdPassword());
        QVERIFY(w.connection().connected());
        const qint64 self = QCoreApplication::applicationPid();
        QCOMPARE(test::transactionCount(path_, self), 0);
        // Two rounds, so a transaction left behind by the first report would show up at the second
        // round's checks.
        for (int report = 0; report < 2; ++report) {
            {
                // The report lives only inside this block; at the closing brace t, q and then
                // holder are destroyed, in reverse order of declaration, before the count at the
                // end of the round.
                TfrmReport holder(w.connection().database(), RegionalSettings{});
                Selection selection;
                selection.periodStart = QDate(2024, 1, 1);
                selection.periodEnd = QDate(2024, 3, 31);
                // The companies, GP referral and consultant referral are values from the fixture,
                // so the report's queries return rows.
                selection.companyNumbers = {23, 24};
                selection.gpReferrals = {QStringLiteral("Dr Patel")};
                selection.consultantReferrals = {QStringLiteral("Mr Hughes (Ortho)")};
                holder.setSelection(selection);
                bool print = true;
                // With print set to true, this runs the report's statements; the NUM check on the
                // next line confirms that they ran against the fixture's quarter.
                holder.QuickRep1BeforePrint(print);
                QCOMPARE(holder.IBQuery1().fieldByName(QStringLiteral("NUM")).asInteger(), tiny::quarter.company.num);
                // The monitoring query runs in its own transaction, and current_transaction
                // removes that transaction from the count.
                fb::Transaction t(&w.connection().database());
                fb::Query q;
                q.setDatabase(&w.connection().database());
                q.setTransaction(&t);
                // On the connection and on its further attachments (the statements run at once).
                q.setSql(QStringLiteral("select count(*), sum(mon$read_only) from mon$transactions "
                                        "where mon$attachment_id in (select mon$attachment_id from mon$attachments "
                                        "where mon$remote_pid = %1) "
                                        "and mon$transaction_id <> current_transaction")
                             .arg(self));
                q.open();
                QCOMPARE(q.field(0).asInteger(), 4); // the report's four, all read-only
                // mon$read_only is 1 for a read-only transaction, so a sum equal to the count of 4
                // means every one of the four is read-only.
                QCOMPARE(q.field(1).asInteger(), 4);
            }
            QCOMPARE(test::transactionCount(path_, self), 0);
        }
    }

    void refusalsAreShownAndLeaveTheWindowUnconnected_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summary"); // how the box's summary starts, in the user's words
        QTest::addColumn<QString>("words");   // in the server's text, on the details line
        // "SYSDBA" stands for test::firebirdUser() and "<real>" for the real password, an empty
        // file means path_, and an empty words value is contained in any string.
        QTest::newRow("wrong password") << "SYSDBA" << "not-the-password" << ""
                                        << "The user name or password is wrong." << "user name and password";
        QTest::newRow("no such database") << "SYSDBA" << "<real>" << "/nowhere/none.gdb"
                                          << "The database server LOCALHOST cannot open /nowhere/none.gdb" << "";
        QTest::newRow("empty user name and password") << "" << "" << ""
                                                      << "The user name or password is wrong." << "";
    }

    void refusalsAreShownAndLeaveTheWindowUnconnected()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, file);
        QFETCH(QString, summary);
        QFETCH(QString, words);
        // Empty credentials fall back on nothing: the process must not lend its own.
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        // Maps the data row's markers to the real values; everything else is passed exactly as
        // given.
        w.Connect(QStringLiteral("LOCALHOST"), file.isEmpty() ? path_ : file,
                  user == "SYSDBA" ? test::firebirdUser() : user,
                  password == "<real>" ? test::firebirdPassword() : password);
        // Each refusal produces exactly one information message, with the server's text kept
        // separately as its details.
        QCOMPARE(fakes.messages.informations.size(), 1);
        QVERIFY2(fakes.messages.informations[0].startsWith(summary), qPrintable(fakes.messages.informations[0]));
        QVERIFY2(!fakes.messages.informationDetails[0].isEmpty(), "the server's own text is kept");
        QVERIFY2(fakes.messages.informationDetails[0].contains(words), qPrintable(fakes.messages.informationDetails[0]));
        QVERIFY(!w.connection().connected());
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
        QCOMPARE(ui.Ins->recordCount(), 0);
        QCOMPARE(w.connection().server(), QStringLiteral("LOCALHOST")); // the attempt's values stay
        const QStringList params = w.connection().database().params();
        // A user_name entry is expected to be absent only in the empty-user row; in the other rows
        // one may remain.
        if (user.isEmpty())
            QVERIFY(params.filter(QStringLiteral("user_name"), Qt::CaseInsensitive).isEmpty());
        // A refused password is not kept either.
        QVERIFY(params.filter(QStringLiteral("password"), Qt::CaseInsensitive).isEmpty());
    }

    void aFailingListStopsTheOnesAfterIt()
    {
        // A practice database without the companies table: GP and Cons open, Insurance fails.
        const QString broken = test::makePracticeDatabase(QStringLiteral("connection-nohealthco.fdb"));
        // The table is dropped through isql before the window attaches, so the failure happens
        // while the lists open.
        test::runIsql(broken, QStringLiteral("drop table healthco;"));
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.Connect(QStringLiteral("LOCALHOST"), broken, test::firebirdUser(), test::firebirdPassword());
        QCOMPARE(fakes.messages.informations.size(), 1);
        // The summary, written in the user's words, does not name the table; the server's details
        // do.
        QVERIFY(!fakes.messages.informations[0].contains(QStringLiteral("HEALTHCO"), Qt::CaseInsensitive));
        QVERIFY(fakes.messages.informationDetails[0].contains(QStringLiteral("HEALTHCO"), Qt::CaseInsensitive));
        // One failing list does not drop the connection, and the two lists opened before it keep
        // their rows.
        QVERIFY(w.connection().connected());
        QVERIFY(w.statusText().startsWith(QStringLiteral("Connected to ")));
        QCOMPARE(ui.GPGrid->recordCount(), int(tiny::referralList.size()));
        QCOMPARE(ui.ConsGrid->recordCount(), int(tiny::referralList.size()));
        QCOMPARE(ui.Ins->recordCount(), 0);
        // The companies' transaction stays active until the connection closes.
        const qint64 self = QCoreApplication::applicationPid();
        // The failed list's transaction is still held here, and closing the connection is what
        // ends it.
        QCOMPARE(test::transactionCount(broken, self), 1);
        w.connection().close();
        QCOMPARE(test::transactionCount(broken, self), 0);
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
    }

    // Report on a connection the server has ended sends nothing: the status bar and a plain
    // message say so, not "Connected to".
    void aLostConnectionShowsNotConnected()
    {
        // This slot ends every attachment to its database, so it uses a file of its own rather
        // than path_.
        const QString database = test::makePracticeDatabase(QStringLiteral("connection-lost.fdb"));
        test::FakeSeams fakes;
        TfrmMain w;
        w.Connect(QStringLiteral("LOCALHOST"), database, test::firebirdUser(), test::firebirdPassword());
        QVERIFY(w.statusText().startsWith(QStringLiteral("Connected to ")));
        // isql deletes every attachment except its own, which ends the window's attachment from
        // the server's side while the window still thinks it is connected.
        test::runIsql(database,
                      QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection;"));
        // Pressing Report is the first use of the connection after it was ended at the server.
        w.cxButton1Click();
        QCOMPARE(fakes.messages.informations,
                 QStringList{QStringLiteral(
                     "The database server closed the connection: use \"Log in...\" in the status bar to log in again.")});
        QVERIFY(fakes.messages.errors.isEmpty());
        QCOMPARE(w.statusText(), QStringLiteral("Not connected: the server closed the connection"));
        QVERIFY(!w.connection().connected());
    }

    void aFailingFirstListLeavesAllClosed()
    {
        const QString broken = test::makePracticeDatabase(QStringLiteral("connection-nopatper.fdb"));
        // With this table dropped, the grids stay empty even though the window still reports
        // itself connected.
        test::runIsql(broken, QStringLiteral("drop table patper;"));
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.Connect(QStringLiteral("LOCALHOST"), broken, test::firebirdUser(), test::firebirdPassword());
        // Exactly one message is shown for the failure, even though none of the three lists fills.
        QCOMPARE(fakes.messages.informations.size(), 1);
        QVERIFY(w.connection().connected());
        for (const TickGrid* grid : {ui.Ins, ui.GPGrid, ui.ConsGrid})
            QCOMPARE(grid->recordCount(), 0);
    }
};

// Creates the application and runs the private slots in the order they are declared; the included
// moc file is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConnectionTest)
#include "tst_connection_db.moc"
