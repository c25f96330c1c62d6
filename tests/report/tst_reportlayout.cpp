// The statistics report's pages as laid out with the report's own bands and fonts, read on the
// display list: the one-page report of a short selection stays exactly as recorded; a long
// selection's later pages say again what the report is and every page is numbered; the figures
// stay together; a money text is never broken across lines.
#include "CountedRows.h"
#include "platform/reporting/Generator.h"
#include "report/NarrativeTexts.h"
#include "report/ReportElements.h"
#include "report/ReportLayout.h"

#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::reporting;

Q_DECLARE_METATYPE(quorvel::RegionalSettings)

namespace {

// What the print steps and the data-bound texts of one generation give, and the parts of the
// whole-practice paragraph that its wrapping keeps whole.
struct Texts {
    QStringList practiceFigures;
    QString period;
    QString practice;
    QString selection;
    QString num = QStringLiteral("8");
    QString patients = QStringLiteral("3");
    QString average = QStringLiteral("    2.67");
    QString value = QStringLiteral("$412.50");
};

// A short selection of the tiny practice: two companies, one quarter.
Texts shortSelection()
{
    const RegionalSettings regional;
    const PracticeRow practice{14, 608.75L, 11, 478.25L};
    Texts t;
    t.period =
        periodLine(QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 3, 31), QTime()), regional);
    t.practice = practiceParagraph(practice, regional);
    t.practiceFigures = practiceParagraphFigures(practice, regional);
    t.selection = selectionParagraph(QStringLiteral("North Care South Mutual "), 8, practice, regional);
    return t;
}

// The large practice's 200 companies, named as such lists are, some ending in a number.
QString manyCompanyNames(int count = 200)
{
    static const char* const first[] = {"Union",  "Premier", "Albion", "Crown",
                                        "Summit", "Harbour", "Unity",  "Sterling"};
    static const char* const second[] = {"Wellness Scheme", "Mutual Fund", "Health Trust", "Medical Cover",
                                         "Care Plan"};
    QString names;
    for (int i = 0; i < count; ++i)
        names += QStringLiteral("%1 %2 %3 ")
                     .arg(QLatin1String(first[i % 8]), QLatin1String(second[i % 5]))
                     .arg(i / 40 + 1);
    return names;
}

Texts manyCompanies(int count = 200)
{
    Texts t = shortSelection();
    const PracticeRow practice{1000000, 77500000.0L, 800000, 62000000.0L};
    t.period = periodLine(QDateTime(QDate(2015, 1, 1), QTime()), QDateTime(QDate(2024, 12, 31), QTime()),
                          RegionalSettings());
    t.practice = practiceParagraph(practice, RegionalSettings());
    t.practiceFigures = practiceParagraphFigures(practice, RegionalSettings());
    t.selection = selectionParagraph(manyCompanyNames(count), 640000, practice, RegionalSettings());
    return t;
}

PageStore layOut(const Texts& t)
{
    test::CountedRows rows(1);
    Report report;
    report.dataset = &rows;
    report.bands = {titleBandLayout(), detailBandLayout(), pageHeaderBandLayout(), pageFooterBandLayout()};
    const QHash<QString, QString> texts{
        {QString(quorvel::elementName::QRLabel11), t.period},
        {QString(quorvel::elementName::PageHeaderPeriod), t.period},
        {QString(quorvel::elementName::QRLabel12), t.practice},
        {QString(quorvel::elementName::QRLabel13), t.selection},
        {QString(quorvel::elementName::QRDBText1), t.num},
        {QString(quorvel::elementName::QRDBText2), t.patients},
        {QString(quorvel::elementName::QRDBText3), t.value},
        {QString(quorvel::elementName::QRDBText4), t.num},
        {QString(quorvel::elementName::QRDBText5), t.patients},
        {QString(quorvel::elementName::QRDBText6), t.value},
        {QString(quorvel::elementName::QRDBText7), t.num},
        {QString(quorvel::elementName::QRDBText8), t.patients},
        {QString(quorvel::elementName::QRDBText9), t.value},
        {QString(quorvel::elementName::QRLabel15), t.average},
        {QString(quorvel::elementName::QRLabel17), t.average},
        {QString(quorvel::elementName::QRLabel19), t.average},
    };
    for (Band& band : report.bands)
        for (Element& e : band.elements)
            if (texts.contains(e.name)) {
                const QString text = texts.value(e.name);
                if (e.kind == Element::DataText)
                    e.dataText = [text] { return text; };
                else
                    e.onPrint = [text](QString& value) { value = text; };
                if (e.name == QString(quorvel::elementName::QRLabel12))
                    e.unbreakable = [t](const QString&) { return t.practiceFigures; };
            }
    PageStore store;
    generate(report, store, paperMetrics());
    return store;
}

// The page the element prints on (-1: none), and it must print on one page only.
int pageOf(const PageStore& store, const QString& element)
{
    int found = -1;
    for (int p = 0; p < store.pageCount(); ++p)
        if (!store.pages[p].texts(element).isEmpty()) {
            if (found >= 0)
                return -2;
            found = p;
        }
    return found;
}

const QString detailElements[] = {
    QString(quorvel::elementName::QRLabel1),  QString(quorvel::elementName::QRLabel2),
    QString(quorvel::elementName::QRLabel3),  QString(quorvel::elementName::QRLabel4),
    QString(quorvel::elementName::QRLabel5),  QString(quorvel::elementName::QRLabel6),
    QString(quorvel::elementName::QRLabel7),  QString(quorvel::elementName::QRLabel8),
    QString(quorvel::elementName::QRLabel9),  QString(quorvel::elementName::QRLabel14),
    QString(quorvel::elementName::QRLabel15), QString(quorvel::elementName::QRLabel16),
    QString(quorvel::elementName::QRLabel17), QString(quorvel::elementName::QRLabel18),
    QString(quorvel::elementName::QRLabel19), QString(quorvel::elementName::QRDBText1),
    QString(quorvel::elementName::QRDBText2), QString(quorvel::elementName::QRDBText3),
    QString(quorvel::elementName::QRDBText4), QString(quorvel::elementName::QRDBText5),
    QString(quorvel::elementName::QRDBText6), QString(quorvel::elementName::QRDBText7),
    QString(quorvel::elementName::QRDBText8), QString(quorvel::elementName::QRDBText9),
};

// Every item of every page, one a line: its kind, element, box in millimetres, font and text.
QStringList listing(const PageStore& store)
{
    QStringList out;
    for (int p = 0; p < store.pageCount(); ++p) {
        out << QStringLiteral("page %1 %2x%3")
                   .arg(p + 1)
                   .arg(store.pages[p].paperSize.width())
                   .arg(store.pages[p].paperSize.height());
        for (const PageItem& item : store.pages[p].items) {
            QString line =
                QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(item.kind == PageItem::Box ? QStringLiteral("box") : QStringLiteral("text"),
                         item.element)
                    .arg(item.rect.left(), 0, 'f', 4)
                    .arg(item.rect.top(), 0, 'f', 4)
                    .arg(item.rect.width(), 0, 'f', 4)
                    .arg(item.rect.height(), 0, 'f', 4);
            if (item.kind == PageItem::Box)
                line += QLatin1Char(' ') + item.colour.name();
            else
                line += QStringLiteral(" %1 %2%3 align%4 \"%5\"")
                            .arg(item.font.family())
                            .arg(item.font.pointSizeF())
                            .arg(item.font.bold() ? QStringLiteral(" bold") : QString())
                            .arg(int(item.alignment))
                            .arg(item.text);
            out << line;
        }
    }
    return out;
}

QString recorded(const QString& name)
{
    return QStringLiteral(QUORVEL_SOURCE_DIR "/tests/report/layouts/") + name;
}

} // namespace

class ReportLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The recorded positions are Liberation Sans's: another font would move every line.
        QCOMPARE(QFontInfo(reportFont(10)).family(), QStringLiteral("Liberation Sans"));
    }

    // The one-page report of a short selection: every box and line where it was recorded, to a
    // ten-thousandth of a millimetre, with the same texts and fonts.
    void onePageReportAsRecorded()
    {
        const QStringList now = listing(layOut(shortSelection()));
        QFile file(recorded(QStringLiteral("one-page-report.txt")));
        if (qEnvironmentVariableIsSet("QUORVEL_RECORD_LAYOUT")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write((now.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            QSKIP("recorded");
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QStringList before =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i)
            QCOMPARE(now.value(i), before.value(i));
    }

    // 200 companies: the selection paragraph fills the first page, the figures go whole to the
    // next, under the report's title and period line; every page says "Page N of M" at its foot
    // in the report's font. With more names still, the paragraph itself runs on below the
    // heading of the next page.
    void longSelection_data()
    {
        QTest::addColumn<int>("companies");
        QTest::newRow("200 companies") << 200;
        QTest::newRow("1000 companies: the paragraph runs over several pages") << 1000;
    }

    void longSelection()
    {
        QFETCH(int, companies);
        const Texts texts = manyCompanies(companies);
        const PageStore store = layOut(texts);
        const int pages = store.pageCount();
        QVERIFY(pages >= 2);

        // The figures: all on one page, the last, below that page's heading.
        const int figuresPage = pageOf(store, QString(quorvel::elementName::QRDBText1));
        QCOMPARE(figuresPage, pages - 1);
        for (const QString& name : detailElements)
            QVERIFY2(pageOf(store, name) == figuresPage, qPrintable(name));

        const QFont base = reportFont(10);
        for (int p = 0; p < pages; ++p) {
            const Page& page = store.pages[p];
            const QList<PageItem> number = page.texts(QString(quorvel::elementName::PageNumber));
            QCOMPARE(number.size(), qsizetype(1));
            QCOMPARE(number[0].text, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
            QCOMPARE(number[0].font, base);
            QVERIFY(number[0].alignment & Qt::AlignRight);
            QVERIFY(number[0].rect.top() >= 276.42 && number[0].rect.bottom() <= 297 - 10 + 1e-6);
            // Nothing else reaches into the footer.
            for (const PageItem& item : page.texts())
                if (!item.pageNumber)
                    QVERIFY2(item.rect.bottom() <= 276.42 + 1e-6, qPrintable(item.text));
            if (p == 0) {
                QCOMPARE(page.texts(QString(quorvel::elementName::PageHeaderTitle)).size(), qsizetype(0));
                continue;
            }
            // Title and period first on the page, as on the first, then what follows.
            const QList<PageItem> title = page.texts(QString(quorvel::elementName::PageHeaderTitle));
            const QList<PageItem> period = page.texts(QString(quorvel::elementName::PageHeaderPeriod));
            QCOMPARE(title.size(), qsizetype(1));
            QCOMPARE(period.size(), qsizetype(1));
            QCOMPARE(title[0].text, store.pages[0].texts(QString(quorvel::elementName::QRLabel10))[0].text);
            QCOMPARE(title[0].font, store.pages[0].texts(QString(quorvel::elementName::QRLabel10))[0].font);
            QCOMPARE(period[0].text, texts.period);
            QCOMPARE(page.texts().value(0).element, QString(quorvel::elementName::PageHeaderTitle));
            QCOMPARE(page.texts().value(1).element, QString(quorvel::elementName::PageHeaderPeriod));
            for (const PageItem& item : page.texts())
                if (!item.element.startsWith(QStringLiteral("PageHeader")) && !item.pageNumber)
                    QVERIFY2(item.rect.top() >= period[0].rect.bottom(), qPrintable(item.text));
        }
        // Every name once, in order, over the pages.
        QStringList paragraph;
        for (const Page& page : store.pages)
            for (const PageItem& line : page.texts(QString(quorvel::elementName::QRLabel13)))
                paragraph << line.text;
        const QString printed = paragraph.join(QLatin1Char(' '));
        QCOMPARE(printed.simplified(), texts.selection.simplified());
    }

    // A money text with a space in it ("R$ 114.749,10", "114.749,10 €") is one word to the
    // wrapping: wherever the paragraph's line ends fall, no line ends inside it. The counts
    // before it move it along the line, so that some wrap would break it without the rule.
    void moneyTextNeverSplit_data()
    {
        QTest::addColumn<RegionalSettings>("regional");
        RegionalSettings real;
        real.currencySymbol = QStringLiteral("R$");
        real.positiveCurrencyFormat = 2; // "R$ 1"
        real.thousandSeparator = u'.';
        real.decimalSeparator = u',';
        QTest::newRow("symbol before, spaced") << real;
        RegionalSettings euro = real;
        euro.currencySymbol = QStringLiteral("€");
        euro.positiveCurrencyFormat = 3; // "1 €"
        QTest::newRow("symbol after, spaced") << euro;
        RegionalSettings spacedThousands = euro;
        spacedThousands.thousandSeparator = u' ';
        QTest::newRow("spaces between the thousands as well") << spacedThousands;
    }

    void moneyTextNeverSplit()
    {
        QFETCH(RegionalSettings, regional);
        int breakable = 0; // cases where a line would have ended inside a money text
        for (int digits = 1; digits <= 8; ++digits)
            for (long double insured = 1.5L; insured < 1e10L; insured *= 5.5L) {
                const qint64 num = QString(digits, u'7').toLongLong();
                const PracticeRow practice{num, 114749.10L, num / 2, insured};
                Texts t = shortSelection();
                t.practice = practiceParagraph(practice, regional);
                t.practiceFigures = practiceParagraphFigures(practice, regional);
                const QStringList money{formatMoney(114749.10L, regional), formatMoney(insured, regional)};
                const QList<PageItem> lines =
                    layOut(t).pages[0].texts(QString(quorvel::elementName::QRLabel12));
                QStringList texts;
                for (const PageItem& line : lines)
                    texts << line.text;
                QCOMPARE(texts.join(QLatin1Char(' ')), t.practice);
                for (const QString& m : money)
                    QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                                         [&](const QString& line) { return line.contains(m); }),
                             qPrintable(m + QStringLiteral(" split in:\n") + texts.join(QLatin1Char('\n'))));
                // Without the rule: would a line have ended inside one of them?
                Texts plain = t;
                plain.practiceFigures.clear();
                QStringList plainTexts;
                for (const PageItem& line :
                     layOut(plain).pages[0].texts(QString(quorvel::elementName::QRLabel12)))
                    plainTexts << line.text;
                for (const QString& m : money)
                    if (std::none_of(plainTexts.cbegin(), plainTexts.cend(),
                                     [&](const QString& line) { return line.contains(m); }))
                        ++breakable;
            }
        QVERIFY2(breakable > 0, "no case put a line's end inside a money text: the test shows nothing");
    }
};

QTEST_MAIN(ReportLayoutTest)
#include "tst_reportlayout.moc"
