// The four statistics queries of the report holder against the tiny practice database,
// whose figures are worked out by hand in fixtures/TinyPractice.h.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "fixtures/TinyPractice.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/Selection.h"
#include "report/StatementRunner.h"
#include "report/StatisticsStatements.h"
#include "report/TfrmReport.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace quorvel;
namespace tiny = quorvel::fixtures::tiny;

namespace {

// Reads each byte as one Latin-1 character, so the fixture's byte strings keep their characters
// unchanged.
QString text(std::string_view bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

// A fixture date as a QDateTime, at midnight unless another time is given.
QDateTime at(tiny::Date d, QTime time = QTime(0, 0)) { return QDateTime(QDate(d.year, d.month, d.day), time); }

// Checks the current row of an open query against the hand-worked figures, and returns true only
// after every check has passed; callers wrap the result in QVERIFY.
[[nodiscard]] bool compareSelection(fb::Query& q, const tiny::SelectionFigures& expected)
{
    VERIFY_OR_FALSE(q.isOpen());
    // A row must be there: either a record count of at least one, or a cursor that is not at eof.
    COMPARE_OR_FALSE(q.recordCount() >= 1 || !q.eof(), true);
    COMPARE_OR_FALSE(q.fieldByName(QStringLiteral("NUM")).asInteger(), expected.num);
    COMPARE_OR_FALSE(q.fieldByName(QStringLiteral("NUMACCOUNTS")).asInteger(), expected.numAccounts);
    const fb::Field& sum = q.fieldByName(QStringLiteral("SUBTOTAL"));
    // SUBTOTAL is null exactly when no amount is expected, and the null field must then read as
    // 0.0. A present amount is compared in rounded cents; for example, 270.50 becomes 27050.
    COMPARE_OR_FALSE(sum.isNull(), !expected.subtotalCents.has_value());
    if (expected.subtotalCents)
        COMPARE_OR_FALSE(qint64(std::llround(sum.asFloat() * 100)), *expected.subtotalCents);
    else
        COMPARE_OR_FALSE(double(sum.asFloat()), 0.0);
    return true;
}

} // namespace

// One connection, db_, is opened in initTestCase on the database created at path_. Every test
// shares it, and cleanupTestCase closes it.
class StatisticsTest : public QObject {
    Q_OBJECT
    QString path_;
    fb::Database db_;

    // Fills the criteria directly with the fixture's IN-lists and the period's days at midnight,
    // without going through setSelection.
    void select(TfrmReport& holder, const tiny::PeriodFigures& period)
    {
        TfrmReport::Criteria criteria;
        criteria.CompanyInList = text(tiny::companyInList);
        criteria.GPInList = text(tiny::gpInList);
        criteria.ConsultantInList = text(tiny::consultantInList);
        criteria.PeriodStart = at(period.start);
        criteria.PeriodEnd = at(period.end);
        holder.setCriteria(criteria);
    }

private slots:
    // Creates the practice database file and opens db_ with the test user. Each later test that
    // runs queries relies on this open connection.
    void initTestCase()
    {
        path_ = test::makePracticeDatabase(QStringLiteral("statistics-tiny.fdb"));
        db_.setDatabaseName(test::localDatabase(path_));
        db_.setParam(QStringLiteral("user_name"), test::firebirdUser());
        db_.setParam(QStringLiteral("password"), test::firebirdPassword());
        db_.open();
    }

    void figures_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("a quarter, treatments on both bounds") << 0;
        QTest::newRow("start equal to end") << 1;
    }

    // QuickRep1BeforePrint opens all four queries. IBQuery1 to IBQuery3 give the company, GP and
    // consultant figures, and IBQuery4 gives the whole-practice fields. Money is compared in
    // cents, and an expected amount that is absent counts as 0.
    void figures()
    {
        QFETCH(int, which);
        const tiny::PeriodFigures& period = which == 0 ? tiny::quarter : tiny::newYearsDay;
        test::FakeSeams fakes;
        // The hourglass is set beforehand, so the check after the run shows that the run itself
        // put the default pointer back.
        fakes.cursor.setHourglass();
        TfrmReport holder(db_, RegionalSettings{});
        select(holder, period);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        QVERIFY(print);
        QVERIFY(!fakes.cursor.hourglass); // the queries run under the default pointer
        QVERIFY(compareSelection(holder.IBQuery1(), period.company));
        QVERIFY(compareSelection(holder.IBQuery2(), period.gp));
        QVERIFY(compareSelection(holder.IBQuery3(), period.consultant));
        QCOMPARE(holder.IBQuery4NUM().asInteger(), period.practice.num);
        QCOMPARE(holder.IBQuery4NUMINS().asInteger(), period.practice.numIns);
        QCOMPARE(qint64(std::llround(holder.IBQuery4VALUEALL().asFloat() * 100)),
                 period.practice.valueAllCents.value_or(0));
        QCOMPARE(qint64(std::llround(holder.IBQuery4VALUEINS().asFloat() * 100)),
                 period.practice.valueInsCents.value_or(0));
    }

    // Ticking more values than the server takes in one IN-list (1,500) still gives the
    // figures of the whole selection; the ticked values of the fixture sit past the first
    // 1,500 entries, among values that match nothing (quotes and commas included).
    void longListsGiveTheFiguresOfTheWholeList_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1,501 entries") << 1501;
        QTest::newRow("5,000 entries") << 5000;
    }

    void longListsGiveTheFiguresOfTheWholeList()
    {
        QFETCH(int, count);
        // Puts fillers in front of the list until the filler count plus the list's own entries
        // (its commas plus one) reaches count; for example, count 1501 with 2 entries gives 1499
        // fillers. The result is "(", the fillers, a comma, then the original list without its
        // "(".
        auto padded = [count](const QString& inList) {
            QStringList fillers;
            for (int i = 0; fillers.size() + inList.count(QLatin1Char(',')) + 1 < count; ++i)
                fillers << QStringLiteral("'Nobody''s, %1'").arg(i);
            return QLatin1Char('(') + fillers.join(QLatin1Char(',')) + QLatin1Char(',') + inList.mid(1);
        };
        // count − 2 company numbers from 100000 upward, put in front of the fixture's own company
        // entries.
        QStringList numbers;
        for (int i = 0; numbers.size() < count - 2; ++i)
            numbers << QString::number(100000 + i);
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        select(holder, tiny::quarter);
        TfrmReport::Criteria criteria = holder.criteria();
        criteria.CompanyInList = QLatin1Char('(') + numbers.join(QLatin1Char(',')) + QLatin1Char(',')
                                 + criteria.CompanyInList.mid(1);
        criteria.GPInList = padded(criteria.GPInList);
        criteria.ConsultantInList = padded(criteria.ConsultantInList);
        holder.setCriteria(criteria);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        QVERIFY(compareSelection(holder.IBQuery1(), tiny::quarter.company));
        QVERIFY(compareSelection(holder.IBQuery2(), tiny::quarter.gp));
        QVERIFY(compareSelection(holder.IBQuery3(), tiny::quarter.consultant));
    }

    void periodTimeOfDayIsMidnight()
    {
        // The bounds travel as timestamps at midnight: a treatment dated on the end day counts.
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        select(holder, tiny::quarter);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        // Both the positional second parameter of IBQuery1 and the named DATE2 of IBQuery4 hold
        // the end day at midnight.
        QCOMPARE(holder.IBQuery1().param(1).value().toDateTime(), at(tiny::quarter.end));
        QCOMPARE(holder.IBQuery4().paramByName(QStringLiteral("DATE2")).value().toDateTime(), at(tiny::quarter.end));
    }

    void secondRunRestartsTheSelectionTransactionsAndKeepsThePracticeOne()
    {
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        select(holder, tiny::quarter);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        // After the first run, both the selection transaction and the practice transaction are
        // still active.
        QVERIFY(holder.querytrans().inTransaction());
        QVERIFY(holder.IBTransaction3().inTransaction());

        // Another user adds an insurance treatment of North Care's patient 1002; it goes again
        // however the test ends, as the other tests count without it.
        test::runIsql(path_, QStringLiteral("insert into pattreat (treatnumber, accnumber, dat_, charge, "
                                            "ishealthtreat, description) values (900, 1002, '2024-02-02', 10.00, "
                                            "'1', 'Late entry');"));
        // The row goes in before the undo object exists, so the delete runs as the test leaves
        // this scope, whether it passes or fails.
        const test::UndoWithIsql undo(path_, QStringLiteral("delete from pattreat where treatnumber = 900;"));
        holder.QuickRep1BeforePrint(print);
        // The second run reads in new transactions, which see the new row.
        QCOMPARE(holder.IBQuery1NUM().asInteger(), tiny::quarter.company.num + 1);
        QVERIFY(holder.IBTransaction3().inTransaction());
        // The practice query sees the new row as well, so its count also rises by one.
        QCOMPARE(holder.IBQuery4NUM().asInteger(), tiny::quarter.practice.num + 1);
    }

    void emptySelectionFailsAtItsQuery_data()
    {
        QTest::addColumn<QString>("companies");
        QTest::addColumn<QString>("gp");
        QTest::addColumn<QString>("consultants");
        QTest::addColumn<int>("openQueries");
        // A list of only ")" makes the statement read "in )", which the server rejects.
        // openQueries counts the queries opened before the failing one, in the order company, GP,
        // consultant, practice.
        QTest::newRow("no company: fails at the company query") << ")" << "('Dr Patel')" << "('Self')" << 0;
        QTest::newRow("no GP value: fails at the GP query") << "(23)" << ")" << "('Self')" << 1;
        QTest::newRow("no consultant value: fails at the consultant query") << "(23)" << "('Dr Patel')" << ")" << 2;
    }

    void emptySelectionFailsAtItsQuery()
    {
        QFETCH(QString, companies);
        QFETCH(QString, gp);
        QFETCH(QString, consultants);
        QFETCH(int, openQueries);
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        TfrmReport::Criteria criteria;
        criteria.CompanyInList = companies;
        criteria.GPInList = gp;
        criteria.ConsultantInList = consultants;
        criteria.PeriodStart = at(tiny::quarter.start);
        criteria.PeriodEnd = at(tiny::quarter.end);
        holder.setCriteria(criteria);
        bool print = true;
        try {
            holder.QuickRep1BeforePrint(print);
            QFAIL("the statement was accepted");
        } catch (const Error& e) {
            QCOMPARE(e.server().sqlCode, -104); // the server cannot parse the statement
            QCOMPARE(e.server().sqlState, QStringLiteral("42000"));
        }
        const fb::Query* queries[] = {&holder.IBQuery1(), &holder.IBQuery2(), &holder.IBQuery3(),
                                      &holder.IBQuery4()};
        // Queries before the failing one stay open; the failing one and every later one stay
        // closed.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(queries[i]->isOpen(), i < openQueries);
    }

    // "(none)" counts the patients without a referral value, "(blank)" those with the empty
    // one; counted by hand in the fixture for the quarter: patient 1004 (South Mutual, no
    // referral) has treatments 10 (40.00) and 20 (66.00); 1005 (Avalon Health, '') has 11 (65.00).
    void noneAndBlankReferrals_data()
    {
        QTest::addColumn<QList<qint32>>("companies");
        QTest::addColumn<QStringList>("referrals");
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("cents"); // -1: SUBTOTAL is null
        QTest::addColumn<qint64>("accounts");
        const QStringList gp{QString::fromLatin1(tiny::drMueller), "Dr O'Neill", "Dr Patel"};
        // Four GP treatments worth 270.50 plus patient 1004's two treatments (40.00 and 66.00)
        // make 6 treatments and 37,650 cents.
        QTest::newRow("the GP values and (none): 4 + 2 treatments")
            << QList<qint32>{24, 23} << gp + QStringList{QString()} << qint64(6) << qint64(27050 + 4000 + 6600)
            << qint64(4);
        QTest::newRow("(none) alone") << QList<qint32>{24, 23} << QStringList{QString()} << qint64(2)
                                      << qint64(10600) << qint64(1);
        QTest::newRow("(blank) alone, Avalon Health") << QList<qint32>{21} << QStringList{QLatin1String("")}
                                                      << qint64(1) << qint64(6500) << qint64(1);
        // Patient 1005's value is empty, not null, so "(none)" alone matches nothing: count 0, a
        // null SUBTOTAL, and no accounts.
        QTest::newRow("(none) alone, Avalon Health: its patient's value is empty, not null")
            << QList<qint32>{21} << QStringList{QString()} << qint64(0) << qint64(-1) << qint64(0);
        // Patient 1004's two treatments plus patient 1005's one make 3 treatments, 17,100 cents
        // and 2 accounts.
        QTest::newRow("(none) and (blank), all five companies")
            << QList<qint32>{21, 22, 23, 24, 25} << QStringList{QString(), QLatin1String("")} << qint64(3)
            << qint64(10600 + 6500) << qint64(2);
    }

    // The same list goes to both referral kinds, so IBQuery2 and IBQuery3 must both give the
    // expected figures.
    void noneAndBlankReferrals()
    {
        QFETCH(QList<qint32>, companies);
        QFETCH(QStringList, referrals);
        QFETCH(qint64, num);
        QFETCH(qint64, cents);
        QFETCH(qint64, accounts);
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        Selection selection;
        selection.periodStart = QDate(2024, 1, 1);
        selection.periodEnd = QDate(2024, 3, 31);
        selection.companyNumbers = companies;
        selection.gpReferrals = referrals;
        selection.consultantReferrals = referrals;
        holder.setSelection(selection);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        const tiny::SelectionFigures expected{num, cents < 0 ? std::nullopt : std::optional<std::int64_t>(cents),
                                              accounts};
        QVERIFY(compareSelection(holder.IBQuery2(), expected));
        QVERIFY(compareSelection(holder.IBQuery3(), expected));
    }

    // A cancel at any moment of a run (before, between, during or after the four statements)
    // leaves the connection as it was: the transactions commit, and on the same connection
    // "select 1" and a whole report give their results.
    void cancelLeavesTheConnectionUsable_data()
    {
        QTest::addColumn<int>("step");       // 0..3, the statement the cancel comes at
        QTest::addColumn<QString>("moment"); // before, during or after that statement
        QTest::newRow("before the first statement") << 0 << "before";
        QTest::newRow("during the first statement") << 0 << "during";
        QTest::newRow("between the second and the third") << 1 << "after";
        QTest::newRow("during the third statement") << 2 << "during";
        QTest::newRow("before the last statement") << 3 << "before";
        QTest::newRow("after the last statement finished") << 3 << "after";
    }

    void cancelLeavesTheConnectionUsable()
    {
        QFETCH(int, step);
        QFETCH(QString, moment);
        // Never ends uncancelled: the cancel alone lets the run finish.
        const QString endless = QStringLiteral("select count(*) as num from rdb$fields a, rdb$fields b, rdb$fields c, "
                                               "rdb$fields d where cast(:date1 as timestamp) <= cast(:date2 as timestamp)");
        // The fourth statement is the company statement again; any statement that finishes will do
        // for the step after a cancel.
        const QString texts[] = {statements::company(text(tiny::companyInList)),
                                 statements::referral(text(tiny::companyInList), text(tiny::gpInList)),
                                 statements::referral(text(tiny::companyInList), text(tiny::consultantInList)),
                                 statements::company(text(tiny::companyInList))};
        std::vector<std::unique_ptr<fb::Transaction>> transactions;
        std::vector<std::unique_ptr<fb::Query>> queries;
        StatementRunner runner(db_);
        std::atomic<bool> endlessStarting{false};
        std::vector<StatementRunner::Step> steps;
        for (int i = 0; i < 4; ++i) {
            // Each query gets its own transaction. Parameters 0 and 1 are the quarter's start and
            // end, and the endless statement reads them as well.
            auto& t = transactions.emplace_back(std::make_unique<fb::Transaction>(&db_));
            auto& q = queries.emplace_back(std::make_unique<fb::Query>());
            q->setDatabase(&db_);
            q->setTransaction(t.get());
            q->setSql(i == step && moment == QLatin1String("during") ? endless : texts[i]);
            q->param(0).setDateTime(at(tiny::quarter.start));
            q->param(1).setDateTime(at(tiny::quarter.end));
            // The "before" moment cancels ahead of the open, and "after" cancels once the open has
            // returned. "during" only raises the flag that lets the canceller thread act on the
            // endless statement.
            steps.push_back({QStringLiteral("step %1").arg(i), [&, i, query = q.get()] {
                                 if (i == step && moment == QLatin1String("before"))
                                     runner.cancel();
                                 if (i == step && moment == QLatin1String("during"))
                                     endlessStarting = true;
                                 query->open();
                                 if (i == step && moment == QLatin1String("after"))
                                     runner.cancel();
                             }});
        }
        std::atomic<bool> runEnded{false};
        std::thread canceller;
        // Only for "during": the thread waits until the endless step has started and db_ reports a
        // running statement, then cancels. It gives up if the run ended first.
        if (moment == QLatin1String("during"))
            canceller = std::thread([&] {
                while (!runEnded && (!endlessStarting || !db_.statementRunning()))
                    std::this_thread::yield();
                if (!runEnded)
                    runner.cancel();
            });
        // On any exit, failed checks included, this marks the run as ended and joins the thread; a
        // joinable std::thread that is destroyed would call std::terminate.
        const auto joined = qScopeGuard([&] {
            runEnded = true;
            if (canceller.joinable())
                canceller.join();
        });
        // As the preview runs them: apart, the test's thread handling its events meanwhile.
        std::exception_ptr failure;
        bool finished = false;
        // The callback keeps the exception the run ended with; a null one means every step
        // finished.
        runner.start(std::move(steps), nullptr, [&](std::exception_ptr ended) {
            failure = ended;
            finished = true;
        });
        QVERIFY(test::waitUntil([&] { return finished; }));
        QString cancelled = QStringLiteral("ran to the end");
        // A RunCancelled gives "cancelled", an Error gives its message, and no exception gives
        // "ran to the end"; only "cancelled" passes.
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const RunCancelled&) {
            cancelled = QStringLiteral("cancelled");
        } catch (const Error& e) {
            cancelled = e.message();
        }
        QCOMPARE(cancelled, QStringLiteral("cancelled"));
        // Open are only the queries before the cancelled step, plus the step itself when the
        // cancel came after its open.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(queries[size_t(i)]->isOpen(), i < step || (i == step && moment == QLatin1String("after")));
        for (auto& t : transactions)
            if (t->inTransaction())
                t->commit();
        // Once the transactions are committed, no cancel request may be left on the connection to
        // stop later statements.
        QVERIFY(!db_.cancelRequested());

        // A plain query on a fresh transaction shows that the connection still answers.
        fb::Transaction t(&db_);
        fb::Query one;
        one.setDatabase(&db_);
        one.setTransaction(&t);
        one.setSql(QStringLiteral("select 1 from rdb$database"));
        one.open();
        QCOMPARE(one.field(0).asInteger(), 1);
        t.commit();

        // A whole report on the same connection must still give the quarter's figures.
        test::FakeSeams fakes;
        TfrmReport holder(db_, RegionalSettings{});
        select(holder, tiny::quarter);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        QVERIFY(compareSelection(holder.IBQuery1(), tiny::quarter.company));
        QVERIFY(compareSelection(holder.IBQuery3(), tiny::quarter.consultant));
        QCOMPARE(holder.IBQuery4NUM().asInteger(), tiny::quarter.practice.num);
    }

    void withoutConnection()
    {
        test::FakeSeams fakes;
        // This Database is never opened, so the run must throw the message below and leave
        // IBQuery1 closed.
        fb::Database closed;
        TfrmReport holder(closed, RegionalSettings{});
        select(holder, tiny::quarter);
        bool print = true;
        try {
            holder.QuickRep1BeforePrint(print);
            QFAIL("ran without a connection");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot perform operation -- DB is not open"));
        }
        QVERIFY(!holder.IBQuery1().isOpen());
    }

    void cleanupTestCase() { db_.close(); }
};

QTEST_MAIN(StatisticsTest)
#include "tst_statistics_db.moc"
