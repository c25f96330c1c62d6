// The statistics statements go to the server byte for byte as they stand.
#include "report/StatisticsStatements.h"

#include <QtTest>

using namespace quorvel;

class StatementsTest : public QObject {
    Q_OBJECT
private slots:
    void companyStatement()
    {
        QCOMPARE(statements::company(QStringLiteral("(23,24)")),
                 QStringLiteral("select count(*) as Num, sum(charge) as SubTotal, count(distinct pattreat.accnumber) "
                                "as numAccounts from pattreat  where pattreat.accnumber in (select accnumber from "
                                "patper where comnumber in (23,24)) and ishealthtreat = '1' and pattreat.dat_ between "
                                ":date1 and :date2"));
        QVERIFY(statements::company(QStringLiteral(")")).contains(QStringLiteral("comnumber in )) and")));
    }

    void referralStatement()
    {
        const QString text = statements::referral(QStringLiteral("(23,24)"), QStringLiteral("('GP')"));
        QCOMPARE(text, QStringLiteral("select count(*) as Num, sum(charge) as SubTotal, count(distinct "
                                      "pattreat.accnumber) as numAccounts from pattreat where pattreat.accnumber in "
                                      "(select accnumber from patper where comnumber in (23,24) and referral in "
                                      "('GP')) and ishealthtreat = '1' and pattreat.dat_ between :date1 and :date2 "));
        QVERIFY(statements::referral(QStringLiteral("(1)"), QStringLiteral(")"))
                    .contains(QStringLiteral("referral in )) and")));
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

    void wholePracticeStatement()
    {
        const QStringList lines = statements::wholePractice.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("select count(*) as num, sum(charge) as valueall,"));
        QCOMPARE(lines[1], QStringLiteral("(select count(*)  from pattreat where ishealthtreat='1' and pattreat.dat_ "
                                          "between :date1 and :date2) as NUMINS,"));
        QCOMPARE(lines[2], QStringLiteral("(select sum(charge) from pattreat where ishealthtreat='1' and "
                                          "pattreat.dat_ between :date1 and :date2) as "));
        QCOMPARE(lines[3], QStringLiteral("VALUEins from pattreat WHERE PATTREAT.DAT_ BETWEEN :DATE1 AND :DATE2"));
        QVERIFY(!statements::wholePractice.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    }
};

QTEST_APPLESS_MAIN(StatementsTest)
#include "tst_statements.moc"
