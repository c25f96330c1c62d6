// The name a saved report is proposed under: the report and its period, a whole calendar
// month as that month, any other period by its two days.
#include "report/ReportFileName.h"

#include <QtTest>

using namespace quorvel;

class ReportFileNameTest : public QObject {
    Q_OBJECT
private slots:
    // The rows pin down the rule: the first to the last day of one calendar month gives yyyy-MM,
    // one day gives that date, and any other period gives both ISO dates joined by "to".
    void namesTheReportAndItsPeriod_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("name");
        QTest::newRow("a whole month") << QDate(2026, 11, 1) << QDate(2026, 11, 30) << "Insurance statistics 2026-11";
        // In a leap year, 29 February counts as the month's last day.
        QTest::newRow("February of a leap year")
            << QDate(2028, 2, 1) << QDate(2028, 2, 29) << "Insurance statistics 2028-02";
        // One day short of the month's end falls back to the two dates.
        QTest::newRow("a month less its last day")
            << QDate(2026, 11, 1) << QDate(2026, 11, 29) << "Insurance statistics 2026-11-01 to 2026-11-29";
        QTest::newRow("a quarter") << QDate(2026, 1, 1) << QDate(2026, 3, 31)
                                   << "Insurance statistics 2026-01-01 to 2026-03-31";
        // A month long, but spread across two months, so it is not named as a month.
        QTest::newRow("a month from the 15th") << QDate(2026, 10, 15) << QDate(2026, 11, 14)
                                               << "Insurance statistics 2026-10-15 to 2026-11-14";
        QTest::newRow("one day") << QDate(2026, 12, 24) << QDate(2026, 12, 24) << "Insurance statistics 2026-12-24";
    }

    void namesTheReportAndItsPeriod()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, name);
        QCOMPARE(reportFileName(start, end), name);
    }
};

QTEST_GUILESS_MAIN(ReportFileNameTest)
#include "tst_reportfilename.moc"
