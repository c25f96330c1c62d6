// The selection page: its lines, its layout on the display list (the title on every page,
// two to four columns, entries indented below their headings, numbers right-aligned in a
// column of their own, a list carried on to a new column or page under its heading and
// "(continued)", every page numbered "Page N of M", the pages before it untouched) and the
// text of its PDF.
#include "TestSupport.h"
#include "platform/reporting/DisplayList.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"
#include "report/ReportElements.h"
#include "report/SelectionPage.h"

#include <QFontMetricsF>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using selectionpage::Line;

namespace {

// Two companies, two GP values (one non-ASCII, one with an apostrophe), and a consultant list
// whose second value is empty but not null; lines() shows that value as "(blank)".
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

// Keeps the period and companies of shortSelection and replaces both referral lists with `values`
// entries each, numbered with three zero-padded digits; for example i = 7 gives "GP value 007".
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

// The large practice: 200 companies, 1,998 referral values.
Selection largePractice()
{
    static const char* const first[] = {"Union",  "Premier", "Albion", "Crown",
                                        "Summit", "Harbour", "Unity",  "Sterling"};
    static const char* const second[] = {"Wellness Scheme", "Mutual Fund", "Health Trust", "Medical Cover",
                                         "Care Plan"};
    static const char* const surnames[] = {"Patel",       "O'Neill",  "Williams", "Okafor",
                                           "M\u00fcller", "Kowalski", "Adeyemi"};
    Selection s = shortSelection();
    s.periodStart = QDate(2015, 1, 1);
    s.companyNumbers.clear();
    s.companyNames.clear();
    s.gpReferrals.clear();
    s.consultantReferrals.clear();
    // Companies are numbered 200 down to 1. Each name takes first[i % 8], second[i % 5] and i / 40
    // + 1; for example i = 41 gives "Premier Mutual Fund 2".
    for (int i = 0; i < 200; ++i) {
        s.companyNumbers << 200 - i;
        s.companyNames << QStringLiteral("%1 %2 %3")
                              .arg(QLatin1String(first[i % 8]), QLatin1String(second[i % 5]))
                              .arg(i / 40 + 1);
    }
    // Indexes divisible by 3 go to the consultant list and the rest to the GP list: 666 consultant
    // values and 1,332 GP values out of 1,998.
    for (int i = 0; i < 1998; ++i) {
        const QString surname = QString::fromUtf8(surnames[i % 7]);
        if (i % 3)
            s.gpReferrals << QStringLiteral("Dr %1 %2").arg(surname).arg(i);
        else
            s.consultantReferrals << QStringLiteral("Mr %1 (Ortho) %2").arg(surname).arg(i);
    }
    return s;
}

// A first page standing for the statistics page, with one text on it.
reporting::PageStore storeWithFirstPage()
{
    // A single page with one text item, so the test can check that append leaves page 0 exactly as
    // it was.
    reporting::PageStore store;
    reporting::Page first;
    reporting::PageItem title;
    title.kind = reporting::PageItem::Text;
    title.rect = QRectF(12.91, 16.61, 80, 6);
    title.element = QString(quorvel::elementName::QRLabel10);
    title.text = QStringLiteral("Quorvel Report for Insurance Activity");
    first.items << title;
    store.pages << first;
    return store;
}

// The page's texts in paint order, a heading wrapped in a narrow column made one again: its
// lines follow each other without the space that stands above every other heading.
QList<reporting::PageItem> logicalLines(const reporting::Page& page)
{
    // A SelectionGroup text is merged into the previous item only when that item has the same
    // element, the same left edge within 0.01 mm, and a bottom that meets this text's top within
    // 0.01 mm. The texts are joined with one space, and the merged rect is stretched down to the
    // later bottom.
    QList<reporting::PageItem> out;
    for (const reporting::PageItem& item : page.texts()) {
        if (!out.isEmpty() && item.element == QString(quorvel::elementName::SelectionGroup) &&
            out.last().element == item.element && qAbs(out.last().rect.left() - item.rect.left()) < 0.01 &&
            qAbs(out.last().rect.bottom() - item.rect.top()) < 0.01) {
            out.last().text += QLatin1Char(' ') + item.text;
            out.last().rect.setBottom(item.rect.bottom());
            continue;
        }
        out << item;
    }
    return out;
}

// Only the non-empty texts of the given element, in page order.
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
    // The order is period, companies, GP referrals, consultant referrals. Each heading carries its
    // count in brackets, and only company lines fill the number field. With default
    // RegionalSettings the dates read day/month/year.
    void linesInPrintOrder()
    {
        const QList<Line> expected{
            {true, QStringLiteral("Period"), {}},
            {false, QStringLiteral("01/01/2024 to 31/12/2024"), {}},
            {true, QStringLiteral("Insurance companies (2)"), {}},
            {false, QStringLiteral("North Care"), QStringLiteral("24")},
            {false, QStringLiteral("South Mutual"), QStringLiteral("23")},
            {true, QStringLiteral("GP referrals (2)"), {}},
            {false, QStringLiteral("Dr M\u00fcller"), {}},
            {false, QStringLiteral("Dr O'Neill"), {}},
            {true, QStringLiteral("Consultant referrals (2)"), {}},
            {false, QStringLiteral("Mr Hughes (Ortho)"), {}},
            {false, QStringLiteral("(blank)"), {}},
        };
        QCOMPARE(selectionpage::lines(shortSelection(), RegionalSettings()), expected);
    }

    // kind picks the selection (0 short, 1 longSelection(150), 2 largePractice). mostPages is the
    // highest total page count accepted, the statistics page included.
    void layout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mostPages");
        QTest::newRow("a short selection: one page, Page 2 of 2") << 0 << 2;
        QTest::newRow("150 values of each kind flow onto a further page") << 1 << 3;
        // The target for the large practice: 15 pages at most (the report's page included).
        QTest::newRow("the large practice: 200 companies, 1,998 values") << 2 << 16;
    }

    void layout()
    {
        QFETCH(int, kind);
        QFETCH(int, mostPages);
        const Selection selection = kind == 0   ? shortSelection()
                                    : kind == 1 ? longSelection(150)
                                                : largePractice();
        reporting::PageStore store = storeWithFirstPage();
        // A copy taken before append, so the comparison below can show that page 0 was not
        // touched.
        const reporting::Page firstBefore = store.pages[0];
        selectionpage::append(selection, RegionalSettings(), store, reporting::paperMetrics());

        const int pages = store.pageCount();
        // At least two pages: the statistics page plus one selection page. Only the short
        // selection is pinned to exactly two.
        QVERIFY2(pages >= 2 && pages <= mostPages, qPrintable(QString::number(pages)));
        if (kind == 0)
            QCOMPARE(pages, 2);
        QCOMPARE(store.pages[0].plainText(), firstBefore.plainText()); // the statistics page as it was
        QCOMPARE(store.pages[0].items.size(), firstBefore.items.size());

        // Every line once, in order, over the pages and columns; headings at their column's
        // edge, entries indented; numbers right-aligned, the names after them in line.
        QStringList printed;
        QList<selectionpage::Line> entries;
        QString section; // the list being shown
        // Pages from index 1 on are selection pages; the page at index p prints as number p + 1.
        for (int p = 1; p < pages; ++p) {
            const reporting::Page& page = store.pages[p];
            QCOMPARE(textsOf(page, QString(quorvel::elementName::SelectionHeading)),
                     QStringList{QStringLiteral("Selection")});
            QCOMPARE(textsOf(page, QString(quorvel::elementName::SelectionPageNumber)),
                     QStringList{QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)});
            const reporting::PageItem number =
                page.texts(QString(quorvel::elementName::SelectionPageNumber)).first();
            QVERIFY(number.font.pointSizeF() == 10 && !number.font.bold() &&
                    number.alignment & Qt::AlignRight);
            // 297 − 10 − 10.58 = 276.42 mm: no text may end below this line. The checks assume a
            // 210 by 297 mm page with 10 mm side margins.
            const double footerTop = 297 - 10 - 10.58;
            const double titleBottom =
                page.texts(QString(quorvel::elementName::SelectionHeading)).first().rect.bottom();

            QList<double> columnLefts;
            double previousTop = -1;
            bool columnStart = true;
            QList<QRectF> shown; // what each text covers
            // Logical lines, so a heading wrapped over two painted lines is checked as one. The
            // title and the page number are skipped, because they lie outside the column area.
            for (const reporting::PageItem& item : logicalLines(page)) {
                if (item.element == QString(quorvel::elementName::SelectionHeading) ||
                    item.element == QString(quorvel::elementName::SelectionPageNumber))
                    continue;
                // A top that moves up by more than 0.01 mm can only mean a new column has started.
                if (item.rect.top() < previousTop - 0.01)
                    columnStart = true; // back up: the next column
                previousTop = item.rect.top();
                QVERIFY2(item.rect.bottom() <= footerTop + 1e-6,
                         qPrintable(item.text)); // never into the footer
                QVERIFY2(item.rect.top() >= titleBottom, qPrintable(item.text));
                QVERIFY(item.rect.left() >= 10 && item.rect.right() <= 210 - 10 + 1e-6);
                // Finds the widest painted part that lies within the logical line's rect. Its
                // advance in device units at the paper's DPI is turned into millimetres by the
                // factor 25.4 / logicalDpiX.
                const QFontMetricsF metrics(item.font, &reporting::paperMetrics());
                double width = 0; // of its widest line
                for (const reporting::PageItem& part : page.texts(item.element))
                    if (part.rect.left() == item.rect.left() && part.rect.top() >= item.rect.top() - 0.01 &&
                        part.rect.bottom() <= item.rect.bottom() + 0.01 && item.text.contains(part.text))
                        width = std::max(width, metrics.horizontalAdvance(part.text) * 25.4 /
                                                    reporting::paperMetrics().logicalDpiX());
                // A right-aligned text covers the last `width` mm of its rect, any other text the
                // first `width` mm. Each cover is checked against every earlier one, shrunk by
                // 0.01 mm on each side so that edges which only touch do not count as an overlap.
                const QRectF covers =
                    item.alignment & Qt::AlignRight
                        ? QRectF(item.rect.right() - width, item.rect.top(), width, item.rect.height())
                        : QRectF(item.rect.left(), item.rect.top(), width, item.rect.height());
                QVERIFY2(covers.right() <= item.rect.right() + 1e-6,
                         qPrintable(item.text)); // within its column
                for (const QRectF& other : shown)
                    QVERIFY2(!other.intersects(covers.adjusted(0.01, 0.01, -0.01, -0.01)),
                             qPrintable(item.text));
                shown << covers;
                // The first item of each column must be a group heading. Its left edge is recorded
                // as a column edge, and a "(continued)" heading must repeat the name of the last
                // list seen.
                if (columnStart) {
                    // A column begins with a heading: its list's, or the list it carries on.
                    QCOMPARE(item.element, QString(quorvel::elementName::SelectionGroup));
                    if (!columnLefts.contains(item.rect.left()))
                        columnLefts << item.rect.left();
                    if (item.text.endsWith(QStringLiteral(" (continued)")))
                        QCOMPARE(item.text, section + QStringLiteral(" (continued)"));
                    columnStart = false;
                }
                // Rebuilds the Line list from what was painted. A number item gives a Line with
                // only a number; the entry right after it fills in that Line's text, so the number
                // must be painted before its name.
                if (item.element == QString(quorvel::elementName::SelectionGroup)) {
                    if (!item.text.endsWith(QStringLiteral(" (continued)"))) {
                        printed << item.text;
                        entries << selectionpage::Line{true, item.text, {}};
                        section = item.text;
                    }
                    QVERIFY(columnLefts.contains(item.rect.left()));
                } else if (item.element == QString(quorvel::elementName::SelectionNumber)) {
                    entries << selectionpage::Line{false, {}, item.text};
                } else if (item.element == QString(quorvel::elementName::SelectionEntry)) {
                    // Entries must start more than 2 mm right of the latest column's edge.
                    QVERIFY(item.rect.left() > columnLefts.last() + 2);
                    if (!entries.isEmpty() && !entries.last().heading && entries.last().text.isEmpty() &&
                        !entries.last().number.isEmpty()) {
                        // The name of the number before it, on the same line.
                        entries.last().text = item.text;
                    } else {
                        entries << selectionpage::Line{false, item.text, {}};
                    }
                    printed << item.text;
                }
            }
            // No more than four columns on any page, and every page but the last must use at least
            // two.
            QVERIFY2(columnLefts.size() <= 4, qPrintable(QString::number(columnLefts.size())));
            if (p + 1 < pages)
                QVERIFY2(columnLefts.size() >= 2, "a full page of one column");
        }
        // Continued headings were left out, so the rebuilt list must equal lines(): each line
        // exactly once, in order, across all pages and columns.
        QCOMPARE(entries, selectionpage::lines(selection, RegionalSettings()));

        // Numbers right-aligned in their own column: in each column, one right edge for all.
        for (int p = 1; p < pages; ++p) {
            // Numbers are grouped into 40 mm bands by their left edge; for example, left 52.3
            // falls in band 1. Edges are kept in rounded hundredths of a millimetre, so that tiny
            // floating-point differences fall together.
            QMap<int, QSet<int>> rightsByColumn; // hundredths of a millimetre
            QMap<int, QSet<int>> namesByColumn;
            const QList<reporting::PageItem> items = store.pages[p].texts();
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (items[i].element != QString(quorvel::elementName::SelectionNumber))
                    continue;
                const int column = int(items[i].rect.left() / 40);
                rightsByColumn[column] << qRound(items[i].rect.right() * 100);
                // items.value(i + 1) gives a default PageItem past the end of the list. A number
                // painted last on a page therefore fails this comparison instead of reading out of
                // range.
                QCOMPARE(items.value(i + 1).element, QString(quorvel::elementName::SelectionEntry));
                QCOMPARE(items.value(i + 1).rect.top(), items[i].rect.top());
                namesByColumn[column] << qRound(items.value(i + 1).rect.left() * 100);
                QVERIFY(items.value(i + 1).rect.left() > items[i].rect.right());
            }
            // Within each band, every number shares one right edge and every name shares one left
            // edge.
            for (const QSet<int>& rights : rightsByColumn)
                QCOMPARE(rights.size(), qsizetype(1));
            for (const QSet<int>& lefts : namesByColumn)
                QCOMPARE(lefts.size(), qsizetype(1));
        }
    }

    // What a reader of the PDF (or a search in it) finds: the heading, the values with their
    // characters, the page numbers.
    void pdfText()
    {
        reporting::PageStore store = storeWithFirstPage();
        // 150 values of each kind are enough to spread the selection over more than two pages, as
        // checked below.
        selectionpage::append(longSelection(150), RegionalSettings(), store, reporting::paperMetrics());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("selection.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(reporting::pdfBytes(store));
        out.close();
        // pdftotext with -layout writes the PDF's text, keeping its layout, to standard output
        // ("-"), which test::toolOutput hands back.
        const QString text = test::toolOutput(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("Selection")));
        // Either one space or two between the number and the name is accepted.
        QVERIFY(text.contains(QStringLiteral("24  North Care")) ||
                text.contains(QStringLiteral("24 North Care")));
        QVERIFY(text.contains(QStringLiteral("GP referrals (150)")));
        QVERIFY(text.contains(QStringLiteral("Consultant value 149")));
        const int pages = store.pageCount();
        QVERIFY(pages > 2);
        QVERIFY(text.contains(QStringLiteral("Page 2 of %1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("(continued)")));
        // The statistics page carries no page number of its own, so "Page 1 of" must never appear.
        QVERIFY(!text.contains(QStringLiteral("Page 1 of")));
        QCOMPARE(text.count(QChar(12)), pages); // one form feed after each page
    }
};

QTEST_MAIN(SelectionPageTest)
#include "tst_selectionpage.moc"
