// The report's twelve figures stay whole and readable whatever their width: measured on the
// display list, laid out with the report's own bands and fonts.
#include "CountedRows.h"
#include "platform/reporting/Generator.h"
#include "report/ReportElements.h"
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::reporting;

namespace {

constexpr double tolerance = 1e-6;

struct Figure {
    QLatin1StringView name;
    QLatin1StringView label;
};
// Group by group: treatments, patients, average, value (bold).
constexpr Figure figures[] = {
    {elementName::QRDBText1, elementName::QRLabel1},  {elementName::QRDBText2, elementName::QRLabel2},
    {elementName::QRLabel15, elementName::QRLabel14}, {elementName::QRDBText3, elementName::QRLabel3},
    {elementName::QRDBText4, elementName::QRLabel4},  {elementName::QRDBText5, elementName::QRLabel5},
    {elementName::QRLabel17, elementName::QRLabel16}, {elementName::QRDBText6, elementName::QRLabel6},
    {elementName::QRDBText7, elementName::QRLabel7},  {elementName::QRDBText8, elementName::QRLabel8},
    {elementName::QRLabel19, elementName::QRLabel18}, {elementName::QRDBText9, elementName::QRLabel9},
};

double widthMm(const QFont& font, const QString& text)
{
    const QPaintDevice& device = paperMetrics();
    return QFontMetricsF(font, &device).horizontalAdvance(text) * 25.4 / device.logicalDpiX();
}

double ascentMm(const QFont& font)
{
    const QPaintDevice& device = paperMetrics();
    return QFontMetricsF(font, &device).ascent() * 25.4 / device.logicalDpiY();
}

// The report's detail band with every figure printing `text`.
Page layOut(const QString& text)
{
    test::CountedRows rows(1);
    Report report;
    report.dataset = &rows;
    Band detail = detailBandLayout();
    for (Element& e : detail.elements) {
        if (e.kind == Element::DataText)
            e.dataText = [text] { return text; };
        else if (e.sizeRule == Element::Figure)
            e.onPrint = [text](QString& value) { value = text; };
    }
    report.bands << detail << Band{QStringLiteral("PageFooterBand1"), Band::PageFooter, 10.58, {}};
    PageStore store;
    generate(report, store, paperMetrics());
    return store.pages.value(0);
}

const Element& layoutOf(const QString& name)
{
    static const Band detail = detailBandLayout();
    for (const Element& e : detail.elements)
        if (e.name == name)
            return e;
    qFatal("no element %s", qPrintable(name));
}

} // namespace

class TestFigureFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The widths below are Liberation Sans's: another font would make the test say nothing.
        QCOMPARE(QFontInfo(reportFont(10)).family(), QStringLiteral("Liberation Sans"));
    }

    void figureStaysWholeAndClearOfItsLabel_data()
    {
        QTest::addColumn<QString>("text");
        // Digits are the widest characters a figure has (a currency sign is as wide, separators
        // are narrower), so a run of them is the hardest text of its length.
        for (int n = 1; n <= 22; ++n)
            QTest::addRow("%d digits", n) << QString(n, u'8');
        QTest::newRow("ten years of a large practice, pounds") << QStringLiteral("£32,697,623.71");
        QTest::newRow("euros after the amount, spaced") << QStringLiteral("32.697.623,71 €");
        QTest::newRow("negative euros, narrow spaces") << QStringLiteral("-32\u202F697\u202F623,71 €");
        QTest::newRow("padded average") << QStringLiteral("    2.23");
        QTest::newRow("empty") << QString();
    }

    void figureStaysWholeAndClearOfItsLabel()
    {
        QFETCH(QString, text);
        const Page page = layOut(text);
        const double margin = 10;
        for (const Figure& f : figures) {
            const QString name = QString(f.name);
            const Element& e = layoutOf(name);
            const QList<PageItem> lines = page.texts(name);
            QVERIFY2(lines.size() == 1, qPrintable(name + QStringLiteral(": not one line")));
            const PageItem& line = lines.first();
            QCOMPARE(line.text, text); // never cut, never wrapped
            if (text.isEmpty())
                continue;

            // The right edge stays where the column has it.
            const double right = margin + e.left + e.width;
            QVERIFY(line.alignment & Qt::AlignRight);
            QVERIFY2(std::abs(line.rect.right() - right) < tolerance, qPrintable(name));

            // Its own size when there is room for it and a space before it up to its label's
            // end; else just small enough; never below the smallest size.
            const QString visible = text.trimmed();
            const QString spaced = QLatin1Char(' ') + visible;
            const QList<PageItem> labelLines = page.texts(QString(f.label));
            QCOMPARE(labelLines.size(), qsizetype(1));
            const PageItem& label = labelLines.first();
            const double room = right - (label.rect.left() + widthMm(label.font, label.text));
            const double points = line.font.pointSizeF();
            QCOMPARE(line.font.bold(), e.font.bold());
            QVERIFY2(points >= smallestFigurePoints - tolerance && points <= e.font.pointSizeF() + tolerance,
                     qPrintable(name));
            if (widthMm(e.font, spaced) <= room + tolerance) {
                QCOMPARE(points, e.font.pointSizeF());
            } else if (points > smallestFigurePoints + tolerance) {
                QFont larger = line.font;
                larger.setPointSizeF(points + 0.1);
                QVERIFY2(widthMm(larger, spaced) > room, qPrintable(name));
            }
            const double width = widthMm(line.font, visible);
            QFont smallest = e.font;
            smallest.setPointSizeF(smallestFigurePoints);
            if (widthMm(smallest, spaced) <= room + tolerance)
                QVERIFY2(widthMm(line.font, spaced) <= room + tolerance,
                         qPrintable(name + QStringLiteral(" comes closer than a space to its label")));
            else
                QCOMPARE(points, smallestFigurePoints);
            // On the same baseline as its label, whatever its size.
            QVERIFY2(std::abs(line.rect.top() + ascentMm(line.font) - (label.rect.top() + ascentMm(label.font)))
                         < 0.01,
                     qPrintable(name));

            // Nothing painted after it covers what it shows.
            const QRectF shown(right - width, line.rect.top(), width, line.rect.height());
            qsizetype at = 0;
            while (!(page.items[at].kind == PageItem::Text && page.items[at].element == name))
                ++at;
            for (qsizetype i = at + 1; i < page.items.size(); ++i) {
                const PageItem& later = page.items[i];
                QRectF covers = later.rect;
                if (later.kind == PageItem::Text && !(later.alignment & Qt::AlignRight))
                    covers.setWidth(widthMm(later.font, later.text));
                QVERIFY2(!covers.intersects(shown.adjusted(tolerance, tolerance, -tolerance, -tolerance)),
                         qPrintable(name + QStringLiteral(" is painted over by ") + later.element));
            }
        }
    }

    // The widest value a value field can show (15 significant digits, 13 before the point,
    // negative) stays clear of its label in every group.
    void largestSumsFitAtTheSmallestSizeAtLeast()
    {
        const QString widest = QStringLiteral("-£9,999,999,999,999.99");
        const Page page = layOut(widest);
        for (const Figure& f : figures) {
            if (!layoutOf(QString(f.name)).font.bold())
                continue;
            const PageItem label = page.texts(QString(f.label)).first();
            const PageItem line = page.texts(QString(f.name)).first();
            const double labelEnd = label.rect.left() + widthMm(label.font, label.text);
            const double room = line.rect.right() - labelEnd;
            QVERIFY2(widthMm(line.font, QLatin1Char(' ') + widest) <= room + tolerance,
                     qPrintable(QStringLiteral(
                                    "%1 at %2 pt: %3 mm wide, %4 mm from its label's end to its right edge")
                                    .arg(QString(f.name))
                                    .arg(line.font.pointSizeF())
                                    .arg(widthMm(line.font, widest))
                                    .arg(room)));
        }
    }
};
QTEST_MAIN(TestFigureFit)
#include "tst_figurefit.moc"
