// Laying a report out: band order, stretching paragraphs, pagination, size rules, print steps.
#include "CountedRows.h"
#include "platform/core/Error.h"
#include "TestSupport.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::reporting;

namespace {

// Arial at the given size, 10 pt unless stated. Every label here uses the default, so the measured
// line heights and widths follow from that font's metrics.
QFont arial(int points = 10, bool bold = false)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

// Builds a label element with a height of 4.50, enough for one line at 10 pt, as the 1-and-1
// growth row shows. Its size rule and alignment default to AutoSize and left, which the fixture
// mostly needs.
Element label(const QString& name, double left, double top, double width, const QString& caption,
              Element::SizeRule rule = Element::AutoSize, Qt::Alignment align = Qt::AlignLeft)
{
    Element e;
    e.name = name;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = 4.50;
    e.caption = caption;
    e.font = arial();
    e.sizeRule = rule;
    e.alignment = align;
    return e;
}

// A report shaped like the statistics report: two stretching paragraphs in the title band,
// a detail band below and an empty footer.
struct Fixture {
    // One data row, so the detail band prints once.
    test::CountedRows rows{1};
    Report report;
    // The bands list ends up as detail, footer, title: bands[0] is the detail band, bands[1] the
    // footer and bands[2] the title. The tests below index the bands that way, and the generator
    // must still print the title first.
    Fixture(const QString& first, const QString& second)
    {
        report.dataset = &rows;
        Band title{QStringLiteral("TitleBand1"), Band::Title, 87.31, {}};
        title.elements << label(QStringLiteral("Heading"), 2.91, 6.61, 86.78, QStringLiteral("Report heading"))
                       << label(QStringLiteral("Para1"), 2.91, 37.31, 178.59, first, Element::FixedStretch)
                       << label(QStringLiteral("Para2"), 2.91, 64.82, 177.80, second, Element::FixedStretch);
        Band detail{QStringLiteral("DetailBand1"), Band::Detail, 42.60, {}};
        detail.elements << label(QStringLiteral("Figure"), 2.91, 6.09, 34.40, QStringLiteral("Number of treatments:"));
        Band footer{QStringLiteral("PageFooterBand1"), Band::PageFooter, 10.58, {}};
        report.bands << detail << footer << title; // defined out of order on purpose
    }
    // Lays the report out into a fresh store on each call, measuring text on the paper's paint
    // device; calling it twice runs the report twice.
    PageStore generate()
    {
        PageStore store;
        reporting::generate(report, store, paperMetrics());
        return store;
    }
};

// Numbered words joined by newlines: lines(3) gives line1, line2 and line3 on three lines, so a
// paragraph has exactly n lines when its box is wide enough.
QString lines(int n, const QString& word = QStringLiteral("line"))
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << word + QString::number(i + 1);
    return parts.join(QLatin1Char('\n'));
}

// Returns the Box item drawn for a band or element of that name on the page, or null when none was
// drawn; tests use it to ask whether a band printed on a page.
const PageItem* box(const Page& page, const QString& element)
{
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Box && item.element == element)
            return &item;
    return nullptr;
}

// Distance between the tops of an element's first two lines, or the first line's own height when
// the element has only one line.
double lineHeight(const Page& page, const QString& element)
{
    const auto texts = page.texts(element);
    return texts.size() > 1 ? texts[1].rect.top() - texts[0].rect.top() : texts.value(0).rect.height();
}

} // namespace

class GeneratorTest : public QObject {
    Q_OBJECT
private slots:
    // The layout numbers below depend on the font drawn for Arial. This checks that Liberation
    // Sans stands in for it, so a machine without that font fails here rather than in the
    // measurements.
    void arialIsLiberationSans() { QCOMPARE(QFontInfo(arial()).family(), QStringLiteral("Liberation Sans")); }

    // Expected growth of the title band, in Para1 line heights, for each pair of line counts. It
    // is neither the larger nor the sum of the two paragraphs' extra lines: 2 and 2 grow by two,
    // and 3 and 2 also grow by two.
    void titleBandGrowth_data()
    {
        QTest::addColumn<int>("firstLines");
        QTest::addColumn<int>("secondLines");
        QTest::addColumn<int>("growthInLines");
        QTest::newRow("3 and 2 lines grow by two") << 3 << 2 << 2;
        QTest::newRow("2 and 2 lines grow by two") << 2 << 2 << 2;
        QTest::newRow("1 and 1 line do not grow") << 1 << 1 << 0;
        QTest::newRow("2 and 1 lines grow by one") << 2 << 1 << 1;
        QTest::newRow("1 and 3 lines grow by two") << 1 << 3 << 2;
        QTest::newRow("4 and 4 lines grow by three: the second fits in the first one's growth") << 4 << 4 << 3;
    }

    void titleBandGrowth()
    {
        QFETCH(int, firstLines);
        QFETCH(int, secondLines);
        QFETCH(int, growthInLines);
        Fixture f(lines(firstLines), lines(secondLines));
        const PageStore store = f.generate();
        QCOMPARE(store.pageCount(), 1);
        const Page& page = store.pages[0];
        QCOMPARE(page.texts(QStringLiteral("Para1")).size(), firstLines);
        QCOMPARE(page.texts(QStringLiteral("Para2")).size(), secondLines);
        const double lh = lineHeight(page, QStringLiteral("Para1"));
        // Bounds the measured line height, so a badly wrong measurement fails here rather than as
        // a mismatched growth.
        QVERIFY(lh > 3 && lh < 6);
        const double growth = growthInLines * lh;
        QVERIFY(qAbs(box(page, QStringLiteral("TitleBand1"))->rect.height() - (87.31 + growth)) < 1e-6);
        // The detail band prints lower by the growth; elements of the title band keep their places.
        QVERIFY(qAbs(box(page, QStringLiteral("DetailBand1"))->rect.top() - (10 + 87.31 + growth)) < 1e-6);
        QVERIFY(qAbs(page.texts(QStringLiteral("Figure"))[0].rect.top() - (10 + 87.31 + growth + 6.09)) < 1e-6);
        QVERIFY(qAbs(page.texts(QStringLiteral("Para2"))[0].rect.top() - (10 + 64.82)) < 1e-6);
        // The footer's top stays at 276.42, and with its height of 10.58 it ends at 287 however
        // much the title band grows.
        QVERIFY(qAbs(box(page, QStringLiteral("PageFooterBand1"))->rect.top() - 276.42) < 1e-6);
    }

    // Four copies of the sentence cannot fit on one line of Para1's 178.59 width. No drawn line
    // may have a space at either end, and joining the lines with single spaces must give back the
    // whole sentence, so wrapping breaks only at spaces and loses no word.
    void wrapsAtWordsWithinTheWidth()
    {
        const QString sentence = QStringLiteral("During this period, this clinic performed a total of 1250 treatments. ")
                                     .repeated(4);
        Fixture f(sentence, QStringLiteral("short"));
        const Page page = f.generate().pages[0];
        const auto texts = page.texts(QStringLiteral("Para1"));
        QVERIFY(texts.size() >= 2);
        QStringList joined;
        for (const auto& t : texts) {
            QVERIFY(!t.text.startsWith(QLatin1Char(' ')));
            QVERIFY(!t.text.endsWith(QLatin1Char(' ')));
            joined << t.text;
        }
        QCOMPARE(joined.join(QLatin1Char(' ')), sentence.trimmed());
    }

    void longParagraphPushesDetailToSecondPage()
    {
        // 40 lines of ~4 mm fit in the title band's page; the detail band does not.
        Fixture f(lines(40), QStringLiteral("one line"));
        // The detail band moves whole to page 2 and starts at its top, 10. The title band is not
        // repeated there, and the footer prints on both pages.
        const PageStore store = f.generate();
        QCOMPARE(store.pageCount(), 2);
        QVERIFY(box(store.pages[0], QStringLiteral("TitleBand1")));
        QVERIFY(!box(store.pages[1], QStringLiteral("TitleBand1")));
        QVERIFY(!box(store.pages[0], QStringLiteral("DetailBand1")));
        QVERIFY(qAbs(box(store.pages[1], QStringLiteral("DetailBand1"))->rect.top() - 10) < 1e-6);
        for (const Page& page : store.pages)
            QVERIFY(qAbs(box(page, QStringLiteral("PageFooterBand1"))->rect.top() - 276.42) < 1e-6);
        QCOMPARE(store.pages[0].texts(QStringLiteral("Para1")).size(), 40);
    }

    void unfinishedParagraphContinuesOnNextPage()
    {
        // Ninety lines cannot fit on one page. Page 2 carries on from the line after the last one
        // on page 1, no line on page 1 reaches below the footer's top, the heading is not drawn
        // again, and the detail band follows on the last page.
        Fixture f(lines(90), lines(3, QStringLiteral("second")));
        const PageStore store = f.generate();
        QVERIFY(store.pageCount() >= 2);
        const auto first = store.pages[0].texts(QStringLiteral("Para1"));
        const auto rest = store.pages[1].texts(QStringLiteral("Para1"));
        QCOMPARE(first.size() + rest.size(), 90);
        QCOMPARE(rest.value(0).text, QStringLiteral("line%1").arg(first.size() + 1));
        for (const auto& line : first)
            QVERIFY(line.rect.bottom() <= 276.42 + 1e-6);
        // The continuation starts at the label's own place in the band at the top of the page.
        QVERIFY(qAbs(rest[0].rect.top() - (10 + 37.31)) < 1e-6);
        QVERIFY(!store.pages[1].texts(QStringLiteral("Heading")).size());
        QVERIFY(box(store.pages.last(), QStringLiteral("DetailBand1")));
    }

    void sizeRules()
    {
        // One detail band, without the fixture. Auto widens its 11.11 box to the right to keep its
        // caption on one line. Money is Fixed: its caption wraps at the space into 1.234.567,89
        // and EUR, and only the first line fits the 4.50 height. That line is aligned to the box's
        // right edge at 10 + 41.28 + 18.52 = 69.80.
        test::CountedRows rows(1);
        Report report;
        report.dataset = &rows;
        Band detail{QStringLiteral("Detail"), Band::Detail, 42.6, {}};
        detail.elements << label(QStringLiteral("Auto"), 2.91, 6.09, 11.11, QStringLiteral("Period: 01/03/2008 to 31/03/2008"))
                        << label(QStringLiteral("Money"), 41.28, 30.43, 18.52, QStringLiteral("1.234.567,89 EUR"),
                                 Element::Fixed, Qt::AlignRight);
        report.bands << detail;
        PageStore store;
        generate(report, store, paperMetrics());
        const Page& page = store.pages[0];
        const auto autoText = page.texts(QStringLiteral("Auto"));
        QCOMPARE(autoText.size(), 1);
        QCOMPARE(autoText[0].text, QStringLiteral("Period: 01/03/2008 to 31/03/2008"));
        QVERIFY(box(page, QStringLiteral("Auto"))->rect.width() > 11.11 * 3); // widened to the right
        QCOMPARE(box(page, QStringLiteral("Auto"))->rect.left(), 10 + 2.91);
        const auto money = page.texts(QStringLiteral("Money"));
        QCOMPARE(money.size(), 1); // only the first wrapped line fits the box
        QCOMPARE(money[0].text, QStringLiteral("1.234.567,89"));
        QCOMPARE(money[0].alignment, Qt::Alignment(Qt::AlignRight));
        QVERIFY(qAbs(money[0].rect.right() - (10 + 41.28 + 18.52)) < 1e-6);
    }

    void printStepsRunEachGenerationAndCaptionsStay()
    {
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        int runs = 0;
        int beforePrints = 0;
        f.report.beforePrint = [&](bool&) { ++beforePrints; };
        // The heading is bands[2].elements[0]. Its onPrint runs on each generation and changes
        // only the printed value, so the second run prints #2 while the caption stays as set;
        // beforePrint also runs once per generation.
        Element& heading = f.report.bands[2].elements[0];
        heading.onPrint = [&](QString& value) {
            ++runs;
            value = value + QStringLiteral(" #") + QString::number(runs);
        };
        QCOMPARE(f.generate().pages[0].texts(QStringLiteral("Heading"))[0].text, QStringLiteral("Report heading #1"));
        QCOMPARE(f.generate().pages[0].texts(QStringLiteral("Heading"))[0].text, QStringLiteral("Report heading #2"));
        QCOMPARE(heading.caption, QStringLiteral("Report heading"));
        QCOMPARE(beforePrints, 2);
    }

    void beforePrintCanStopTheReport()
    {
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        // Setting print to false in beforePrint stops the report before any page is made.
        f.report.beforePrint = [](bool& print) { print = false; };
        QCOMPARE(f.generate().pageCount(), 0);
    }

    void failingPrintStepKeepsWhatWasDrawn()
    {
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        // Para2's onPrint raises. The error passes out of generate unchanged, and the store keeps
        // the page drawn so far: Para1, laid out before Para2, is there, while Para2 and the
        // detail band below are not.
        f.report.bands[2].elements[2].onPrint = [](QString&) { throw Error(QStringLiteral("Division by zero")); };
        PageStore store;
        try {
            generate(f.report, store, paperMetrics());
            QFAIL("the failure did not pass out");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Division by zero"));
        }
        QCOMPARE(store.pageCount(), 1);
        QCOMPARE(store.pages[0].texts(QStringLiteral("Para1")).size(), 1);
        QVERIFY(store.pages[0].texts(QStringLiteral("Para2")).isEmpty());
        QVERIFY(!box(store.pages[0], QStringLiteral("DetailBand1")));
    }

    // A report of several pages is numbered at every page's foot, one of a single page is not;
    // a generation that fails numbers the pages it finished, which printing still sends.
    void pageNumbers_data()
    {
        // paragraphLines sets Para1's length; 40 lines push the detail band to a second page, as
        // in longParagraphPushesDetailToSecondPage. failInDetail makes the detail band's first
        // element raise, and numbers lists the page-number texts expected across all pages.
        QTest::addColumn<int>("paragraphLines");
        QTest::addColumn<bool>("failInDetail");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("one page: no number") << 3 << false << QStringList{};
        QTest::newRow("two pages") << 40 << false << QStringList{"Page 1 of 2", "Page 2 of 2"};
        QTest::newRow("failing on the second page") << 40 << true << QStringList{"Page 1 of 2"};
    }

    void pageNumbers()
    {
        QFETCH(int, paragraphLines);
        QFETCH(bool, failInDetail);
        QFETCH(QStringList, numbers);
        Fixture f(lines(paragraphLines), QStringLiteral("short"));
        // A right-aligned PageNumber element 3 below the footer band's top, with no caption of its
        // own; the text printed for it comes from the generator.
        Element number = label(QStringLiteral("Number"), 0, 3, 180, {}, Element::Fixed, Qt::AlignRight);
        number.kind = Element::PageNumber;
        f.report.bands[1].elements << number;
        // The detail band's Figure raises; with 40 lines of paragraph that band prints only on
        // page 2.
        if (failInDetail)
            f.report.bands[0].elements[0].onPrint = [](QString&) { throw Error(QStringLiteral("Division by zero")); };
        PageStore store;
        // generate should raise exactly when failInDetail is set; the pages it stored are read in
        // either case.
        try {
            generate(f.report, store, paperMetrics());
            QVERIFY(!failInDetail);
        } catch (const Error&) {
            QVERIFY(failInDetail);
        }
        QStringList printed;
        for (const Page& page : store.pages)
            for (const PageItem& item : page.texts(QStringLiteral("Number"))) {
                printed << item.text;
                QVERIFY(item.pageNumber && item.alignment & Qt::AlignRight);
                QVERIFY(qAbs(item.rect.top() - (276.42 + 3)) < 1e-6);
            }
        QCOMPARE(printed, numbers);
    }

    void failingDataTextPrintsEmpty()
    {
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        // A DataText element whose text call raises. Generation still finishes without the error
        // passing out, and the element prints no text.
        Element data = label(QStringLiteral("Data"), 41.28, 6.09, 18.52, {}, Element::Fixed, Qt::AlignRight);
        data.kind = Element::DataText;
        data.dataText = []() -> QString { throw Error(QStringLiteral("no such field")); };
        f.report.bands[0].elements << data;
        const Page page = f.generate().pages[0];
        // value(0) falls back to a default-constructed item, so the check holds whether an empty
        // line or no line was drawn.
        QCOMPARE(page.texts(QStringLiteral("Data")).value(0).text, QString());
    }

    // A caption that runs past the left edge of its figure's box: the figure shrinks to stay a
    // space clear of it, and neither its text nor its white box reaches the caption.
    void figureKeepsClearOfACaptionIntoItsBox()
    {
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        Element caption = label(QStringLiteral("Caption"), 2.91, 6.09, 34.40,
                                QStringLiteral("Number of treatments given:"));
        Element figure = label(QStringLiteral("Amount"), 41.28, 6.09, 18.52, QStringLiteral("1234567"),
                               Element::Figure, Qt::AlignRight);
        // labelledBy ties the figure to the caption it has to stay clear of.
        figure.labelledBy = caption.name;
        // The figure comes first, as in the report: it is fitted once its caption is laid out.
        f.report.bands[0].elements = {figure, caption};
        const Page page = f.generate().pages[0];
        const PageItem line = page.texts(QStringLiteral("Amount")).value(0);
        const PageItem captionLine = page.texts(QStringLiteral("Caption")).value(0);
        const QPaintDevice& device = paperMetrics();
        // Converts a text's advance from device units to millimetres: the advance times 25.4,
        // divided by the device's logical dots per inch.
        const auto mm = [&](const QFont& font, const QString& text) {
            return QFontMetricsF(font, &device).horizontalAdvance(text) * 25.4 / device.logicalDpiX();
        };
        const double captionEnd = captionLine.rect.left() + mm(captionLine.font, captionLine.text);
        QVERIFY(captionEnd > 10 + 41.28); // the case: the caption ends inside the figure's box
        QCOMPARE(line.text, QStringLiteral("1234567"));
        // Below 10 pt: the figure keeps its full text and shrinks its font rather than wrapping or
        // cutting it.
        QVERIFY(line.font.pointSizeF() < 10);
        QVERIFY(std::abs(line.rect.right() - (10 + 41.28 + 18.52)) < 1e-6);
        // The text with one space in front still starts at or after the caption's end, so at least
        // a space's width separates the two.
        QVERIFY(line.rect.right() - mm(line.font, QStringLiteral(" 1234567")) >= captionEnd - 1e-6);
        QVERIFY(box(page, QStringLiteral("Amount"))->rect.left() >= captionEnd - 1e-6);
    }

    // A PDF made of the pages says what it is: pdfinfo reads its title, subject and creator,
    // whatever their characters; the file, written again, is replaced whole.
    void pdfCarriesTitleSubjectAndCreator()
    {
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        // Title, subject and creator; the subject carries non-ASCII letters, an ampersand and
        // parentheses, which must reach the file intact.
        f.report.document = {QStringLiteral("Insurance statistics 01/01/2015 to 31/12/2024"),
                             QStringLiteral("localhost:/srv/practice/M\u00fcller & S\u00f6hne (2024).fdb"),
                             QStringLiteral("Quorvel Insurance Statistics 1.0")};
        const PageStore store = f.generate();
        QCOMPARE(store.info.title, f.report.document.title);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        // An older file at the same path, which writePdf must replace, so the checks below read
        // only what it wrote.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older report");
        old.close();
        writePdf(store, file);
        // pdfinfo pads each field name to a fixed column; the test matches those exact lines and
        // prints the whole output when a match fails.
        const QString info = test::toolOutput(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.contains(QStringLiteral("Title:           Insurance statistics 01/01/2015 to 31/12/2024\n")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Subject:         localhost:/srv/practice/M\u00fcller & S\u00f6hne (2024).fdb\n")),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Creator:         Quorvel Insurance Statistics 1.0\n")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Pages:           1\n")), qPrintable(info));
        // The document is still whole to a strict reader, and its page as before.
        QVERIFY(test::toolOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains(QStringLiteral("Report heading")));
        // pdfBytes gives the same document in memory. It must open with the PDF header and,
        // ignoring trailing whitespace, end with the end-of-file marker.
        const QByteArray bytes = pdfBytes(store);
        QVERIFY(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF"));
    }

    void detailPrintsOncePerRowAndOnceWhenEmpty_data()
    {
        // details is how often the detail band's Figure prints on the first page. A detail band is
        // 42.60 tall and starts at 10 + 87.31 = 97.31, so three rows end at 225.11, above the
        // footer's top at 276.42, and all fit on one page.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("printIfEmpty");
        QTest::addColumn<int>("details");
        QTest::newRow("one row") << 1 << true << 1;
        QTest::newRow("three rows") << 3 << true << 3;
        QTest::newRow("no row, print if empty") << 0 << true << 1;
        QTest::newRow("no row, not if empty") << 0 << false << 0;
    }

    void detailPrintsOncePerRowAndOnceWhenEmpty()
    {
        QFETCH(int, rows);
        QFETCH(bool, printIfEmpty);
        QFETCH(int, details);
        Fixture f(QStringLiteral("x"), QStringLiteral("y"));
        // A dataset with the given number of rows, replacing the fixture's single row. It lives
        // until the test ends, past the generate call. With no row the title band still makes a
        // first page, so pages[0] exists even when the detail band does not print.
        test::CountedRows data(rows);
        f.report.dataset = &data;
        f.report.printIfEmpty = printIfEmpty;
        const Page page = f.generate().pages[0];
        QCOMPARE(page.texts(QStringLiteral("Figure")).size(), details);
    }
};

QTEST_MAIN(GeneratorTest)
#include "tst_generator.moc"
