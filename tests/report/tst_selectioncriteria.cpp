// The selection criteria: IN-list texts, the conversion of a null value, and the one request
// that hands them to the report holder.
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "report/Selection.h"
#include "report/SelectionCriteria.h"
#include "platform/reporting/Report.h"
#include "report/TfrmReport.h"

#include <QtTest>

using namespace quorvel;

// Each test here runs without a QApplication (QTEST_APPLESS_MAIN), and the one report holder it
// builds is given a database that is never opened.
class SelectionCriteriaTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs company numbers with the text criteria::inList makes from
    // criteria::companyEntries. The rows pin that entries keep the given order and any duplicates,
    // that a minus sign passes through unchanged, and that an empty list gives only ")".
    void companyInList_data()
    {
        QTest::addColumn<QList<qint32>>("numbers");
        QTest::addColumn<QString>("text");
        QTest::newRow("none ticked: a lone closing bracket") << QList<qint32>{} << ")";
        QTest::newRow("one company") << QList<qint32>{7} << "(7)";
        QTest::newRow("in record order, not sorted") << QList<qint32>{24, 23} << "(24,23)";
        QTest::newRow("negative number") << QList<qint32>{-5, 0} << "(-5,0)";
        QTest::newRow("the same number twice is not merged") << QList<qint32>{3, 3} << "(3,3)";
    }
    void companyInList()
    {
        QFETCH(QList<qint32>, numbers);
        QFETCH(QString, text);
        QCOMPARE(criteria::inList(criteria::companyEntries(numbers)), text);
    }

    // Each referral value becomes one quoted entry with every single quote in it doubled. For
    // example, O'Neill becomes 'O''Neill'. The value made of two quotes becomes four quotes, then
    // six with the outer pair: ('''''').
    void referralInList_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("none ticked") << QStringList{} << ")";
        QTest::newRow("inner quote doubled") << QStringList{"O'Neill"} << "('O''Neill')";
        QTest::newRow("two values") << QStringList{"GP", "O'Neill"} << "('GP','O''Neill')";
        QTest::newRow("empty referral gives ''") << QStringList{""} << "('')";
        QTest::newRow("non-ASCII kept as it is") << QStringList{QString::fromUtf8("Dr Müller")}
                                                 << QString::fromUtf8("('Dr Müller')");
        QTest::newRow("quotes only") << QStringList{"''"} << "('''''')";
        // A null QString gives no entry at all, while an empty but non-null one gives ''. So a
        // list holding only the null value gives ")", the same text as an empty list.
        QTest::newRow("the null value (none) has no entry, the empty one has")
            << QStringList{QString(), QLatin1String(""), "GP"} << "('','GP')";
        QTest::newRow("the null value alone: no entry") << QStringList{QString()} << ")";
    }
    void referralInList()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, text);
        QCOMPARE(criteria::inList(criteria::referralEntries(values)), text);
    }

    // textOf returns the null QString held in a variant as a null QString, but an invalid QVariant
    // makes it throw Error rather than return an empty text.
    void nullCannotBeText()
    {
        QCOMPARE(criteria::textOf(QVariant(QString())), QString());
        QCOMPARE(criteria::textOf(QVariant(QStringLiteral("North Care"))), QStringLiteral("North Care"));
        try {
            criteria::textOf(QVariant());
            QFAIL("a null value was converted");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Could not convert variant of type (Null) into type (String)"));
        }
    }

    // namesText puts one space after each name, the last and any empty one included; for example
    // {"", "A"} gives " A ".
    void namesText_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("no company: empty") << QStringList{} << "";
        QTest::newRow("one name: its space after it") << QStringList{"North Care"} << "North Care ";
        QTest::newRow("two names in the order given")
            << QStringList{"North Care", "South Mutual"} << "North Care South Mutual ";
        QTest::newRow("an empty name still gives its space") << QStringList{"", "A"} << " A ";
    }
    void namesText()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(criteria::namesText(names), text);
    }

    // One call sets the six fields that the statements and the print steps read.
    void selectionReachesTheHolder()
    {
        // consultantReferrals is left empty, so ConsultantInList is checked below to be ")".
        const Selection selection{.periodStart = QDate(2008, 3, 1),
                                  .periodEnd = QDate(2008, 3, 31),
                                  .companyNumbers = {24, 23},
                                  .companyNames = {QStringLiteral("North Care"), QStringLiteral("South Mutual")},
                                  .gpReferrals = {QStringLiteral("GP"), QStringLiteral("O'Neill")},
                                  .consultantReferrals = {}};

        fb::Database db; // never opened: handing over the request asks the server nothing
        // The holder takes the unopened database and default regional settings; setSelection only
        // fills its criteria.
        TfrmReport holder(db, RegionalSettings{});
        holder.setSelection(selection);
        QCOMPARE(holder.criteria().CompanyInList, QStringLiteral("(24,23)"));
        QCOMPARE(holder.criteria().GPInList, QStringLiteral("('GP','O''Neill')"));
        QCOMPARE(holder.criteria().ConsultantInList, QStringLiteral(")"));
        QCOMPARE(holder.criteria().CompanyNames, QStringLiteral("North Care South Mutual "));
        // The period bounds become QDateTime values at midnight of the selected days.
        QCOMPARE(holder.criteria().PeriodStart, QDateTime(QDate(2008, 3, 1), QTime(0, 0)));
        QCOMPARE(holder.criteria().PeriodEnd, QDateTime(QDate(2008, 3, 31), QTime(0, 0)));
        // Both flags are false because neither referral list holds a null QString.
        QVERIFY(!holder.criteria().GPIncludesNone);
        QVERIFY(!holder.criteria().ConsultantIncludesNone);
        // Save as PDF proposes the report and its month.
        QCOMPARE(holder.QuickRep1().suggestedFileName, QStringLiteral("Insurance statistics 2008-03"));

        // The copy's consultant list holds only the null value. It adds no IN-list entry, so
        // ConsultantInList stays ")", but it sets ConsultantIncludesNone. The GP flag stays false,
        // so each flag is worked out again from its own list on every setSelection.
        Selection withNone = selection;
        withNone.consultantReferrals = {QString()};
        holder.setSelection(withNone);
        QCOMPARE(holder.criteria().ConsultantInList, QStringLiteral(")"));
        QVERIFY(holder.criteria().ConsultantIncludesNone);
        QVERIFY(!holder.criteria().GPIncludesNone);
    }
};

QTEST_APPLESS_MAIN(SelectionCriteriaTest)
#include "tst_selectioncriteria.moc"
