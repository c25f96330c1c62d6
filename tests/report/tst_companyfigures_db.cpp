// The companies' figures: one row per ticked company, and the rows add up exactly to the
// report's first group, on the tiny practice and on all companies of the medium one (the
// benchmark checks the same on the large one).
#include "FakeSeams.h"
#include "TestSupport.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/CompanyFigures.h"
#include "report/NarrativeTexts.h"
#include "report/Selection.h"
#include "report/SelectionCriteria.h"
#include "report/TfrmReport.h"

#include <QtTest>

#include <map>
#include <memory>

using namespace quorvel;

namespace {

using Numbers = QList<qint32>;

// Every company of a practice database, by number, with its name as the report names it.
std::map<qint32, QString> companiesOf(fb::Database& db)
{
    // Reads every company's number and name. The name passes through criteria::companyName, so a
    // company without a name gets the same text the report shows for it.
    fb::Transaction transaction(&db);
    fb::Query query;
    query.setDatabase(&db);
    query.setTransaction(&transaction);
    query.setSql(QStringLiteral("select comnumber, name from healthco"));
    query.open();
    std::map<qint32, QString> out;
    for (; !query.eof(); query.next()) {
        const auto number = qint32(query.fieldByName(QStringLiteral("COMNUMBER")).asInteger());
        // std::map keeps the companies sorted by number, so "every company" below is always in
        // ascending number order.
        out[number] = criteria::companyName(query.fieldByName(QStringLiteral("NAME")).value(), number);
    }
    query.close();
    transaction.commit();
    return out;
}

// Compares sums by their exact decimal text, with "null" for an empty Sum, so a missing value
// never equals "0.00".
QString exactOrNull(const Sum& sum) { return sum.value ? sum.exact : QStringLiteral("null"); }

} // namespace

class CompanyFiguresTest : public QObject {
    Q_OBJECT
    std::map<QString, std::unique_ptr<fb::Database>> databases_; // by practice size

    fb::Database& database(const QString& size)
    {
        // On first use of a size, operator[] inserts an empty pointer, which the branch below
        // fills.
        auto& db = databases_[size];
        if (!db) {
            const QString path = test::makePracticeDatabase(QStringLiteral("companies-%1.fdb").arg(size), size);
            db = std::make_unique<fb::Database>();
            db->setDatabaseName(test::localDatabase(path));
            db->setParam(QStringLiteral("user_name"), test::firebirdUser());
            db->setParam(QStringLiteral("password"), test::firebirdPassword());
            db->open();
        }
        return *db;
    }

    Selection selection(fb::Database& db, Numbers numbers, QDate start, QDate end)
    {
        const auto all = companiesOf(db);
        // An empty list means every company of the practice, in ascending number order.
        if (numbers.isEmpty())
            for (const auto& [number, name] : all)
                numbers << number;
        Selection s;
        s.periodStart = start;
        s.periodEnd = end;
        s.companyNumbers = numbers;
        for (qint32 number : numbers)
            s.companyNames << all.at(number);
        s.gpReferrals = {QStringLiteral("Dr Patel")};
        s.consultantReferrals = {QStringLiteral("Self")};
        return s;
    }

    // The report run for the selection with the companies' figures asked for.
    static CompanyTable run(TfrmReport& holder, const Selection& s, ReportFigures& figures)
    {
        holder.setSelection(s);
        // The companies' figures are asked for before the before-print step, so they come from the
        // same run as `figures`.
        holder.setCompaniesAsked(true);
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        figures = holder.figures();
        return holder.companyTable();
    }

private slots:
    void rowsAddUpToTheFirstGroup_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<Numbers>("numbers"); // empty: every company of the practice
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("withTreatments"); // rows with a treatment in the period
        const QDate q1(2024, 1, 1), q2(2024, 3, 31);
        QTest::newRow("one company") << "tiny" << Numbers{24} << q1 << q2 << 1;
        // q1 to q1 is a single day, so at most one of the three companies has a treatment in the
        // period.
        QTest::newRow("companies with no treatment in the period")
            << "tiny" << Numbers{22, 25, 21} << q1 << q1 << 1;
        QTest::newRow("a company without a name") << "tiny" << Numbers{22, 23} << q1 << q2 << 1;
        QTest::newRow("all companies of the tiny practice") << "tiny" << Numbers{} << q1 << q2 << 4;
        // The large practice (a million treatments) takes minutes to make: bench/ checks it.
        QTest::newRow("all companies of the medium practice, six years")
            << "medium" << Numbers{} << QDate(2019, 1, 1) << QDate(2024, 12, 31) << 30;
        QTest::newRow("all 200 companies of the wide practice, ten years")
            << "wide" << Numbers{} << QDate(2015, 1, 1) << QDate(2024, 12, 31) << 200;
    }

    void rowsAddUpToTheFirstGroup()
    {
        QFETCH(QString, size);
        QFETCH(Numbers, numbers);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, withTreatments);
        test::FakeSeams fakes;
        fb::Database& db = database(size);
        const Selection s = selection(db, numbers, start, end);
        TfrmReport holder(db, RegionalSettings{});
        ReportFigures figures;
        const CompanyTable table = run(holder, s, figures);

        // There is one row per selected company, in selection order, even when the company had no
        // treatment.
        QCOMPARE(table.rows.size(), s.companyNumbers.size());
        int counted = 0;
        for (qsizetype i = 0; i < table.rows.size(); ++i) {
            QCOMPARE(table.rows[i].number, s.companyNumbers[i]);
            QCOMPARE(table.rows[i].name, s.companyNames[i]);
            const StatisticsRow& row = table.rows[i].figures;
            // A row with treatments must also have accounts and a value, and a row without them
            // has none of the three.
            QCOMPARE(row.num == 0, row.numAccounts == 0);
            QCOMPARE(row.num == 0, !row.subtotal.value.has_value()); // no treatment: no value
            counted += row.num > 0 ? 1 : 0;
        }
        QCOMPARE(counted, withTreatments);

        // The stored total must match the first group. rowsSum then recomputes the total from the
        // rows, so both the stored total and the rows' own sum are checked.
        QCOMPARE(table.total.num, figures.companies.num);
        QCOMPARE(table.total.numAccounts, figures.companies.numAccounts);
        QCOMPARE(exactOrNull(table.total.subtotal), exactOrNull(figures.companies.subtotal));
        // The table's practice figure is the report's practice count, the base of every row's
        // share.
        QCOMPARE(table.practiceNum, figures.practice.num);
        const StatisticsRow sum = table.rowsSum();
        QCOMPARE(sum.num, figures.companies.num);
        QCOMPARE(sum.numAccounts, figures.companies.numAccounts);
        QCOMPARE(exactOrNull(sum.subtotal), exactOrNull(figures.companies.subtotal));
    }

    // Each row is the report's first group for that company alone.
    void eachRowIsTheReportOfItsCompanyAlone()
    {
        test::FakeSeams fakes;
        fb::Database& db = database(QStringLiteral("tiny"));
        const Selection all = selection(db, {}, QDate(2024, 1, 1), QDate(2024, 3, 31));
        TfrmReport holder(db, RegionalSettings{});
        ReportFigures figures;
        const CompanyTable table = run(holder, all, figures);
        for (const CompanyRow& row : table.rows) {
            // A separate holder runs the report for this one company, whose first group is what
            // the row must equal.
            TfrmReport alone(db, RegionalSettings{});
            alone.setSelection(selection(db, {row.number}, all.periodStart, all.periodEnd));
            bool print = true;
            alone.QuickRep1BeforePrint(print);
            const StatisticsRow expected = alone.figures().companies;
            QCOMPARE(row.figures.num, expected.num);
            QCOMPARE(row.figures.numAccounts, expected.numAccounts);
            QCOMPARE(exactOrNull(row.figures.subtotal), exactOrNull(expected.subtotal));
        }
        // North Care (24) by hand: treatments 6, 8, 9 and 16 of accounts 1002, 1003, 1009.
        const auto north = std::find_if(table.rows.cbegin(), table.rows.cend(),
                                        [](const CompanyRow& r) { return r.number == 24; });
        QVERIFY(north != table.rows.cend());
        // Those four treatments belong to three distinct accounts, worth 365.25 in all.
        QCOMPARE(north->figures.num, 4);
        QCOMPARE(north->figures.numAccounts, 3);
        QCOMPARE(north->figures.subtotal.exact, QStringLiteral("365.25"));
    }

    // Without the companies asked for, a generation runs the four statements only; asking for
    // the table afterwards runs the fifth then.
    void theStatementRunsOnlyWhenAsked()
    {
        test::FakeSeams fakes;
        fb::Database& db = database(QStringLiteral("tiny"));
        TfrmReport holder(db, RegionalSettings{});
        holder.setSelection(selection(db, {23, 24}, QDate(2024, 1, 1), QDate(2024, 3, 31)));
        // Companies are not wanted by default, so the generation below runs without the fifth
        // statement.
        QVERIFY(!holder.companiesWanted());
        bool print = true;
        holder.QuickRep1BeforePrint(print);
        // Asking for the table after the run must still give rows that add up to the run's first
        // group.
        const CompanyTable table = holder.companyTable();
        QCOMPARE(table.rowsSum().num, holder.figures().companies.num);
    }

    void sharesAndAverages_data()
    {
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("accounts");
        QTest::addColumn<qint64>("practice");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("average"); // -1: none
        // 312/1250 = 24.96% and 312/140 = 2.2286, which rounds to 2.23.
        QTest::newRow("312 of 1250, 140 patients") << qint64(312) << qint64(140) << qint64(1250) << 24.96 << 2.23;
        // 5/8 = 0.625 rounds away from zero to 0.63, and 5 of a practice of 8 is 62.5%.
        QTest::newRow("a half rounds away from zero") << qint64(5) << qint64(8) << qint64(8) << 62.5 << 0.63;
        QTest::newRow("no patients: no average") << qint64(0) << qint64(0) << qint64(10) << 0.0 << -1.0;
        // A practice with no treatments gives a share of 0 rather than a division by zero.
        QTest::newRow("no treatment in the period: share 0") << qint64(0) << qint64(0) << qint64(0) << 0.0 << -1.0;
    }

    void sharesAndAverages()
    {
        QFETCH(qint64, num);
        QFETCH(qint64, accounts);
        QFETCH(qint64, practice);
        QFETCH(double, share);
        QFETCH(double, average);
        QCOMPARE(treatmentShare(num, practice), share);
        // The average depends only on the treatment count and the account count, so the subtotal
        // is left empty.
        const auto avg = averagePerPatient(StatisticsRow{num, {}, accounts});
        QCOMPARE(avg.has_value(), average >= 0);
        if (avg)
            QCOMPARE(*avg, average);
    }

    void exactSums_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("sum");
        QTest::newRow("cents") << "661.75" << "0.25" << "662.00";
        QTest::newRow("a negative") << "-10.50" << "3.25" << "-7.25";
        QTest::newRow("below one") << "-0.75" << "0.50" << "-0.25";
        QTest::newRow("beyond a double's digits") << "12345678901234.56" << "0.01" << "12345678901234.57";
    }

    void exactSums()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, sum);
        // Only the exact text is compared. The double made from the text is not precise enough for
        // the last row.
        const Sum total = addSums(Sum(a.toDouble(), a), Sum(b.toDouble(), b));
        QCOMPARE(total.exact, sum);
        // Two empty sums stay empty, and an empty sum plus a value gives that value unchanged.
        QCOMPARE(addSums(Sum(), Sum()).value.has_value(), false);
        QCOMPARE(addSums(Sum(), Sum(1.5L, QStringLiteral("1.50"))).exact, QStringLiteral("1.50"));
    }

    // The connections are closed before the test application ends.
    void cleanupTestCase() { databases_.clear(); }
};

QTEST_MAIN(CompanyFiguresTest)
#include "tst_companyfigures_db.moc"
