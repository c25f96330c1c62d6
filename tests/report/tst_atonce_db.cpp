// The report's four statements at once, each on an attachment of its own to the same database,
// against the same four one after the other on the one connection: the same figures, a cancel
// that leaves nothing running at the server, and the one connection when the server refuses or
// ends a further one. Against the wide practice database (1,998 referral values).
#include "FakeSeams.h"
#include "ServerWatch.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/ExtraAttachments.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/reporting/Report.h"
#include "report/NarrativeTexts.h"
#include "report/Selection.h"
#include "report/StatementRunner.h"
#include "report/TfrmReport.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace quorvel;

namespace {

QString sumText(const Sum& sum) { return sum.value ? QString::number(double(*sum.value), 'f', 2) : QStringLiteral("null"); }

// The figures the report prints, as one line that a comparison shows in full.
QString describe(const ReportFigures& f)
{
    // Each of the three groups (companies, gp, consultant) becomes "num/subtotal/numAccounts". For
    // example, 10 treatments worth 1234.5 over 4 accounts gives "10/1234.50/4". The practice group
    // then adds four parts, and the groups are joined by " | ", so a failed QCOMPARE shows every
    // figure.
    QStringList parts;
    for (const StatisticsRow* row : {&f.companies, &f.gp, &f.consultant})
        parts << QStringLiteral("%1/%2/%3").arg(row->num).arg(sumText(row->subtotal)).arg(row->numAccounts);
    parts << QStringLiteral("%1/%2/%3/%4")
                 .arg(f.practice.num)
                 .arg(sumText(f.practice.valueAll))
                 .arg(f.practice.numIns)
                 .arg(sumText(f.practice.valueIns));
    return parts.join(QLatin1String(" | "));
}

// Returns the first column of every row of `sql` as text, in the order the query returns them. It
// uses a read-only, read_committed, nowait transaction that is committed once the rows are read.
QStringList column(fb::Database& db, const QString& sql)
{
    fb::Transaction transaction(&db);
    transaction.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                           QStringLiteral("nowait")});
    fb::Query query;
    query.setDatabase(&db);
    query.setTransaction(&transaction);
    query.setSql(sql);
    // The transaction is started before the query opens, so the query has its transaction when it
    // opens.
    transaction.startTransaction();
    query.open();
    QStringList values;
    for (; !query.eof(); query.next())
        values << query.field(0).asString();
    query.close();
    transaction.commit();
    return values;
}

} // namespace

class AtOnceTest : public QObject {
    Q_OBJECT
    QString path_;
    // The one main connection, opened in initTestCase and used by every test except those that
    // open their own. Its extras() holds the further attachments the report spreads its statements
    // over.
    fb::Database db_;
    QList<qint32> companies_;
    QStringList referrals_;

    // A year, or with every referral value (each row of the period is checked against the
    // whole list: slow) a month.
    Selection selection(bool allCompanies, bool allReferrals, bool emptyPeriod) const
    {
        // An empty period uses 1801, which sameFigures names a period without treatments.
        // Otherwise the period is January 2024 when every referral value is used, and the whole of
        // 2024 when not. GP referrals are either all values or the first two. Consultant referrals
        // are always the third and fourth, so they differ from the GP pair unless every value is
        // asked for.
        Selection s;
        s.periodStart = emptyPeriod ? QDate(1801, 1, 1) : QDate(2024, 1, 1);
        s.periodEnd = emptyPeriod ? QDate(1801, 12, 31) : allReferrals ? QDate(2024, 1, 31) : QDate(2024, 12, 31);
        s.companyNumbers = allCompanies ? companies_ : companies_.mid(0, 1);
        // The names are made up as "Company <number>" rather than read from the database, so both
        // runs being compared get the same names.
        for (qsizetype i = 0; i < s.companyNumbers.size(); ++i)
            s.companyNames << QStringLiteral("Company %1").arg(s.companyNumbers[i]);
        s.gpReferrals = allReferrals ? referrals_ : referrals_.mid(0, 2);
        s.consultantReferrals = referrals_.mid(2, 2);
        return s;
    }

    // Runs the before-print step on `db` and gives the figures.
    static QString report(fb::Database& db, const Selection& s, QString* note = nullptr)
    {
        // The fakes live until the holder is gone, because both are locals of this call.
        test::FakeSeams fakes;
        TfrmReport holder(db, RegionalSettings{});
        holder.setSelection(s);
        bool print = true;
        // The statements run inside this call. `print` is passed by reference, and the test does
        // not check its value afterwards.
        holder.QuickRep1BeforePrint(print);
        if (note)
            *note = holder.attachmentsNote();
        return describe(holder.figures());
    }

    QString oneAtATime(const Selection& s)
    {
        // A limit of 0 makes the report run its four statements in turn on db_, which gives the
        // baseline figures. The guard restores the limit of 3 when the function returns, even if
        // report throws, so later runs open further attachments again.
        db_.extras().setLimit(0);
        const auto back = qScopeGuard([this] { db_.extras().setLimit(3); });
        return report(db_, s);
    }

private slots:
    void initTestCase()
    {
        // The "wide" practice database, whose referral count the QVERIFY below relies on.
        path_ = test::makePracticeDatabase(QStringLiteral("atonce-wide.fdb"), QStringLiteral("wide"));
        db_.setDatabaseName(test::localDatabase(path_));
        db_.setParam(QStringLiteral("user_name"), test::firebirdUser());
        db_.setParam(QStringLiteral("password"), test::firebirdPassword());
        db_.open();
        // The companies are read in number order, so companies_.mid(0, 1) is the lowest company
        // number.
        for (const QString& number : column(db_, QStringLiteral("select comnumber from healthco order by comnumber")))
            companies_ << number.toInt();
        // Only distinct, non-null values are read. The order is whatever the server returns, so
        // "the first two" means the first two returned.
        referrals_ = column(db_, QStringLiteral("select distinct referral from patper where referral is not null"));
        // Without at least two companies the "all companies" row would be the same as the
        // one-company row. The referral count must be large enough for mid(2, 2) and for the
        // "every referral value" case.
        QVERIFY(companies_.size() > 1);
        QVERIFY(referrals_.size() > 1500);
    }

    // Runs after every test function, including after each data row.
    void cleanup() { test::verifyNoWindowLeft(); }

    void sameFigures_data()
    {
        QTest::addColumn<bool>("allCompanies");
        QTest::addColumn<bool>("allReferrals");
        QTest::addColumn<bool>("emptyPeriod");
        QTest::newRow("one company") << false << false << false;
        QTest::newRow("all companies") << true << false << false;
        QTest::newRow("one company, every referral value (1,998) as GP referrals") << false << true << false;
        QTest::newRow("one company, a period without treatments") << false << false << true;
    }

    void sameFigures()
    {
        QFETCH(bool, allCompanies);
        QFETCH(bool, allReferrals);
        QFETCH(bool, emptyPeriod);
        const Selection s = selection(allCompanies, allReferrals, emptyPeriod);
        // The baseline is taken first, with the limit at 0, so the comparison below is between the
        // sequential and parallel runs on the same selection.
        const QString inTurn = oneAtATime(s);

        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        // Between 2 and 4 statements at once: at least one further attachment, and at most one
        // lane per statement.
        QVERIFY(holder.statementsAtOnce() >= 2);
        QVERIFY(holder.statementsAtOnce() <= 4);
        holder.setSelection(s);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        // Really at once: as many attachments as statements at once, the four spread over them.
        QCOMPARE(db_.extras().count(), holder.statementsAtOnce() - 1);
        // The query behind IBQuery2 no longer stands on db_, so at least one statement really left
        // the main connection.
        QVERIFY(holder.IBQuery2().database() != &db_);
        // An empty note means neither fallback, refused or ended connection, took place.
        QCOMPARE(holder.attachmentsNote(), QString());
        QCOMPARE(describe(holder.figures()), inTurn);
        // Run again on the same holder (the report is built once more): the same figures.
        holder.QuickRep1BeforePrint(print);
        QCOMPARE(describe(holder.figures()), inTurn);
    }

    void cancelLeavesNothingRunning_data()
    {
        QTest::addColumn<int>("statement");
        QTest::newRow("while the company statement runs") << 0;
        QTest::newRow("while the GP referral statement runs") << 1;
        QTest::newRow("while the consultant referral statement runs") << 2;
        QTest::newRow("while the whole-practice statement runs") << 3;
    }

    void cancelLeavesNothingRunning()
    {
        // An index into the four statements in their running order, 0 to 3.
        QFETCH(int, statement);
        // Every company, every referral value, all ten years: minutes for the four statements.
        Selection s = selection(true, true, false);
        // These three lines widen the work to every company, both referral lists in full and ten
        // years, so the statement is still running when the cancel arrives.
        s.periodStart = QDate(2015, 1, 1);
        s.periodEnd = QDate(2024, 12, 31);
        s.consultantReferrals = referrals_;
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        holder.setSelection(s);
        bool print = true;
        // Statement i runs on attachment i modulo the attachments open.
        const int lanes = 1 + db_.extras().open(holder.statementsAtOnce() - 1);
        QCOMPARE(lanes, holder.statementsAtOnce());
        // Each statement gets its lane by its index modulo the lane count. For example, with 3
        // lanes statement 2 runs on extras().at(1), and statement 3 wraps round to lane 0, the
        // main connection.
        const int lane = statement % lanes;
        fb::Database* const runsOn = lane == 0 ? &db_ : &db_.extras().at(lane - 1);

        // These flags are shared between the worker thread and this thread, so they are atomic.
        std::atomic<bool> done{false}, cancelled{false};
        // The report runs on a worker thread so this thread can cancel it. RunCancelled sets
        // `cancelled`, any other exception is swallowed, and `done` is set in every case so the
        // waits below end.
        std::thread run([&] {
            try {
                holder.QuickRep1BeforePrint(print);
            } catch (const RunCancelled&) {
                cancelled = true;
            } catch (...) {
            }
            done = true;
        });
        // A std::thread that is still joinable when destroyed ends the program. The guard
        // therefore joins the worker on every way out, including an early return from a failed
        // QVERIFY.
        const auto join = qScopeGuard([&] { run.join(); });
        // The wait stops once the chosen lane's own connection reports a running statement, or
        // once the run has already finished.
        QVERIFY(test::waitUntil([&] { return done || runsOn->statementRunning(); }));
        holder.QuickRep1().stopBeforePrint();
        // Asked again while anything still runs, as the runner's own watch does.
        QVERIFY(test::waitUntil([&] {
            if (!done)
                db_.cancelOperation();
            return done.load();
        }));
        QVERIFY2(cancelled, "the run was cancelled");
        // The server must show no statement still running for this process in this database.
        QCOMPARE(test::runningStatementCount(path_, QCoreApplication::applicationPid()), 0);
        // The next report works, with the same figures.
        const Selection light = selection(false, false, false);
        // After a cancel, both the parallel run and the sequential baseline work on db_ and still
        // agree.
        QCOMPARE(report(db_, light), oneAtATime(light));
    }

    void refusedAttachment()
    {
        const Selection s = selection(false, false, false);
        const QString inTurn = oneAtATime(s);
        // The test uses its own connection so that the wrong password stored below never reaches
        // db_.
        fb::Database db;
        db.setDatabaseName(test::localDatabase(path_));
        db.setParam(QStringLiteral("user_name"), test::firebirdUser());
        db.setParam(QStringLiteral("password"), test::firebirdPassword());
        db.open();
        // The further attachments are made with this password while the main connection stays
        // open, so every further attachment is refused. The report must still produce the
        // sequential figures, keep zero extras and record the refusal text.
        db.extras().keepPassword(QStringLiteral("not the password"));
        QString note;
        QCOMPARE(report(db, s, &note), inTurn);
        QCOMPARE(db.extras().count(), 0);
        QVERIFY(!db.extras().refusal().isEmpty());
        QCOMPARE(note, QStringLiteral("The server allowed no further connection: the report's statements ran one "
                                      "after the other."));
    }

    void attachmentEndedByTheServer()
    {
        const Selection s = selection(true, false, false);
        const QString inTurn = oneAtATime(s);
        // This first run opens the further attachments that the server is about to end.
        QCOMPARE(report(db_, s), inTurn);
        QVERIFY(db_.extras().count() > 0);
        // The server's id for the main connection, the one attachment the deletion below must
        // spare.
        const QString mainId = column(db_, QStringLiteral("select current_connection from rdb$database")).value(0);
        // Deleting rows from mon$attachments makes the server end those attachments. Here that is
        // every attachment of this process except the main one.
        test::runIsql(path_, QStringLiteral("delete from mon$attachments where mon$remote_pid = %1 "
                                                                 "and mon$attachment_id <> %2;")
                                                      .arg(QCoreApplication::applicationPid())
                                                      .arg(mainId));
        QString note;
        // The extras still look open to the client, so this run finds them ended and falls back to
        // the one connection.
        QCOMPARE(report(db_, s, &note), inTurn);
        QCOMPARE(note, QStringLiteral("The server ended a further connection: the report's statements ran on the one "
                                      "connection."));
        // The next one opens the extra attachments again.
        QCOMPARE(report(db_, s, &note), inTurn);
        // The count is idealThreadCount clamped to 2..4, less the main lane. For example, 8
        // threads clamp to 4, giving 3 extras, and 1 thread clamps to 2, giving 1.
        QCOMPARE(db_.extras().count(), qBound(2, QThread::idealThreadCount(), 4) - 1);
    }

    void closedWithTheConnection()
    {
        fb::Database db;
        db.setDatabaseName(test::localDatabase(path_));
        db.setParam(QStringLiteral("user_name"), test::firebirdUser());
        db.setParam(QStringLiteral("password"), test::firebirdPassword());
        db.open();
        // The number of attachments the server reports for this database before the report runs.
        const int before = test::attachmentCount(path_);
        const Selection s = selection(false, false, false);
        {
            test::FakeSeams fakes;
            TfrmReport holder(db, RegionalSettings{});
            holder.setSelection(s);
            bool print = true;
            holder.QuickRep1BeforePrint(print);
            QVERIFY(db.extras().count() > 0);
            // Each further attachment is one more attachment at the server.
            QCOMPARE(test::attachmentCount(path_), before + db.extras().count());
            db.close(); // the holder's queries still stand on the extra attachments
            QCOMPARE(db.extras().count(), 0);
        }
        // Once the holder is destroyed, the count drops below its starting value by one: the
        // closed main connection. No further attachment is left open by the queries the holder
        // held.
        QCOMPARE(test::attachmentCount(path_), before - 1);
    }
};

QTEST_MAIN(AtOnceTest)
#include "tst_atonce_db.moc"
