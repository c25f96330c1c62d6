// The selection page: its lines, its layout on the display list (a heading, entries indented
// below their headings, a long list flowing onto further pages numbered "Page N of M", the
// pages before it untouched) and the text of its PDF.
#include "TestSupport.h"
#include "platform/reporting/DisplayList.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"
#include "report/SelectionPage.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using selectionpage::Line;

namespace {

Selection shortSelection()
{
    Selection s;
    s.periodStart = QDate(2024, 1, 1);
    s.periodEnd = QDate(2024, 12, 31);
    s.companyNumbers = {24, 23};
    s.companyNames = {QStringLiteral("North Care"), QStringLiteral("South Mutual")};
    s.gpReferrals = {QStringLiteral("Dr M\u00fcller"), QStringLiteral("Dr O'Neill")};
    s.consultantReferrals = {QStringLiteral("Mr Hughes (Ortho)"), QString(QLatin1String(""))};
    return s;
}

Selection longSelection(int values)
{
    Selection s = shortSelection();
    s.gpReferrals.clear();
    s.consultantReferrals.clear();
    for (int i = 0; i < values; ++i) {
        s.gpReferrals << QStringLiteral("GP value %1").arg(i, 3, 10, QLatin1Char('0'));
        s.consultantReferrals << QStringLiteral("Consultant value %1").arg(i, 3, 10, QLatin1Char('0'));
    }
    return s;
}

// A first page standing for the statistics page, with one text on it.
reporting::PageStore storeWithFirstPage()
{
    reporting::PageStore store;
    reporting::Page first;
    reporting::PageItem title;
    title.kind = reporting::PageItem::Text;
    title.rect = QRectF(12.91, 16.61, 80, 6);
    title.element = QStringLiteral("QRLabel10");
    title.text = QStringLiteral("Quorvel Report for Insurance Activity");
    first.items << title;
    store.pages << first;
    return store;
}

QStringList textsOf(const reporting::Page& page, const QString& element)
{
    QStringList texts;
    for (const reporting::PageItem& item : page.texts(element))
        if (!item.text.isEmpty())
            texts << item.text;
    return texts;
}

} // namespace

class SelectionPageTest : public QObject {
    Q_OBJECT
private slots:
    void linesInPrintOrder()
    {
        const QList<Line> expected{
            {true, QStringLiteral("Period")},
            {false, QStringLiteral("01/01/2024 to 31/12/2024")},
            {true, QStringLiteral("Insurance companies (2)")},
            {false, QStringLiteral("24  North Care")},
            {false, QStringLiteral("23  South Mutual")},
            {true, QStringLiteral("GP referrals (2)")},
            {false, QStringLiteral("Dr M\u00fcller")},
            {false, QStringLiteral("Dr O'Neill")},
            {true, QStringLiteral("Consultant referrals (2)")},
            {false, QStringLiteral("Mr Hughes (Ortho)")},
            {false, QStringLiteral("(blank)")},
        };
        QCOMPARE(selectionpage::lines(shortSelection(), RegionalSettings()), expected);
    }

    void layout_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("pages");
        QTest::newRow("a short selection: one page, Page 2 of 2") << 0 << 2;
        QTest::newRow("a long selection flows onto further pages") << 150 << 8;
    }

    void layout()
    {
        QFETCH(int, values);
        QFETCH(int, pages);
        const Selection selection = values == 0 ? shortSelection() : longSelection(values);
        reporting::PageStore store = storeWithFirstPage();
        const reporting::Page firstBefore = store.pages[0];
        selectionpage::append(selection, RegionalSettings(), store, reporting::paperMetrics());

        QCOMPARE(store.pageCount(), pages);
        QCOMPARE(store.pages[0].plainText(), firstBefore.plainText()); // the statistics page as it was
        QCOMPARE(store.pages[0].items.size(), firstBefore.items.size());
        QCOMPARE(textsOf(store.pages[1], QStringLiteral("SelectionHeading")), QStringList{QStringLiteral("Selection")});

        // Every line once, in order, over the pages; headings at the margin, entries indented.
        QStringList printed;
        double headingLeft = -1, entryLeft = -1;
        for (int p = 1; p < store.pageCount(); ++p) {
            const reporting::Page& page = store.pages[p];
            QCOMPARE(textsOf(page, QStringLiteral("SelectionPageNumber")),
                     QStringList{QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)});
            const double footerTop = page.texts(QStringLiteral("SelectionPageNumber")).first().rect.top();
            double lastBottom = 0;
            for (const reporting::PageItem& item : page.items) {
                if (item.kind != reporting::PageItem::Text || item.text.isEmpty())
                    continue;
                if (item.element == QStringLiteral("SelectionGroup"))
                    headingLeft = item.rect.left();
                else if (item.element == QStringLiteral("SelectionEntry"))
                    entryLeft = item.rect.left();
                else
                    continue;
                printed << item.text;
                QVERIFY2(item.rect.bottom() <= footerTop, qPrintable(item.text)); // never into the footer
                QVERIFY(item.rect.top() >= lastBottom - 0.01);                     // downward, no overlap
                QVERIFY(item.rect.right() <= page.paperSize.width() - 10 + 0.01);
                lastBottom = item.rect.bottom();
            }
        }
        QStringList expected;
        for (const Line& line : selectionpage::lines(selection, RegionalSettings()))
            expected << line.text;
        QCOMPARE(printed, expected);
        QVERIFY(headingLeft >= 10 && entryLeft > headingLeft + 5);
    }

    // What a reader of the PDF (or a search in it) finds: the heading, the values with their
    // characters, the page numbers.
    void pdfText()
    {
        reporting::PageStore store = storeWithFirstPage();
        selectionpage::append(longSelection(150), RegionalSettings(), store, reporting::paperMetrics());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("selection.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(reporting::pdfBytes(store));
        out.close();
        const QString text = test::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("Selection")));
        QVERIFY(text.contains(QStringLiteral("24  North Care")) || text.contains(QStringLiteral("24 North Care")));
        QVERIFY(text.contains(QStringLiteral("GP referrals (150)")));
        QVERIFY(text.contains(QStringLiteral("Consultant value 149")));
        QVERIFY(text.contains(QStringLiteral("Page 2 of 8")));
        QVERIFY(text.contains(QStringLiteral("Page 8 of 8")));
        QVERIFY(!text.contains(QStringLiteral("Page 1 of")));
        QCOMPARE(text.count(QChar(12)), 8); // one form feed after each page
    }
};

QTEST_MAIN(SelectionPageTest)
#include "tst_selectionpage.moc"
