// The companies page: its row texts in the user's formats, its layout on the display list (a
// heading row on every page, the total in bold under a rule, a long name wrapped inside its
// column, every page numbered, the note when the rows do not add up) and its PDF's text.
#include "TestSupport.h"
#include "platform/reporting/DisplayList.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"
#include "report/CompaniesPage.h"
#include "report/ReportElements.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

namespace {

// Builds a table whose practice has 1250 treatments, with companies numbered from 100. Company i
// has no treatment when i % 3 == 2, and every other company has 10 treatments worth 1234.50 over 4
// accounts. For example, table(3) totals 20 treatments, 8 accounts and 2469.00.
CompanyTable table(int companies, bool addsUp = true)
{
    CompanyTable t;
    t.practiceNum = 1250;
    for (int i = 0; i < companies; ++i) {
        const bool none = i % 3 == 2; // every third company has no treatment in the period
        t.rows << CompanyRow{100 + i, QStringLiteral("Company name %1").arg(i),
                             none ? StatisticsRow{} : StatisticsRow{10, Sum(1234.5L, QStringLiteral("1234.50")), 4}};
        t.total.num += t.rows.last().figures.num;
        t.total.numAccounts += t.rows.last().figures.numAccounts;
        // The total is built with addSums, as the report adds values, so an empty Sum is skipped
        // rather than counted as zero.
        t.total.subtotal = addSums(t.total.subtotal, t.rows.last().figures.subtotal);
    }
    if (!addsUp)
        t.total.numAccounts -= 1; // one account belongs to two of the companies
    return t;
}

reporting::PageStore pages(const CompanyTable& t, const RegionalSettings& regional = {})
{
    reporting::PageStore store;
    // Every table is laid out for the first quarter of 2024 on the default paper metrics.
    companiespage::append(t, QDate(2024, 1, 1), QDate(2024, 3, 31), regional, store, reporting::paperMetrics());
    return store;
}

// Returns the texts of the page's items belonging to `element`, in the order page.texts gives
// them.
QStringList textsOf(const reporting::Page& page, QLatin1StringView element)
{
    QStringList out;
    for (const reporting::PageItem& item : page.texts(element))
        out << item.text;
    return out;
}

RegionalSettings german()
{
    RegionalSettings r;
    // These settings must render 1234.5 as "1.234,50 €", a share as "24,96%" and a date as
    // "01.01.2024", as the tests below expect.
    r.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    r.currencySymbol = QStringLiteral("\u20ac");
    r.positiveCurrencyFormat = 3;
    r.negativeCurrencyFormat = 8;
    r.thousandSeparator = u'.';
    r.decimalSeparator = u',';
    return r;
}

} // namespace

class CompaniesPageTest : public QObject {
    Q_OBJECT
private slots:
    void rowTexts_data()
    {
        QTest::addColumn<bool>("germanFormats");
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("accounts");
        QTest::addColumn<QStringList>("expected");
        // 312 of 140 patients averages 2.228..., which prints as 2.23. 312 of the practice's 1250
        // is a 24.96% share. The expected texts follow the header's seven columns.
        QTest::newRow("British, 312 treatments of 140 patients")
            << false << qint64(312) << qint64(140)
            << QStringList{"24", "North Care", "312", "140", "2.23", "$1,234.50", "24.96%"};
        QTest::newRow("German formats")
            << true << qint64(312) << qint64(140)
            << QStringList{"24", "North Care", "312", "140", "2,23", "1.234,50 \u20ac", "24,96%"};
        // With no treatment, the average and value cells stay empty, while the share still prints
        // as 0.00%.
        QTest::newRow("no treatment: no average, no value")
            << false << qint64(0) << qint64(0) << QStringList{"24", "North Care", "0", "0", "", "", "0.00%"};
    }

    void rowTexts()
    {
        QFETCH(bool, germanFormats);
        QFETCH(qint64, num);
        QFETCH(qint64, accounts);
        QFETCH(QStringList, expected);
        const CompanyRow row{24, QStringLiteral("North Care"),
                             {num, num ? Sum(1234.5L, QStringLiteral("1234.50")) : Sum(), accounts}};
        QCOMPARE(companiespage::rowTexts(row, 1250, germanFormats ? german() : RegionalSettings()), expected);
    }

    void onePage()
    {
        const reporting::PageStore store = pages(table(3));
        QCOMPARE(store.pageCount(), 1);
        const reporting::Page& page = store.pages[0];
        QCOMPARE(textsOf(page, elementName::CompaniesHeading), QStringList{"Figures by company"});
        QCOMPARE(textsOf(page, elementName::CompaniesPeriod), QStringList{"Period: 01/01/2024 to 31/03/2024"});
        QCOMPARE(textsOf(page, elementName::CompaniesHeader),
                 (QStringList{"Number", "Name", "Treatments", "Patients", "Average", "Value", "Share"}));
        // From table(3): 20 treatments over 8 accounts gives 2.50, and 20 of 1250 gives 1.60%.
        QCOMPARE(textsOf(page, elementName::CompaniesTotal),
                 (QStringList{"Total", "20", "8", "2.50", "$2,469.00", "1.60%"}));
        for (const reporting::PageItem& item : page.texts(elementName::CompaniesTotal))
            QVERIFY(item.font.bold());
        // The total stands below every company's row, under a rule.
        const double totalTop = page.texts(elementName::CompaniesTotal).first().rect.top();
        for (const reporting::PageItem& item : page.texts(elementName::CompaniesRow))
            QVERIFY(item.rect.bottom() <= totalTop);
        QVERIFY(textsOf(page, elementName::CompaniesNote).isEmpty());
        QCOMPARE(textsOf(page, elementName::CompaniesPageNumber), QStringList{"Page 1 of 1"});
    }

    // Two hundred companies run over several pages, each with the heading row; the figures'
    // columns never overlap.
    void manyCompanies()
    {
        const reporting::PageStore store = pages(table(200));
        QVERIFY(store.pageCount() >= 3);
        for (int p = 0; p < store.pageCount(); ++p) {
            const reporting::Page& page = store.pages[p];
            QCOMPARE(textsOf(page, elementName::CompaniesHeader).size(), 7);
            QCOMPARE(textsOf(page, elementName::CompaniesPageNumber),
                     QStringList{QStringLiteral("Page %1 of %2").arg(p + 1).arg(store.pageCount())});
            const QList<reporting::PageItem> items = page.texts(elementName::CompaniesRow);
            for (const reporting::PageItem& item : items)
                QVERIFY2(item.rect.bottom() <= 297 - 10 - 10.58, qPrintable(item.text));
            // Every pair of row items on a page is checked, so no two cells may overlap.
            for (qsizetype a = 0; a < items.size(); ++a)
                for (qsizetype b = a + 1; b < items.size(); ++b)
                    QVERIFY2(!items[a].rect.intersects(items[b].rect),
                             qPrintable(items[a].text + QStringLiteral(" / ") + items[b].text));
        }
        QCOMPARE(textsOf(store.pages.last(), elementName::CompaniesTotal).first(), QStringLiteral("Total"));
        // Each company's name is counted on whichever page it landed. Exactly 200 means no row was
        // lost or repeated across page breaks.
        int named = 0;
        for (const reporting::Page& page : store.pages)
            for (const QString& text : textsOf(page, elementName::CompaniesRow))
                named += text.startsWith(QStringLiteral("Company name ")) ? 1 : 0;
        QCOMPARE(named, 200);
    }

    void aLongNameWrapsInItsColumn()
    {
        CompanyTable t = table(1);
        t.rows[0].name = QStringLiteral("The Very Long Named Mutual Health Insurance Society Of Great Britain And "
                                        "Northern Ireland Limited");
        const reporting::Page page = pages(t).pages[0];
        const QList<reporting::PageItem> items = page.texts(elementName::CompaniesRow);
        // A one-line row has seven items, so an eighth means the name took more than one line. The
        // pairwise check then shows the extra lines stay inside their column.
        QVERIFY(items.size() > 7); // the name took more than one line
        for (qsizetype a = 0; a < items.size(); ++a)
            for (qsizetype b = a + 1; b < items.size(); ++b)
                QVERIFY(!items[a].rect.intersects(items[b].rect));
    }

    void aNoteWhenTheRowsDoNotAddUp()
    {
        // table(3, false) lowers the total's accounts by one, so the rows do not add up and the
        // note must appear.
        const reporting::Page page = pages(table(3, false)).pages[0];
        QVERIFY(textsOf(page, elementName::CompaniesNote).join(QLatin1Char(' ')).contains(
            QStringLiteral("counts in each of their rows and once in the total")));
    }

    void pdfText()
    {
        // German formats check that the euro sign and the separators survive into the PDF's text.
        reporting::PageStore store = pages(table(3), german());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("companies.pdf"));
        reporting::writePdf(store, file);
        const QString text = test::pdfText(file);
        for (const char* expected : {"Figures by company", "Period: 01.01.2024 to 31.03.2024", "Company name 0",
                                     "1.234,50 \u20ac", "2.469,00 \u20ac", "Page 1 of 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    }
};

QTEST_MAIN(CompaniesPageTest)
#include "tst_companiespage.moc"
