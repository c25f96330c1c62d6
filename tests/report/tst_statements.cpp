// The statistics statements go to the server byte for byte as they stand.
#include "report/StatisticsStatements.h"

#include <QtTest>

using namespace quorvel;

namespace {

// The opening pieces that the company and the referral statement share.
const QString figuresOf = QStringLiteral("select count(*) as Num, sum(charge) as SubTotal, "
                                         "count(distinct pattreat.accnumber) as numAccounts ");
const QString accountsOfCompanies =
    QStringLiteral("pattreat.accnumber in (select accnumber from patper where comnumber in ");

} // namespace

class StatementsTest : public QObject {
    Q_OBJECT
private slots:
    // The expected texts are the pieces the statements are made of, written out here on
    // their own and joined with nothing between them.
    void companyStatement()
    {
        const QString expected =
            figuresOf + QStringLiteral("from pattreat  where ") // two spaces before where
            + accountsOfCompanies + QStringLiteral("(23,24)") + QStringLiteral(") ") +
            QStringLiteral("and ishealthtreat = '1' and pattreat.dat_ between :date1 and :date2");
        QCOMPARE(statements::company(QStringLiteral("(23,24)")), expected);
        QVERIFY(statements::company(QStringLiteral(")")).contains(QStringLiteral("comnumber in )) and")));
    }

    void referralStatement()
    {
        const QString expected =
            figuresOf + QStringLiteral("from pattreat where ") // one space before where
            + accountsOfCompanies + QStringLiteral("(23,24)") + QStringLiteral(" and referral in ") +
            QStringLiteral("('GP')") + QStringLiteral(")") +
            QStringLiteral(" and ishealthtreat = '1' and pattreat.dat_ between :date1 and "
                           ":date2 "); // ends with a space
        const QString text = statements::referral(QStringLiteral("(23,24)"), QStringLiteral("('GP')"));
        QCOMPARE(text, expected);
        QVERIFY(text.contains(
            QStringLiteral("comnumber in (23,24) and referral in ('GP')) and ishealthtreat = '1'")));
        QVERIFY(statements::referral(QStringLiteral("(1)"), QStringLiteral(")"))
                    .contains(QStringLiteral("referral in )) and")));
    }

    // "(none)" ticked: a null REFERRAL is asked for by name beside the IN-list; not ticked, the
    // text is the plain one, byte for byte.
    void referralStatementWithNone_data()
    {
        QTest::addColumn<QString>("inList");
        QTest::addColumn<bool>("includesNone");
        QTest::addColumn<QString>("condition");
        QTest::newRow("values, (none) not ticked") << "('GP','')" << false << "referral in ('GP',''))";
        QTest::newRow("values and (none)") << "('GP','')" << true << "(referral in ('GP','') or referral is null))";
        QTest::newRow("(none) alone") << ")" << true << "referral is null)";
    }

    void referralStatementWithNone()
    {
        QFETCH(QString, inList);
        QFETCH(bool, includesNone);
        QFETCH(QString, condition);
        const QString expected = figuresOf + QStringLiteral("from pattreat where ") + accountsOfCompanies
                                 + QStringLiteral("(23,24) and ") + condition
                                 + QStringLiteral(" and ishealthtreat = '1' and pattreat.dat_ between :date1 and "
                                                  ":date2 ");
        QCOMPARE(statements::referral(QStringLiteral("(23,24)"), inList, includesNone), expected);
    }

    void longInListsAreSplitForTheServer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lists");
        QTest::newRow("1,500 values: one list, as it stands") << 1500 << 1;
        QTest::newRow("1,501 values: two lists") << 1501 << 2;
        QTest::newRow("3,001 values: three lists") << 3001 << 3;
    }

    void longInListsAreSplitForTheServer()
    {
        QFETCH(int, count);
        QFETCH(int, lists);
        QStringList values;
        for (int i = 0; i < count; ++i)
            values << QStringLiteral("'O''Neill, %1'").arg(i); // quotes and commas inside a value
        const QString inList = QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
        const QString condition = statements::inCondition(QStringLiteral("referral"), inList);
        if (lists == 1) {
            QCOMPARE(condition, QStringLiteral("referral in ") + inList);
            return;
        }
        QVERIFY(condition.startsWith(QStringLiteral("(referral in ('O''Neill, 0',")));
        QVERIFY(condition.endsWith(QStringLiteral("'O''Neill, %1'))").arg(count - 1)));
        QCOMPARE(condition.count(QStringLiteral("referral in (")), lists);
        QCOMPARE(condition.count(QStringLiteral(") or referral in ('O''Neill, 1500'")), 1);
        // Every value once, in order.
        QString joined = condition;
        joined.remove(0, 1).chop(1);
        joined.replace(QStringLiteral(") or referral in ("), QStringLiteral(","));
        QCOMPARE(joined, QStringLiteral("referral in ") + inList);
    }

    // Four lines joined by a carriage return and a line feed, with its two spaces after the
    // first count(*), the space that ends line 3, and its mixed case.
    void wholePracticeStatement()
    {
        const QString expected =
            QStringLiteral("select count(*) as num, sum(charge) as valueall,") + QStringLiteral("\r\n") +
            QStringLiteral(
                "(select count(*)  from pattreat where ishealthtreat='1' and pattreat.dat_ between ") +
            QStringLiteral(":date1 and :date2) as NUMINS,") + QStringLiteral("\r\n") +
            QStringLiteral(
                "(select sum(charge) from pattreat where ishealthtreat='1' and pattreat.dat_ between ") +
            QStringLiteral(":date1 and :date2) as ") + QStringLiteral("\r\n") +
            QStringLiteral("VALUEins from pattreat WHERE PATTREAT.DAT_ BETWEEN :DATE1 AND :DATE2");
        QCOMPARE(statements::wholePractice, expected);
    }
};

QTEST_APPLESS_MAIN(StatementsTest)
#include "tst_statements.moc"
