// The statistics report's pages as laid out with the report's own bands and fonts, read on the
// display list: the one-page report of a short selection stays exactly as recorded.
#include "CountedRows.h"
#include "platform/reporting/Generator.h"
#include "report/NarrativeTexts.h"
#include "report/ReportLayout.h"

#include <QFile>
#include <QFontInfo>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::reporting;

namespace {

// What the print steps and the data-bound texts of one generation give.
struct Texts {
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
    t.period = periodLine(QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 3, 31), QTime()), regional);
    t.practice = practiceParagraph(practice, regional);
    t.selection = selectionParagraph(QStringLiteral("North Care South Mutual "), 8, practice, regional);
    return t;
}

Band& bandOf(QList<Band>& bands, Band::Type type)
{
    for (Band& b : bands)
        if (b.type == type)
            return b;
    qFatal("no band of type %d", int(type));
}

PageStore layOut(const Texts& t)
{
    test::CountedRows rows(1);
    Report report;
    report.dataset = &rows;
    report.bands = {titleBandLayout(), detailBandLayout(),
                    Band{QStringLiteral("PageFooterBand1"), Band::PageFooter, 10.58, {}}};
    const QHash<QString, QString> texts{
        {QStringLiteral("QRLabel11"), t.period},    {QStringLiteral("QRLabel12"), t.practice},
        {QStringLiteral("QRLabel13"), t.selection}, {QStringLiteral("QRDBText1"), t.num},
        {QStringLiteral("QRDBText2"), t.patients},  {QStringLiteral("QRDBText3"), t.value},
        {QStringLiteral("QRDBText4"), t.num},       {QStringLiteral("QRDBText5"), t.patients},
        {QStringLiteral("QRDBText6"), t.value},     {QStringLiteral("QRDBText7"), t.num},
        {QStringLiteral("QRDBText8"), t.patients},  {QStringLiteral("QRDBText9"), t.value},
        {QStringLiteral("QRLabel15"), t.average},   {QStringLiteral("QRLabel17"), t.average},
        {QStringLiteral("QRLabel19"), t.average},
    };
    for (Band& band : report.bands)
        for (Element& e : band.elements)
            if (texts.contains(e.name)) {
                const QString text = texts.value(e.name);
                if (e.kind == Element::DataText)
                    e.dataText = [text] { return text; };
                else
                    e.onPrint = [text](QString& value) { value = text; };
            }
    (void)bandOf;
    PageStore store;
    generate(report, store, paperMetrics());
    return store;
}

// Every item of every page, one a line: its kind, element, box in millimetres, font and text.
QStringList listing(const PageStore& store)
{
    QStringList out;
    for (int p = 0; p < store.pageCount(); ++p) {
        out << QStringLiteral("page %1 %2x%3").arg(p + 1).arg(store.pages[p].paperSize.width()).arg(store.pages[p].paperSize.height());
        for (const PageItem& item : store.pages[p].items) {
            QString line = QStringLiteral("%1 %2 %3 %4 %5 %6")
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
        const QStringList before = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i)
            QCOMPARE(now.value(i), before.value(i));
    }
};

QTEST_MAIN(ReportLayoutTest)
#include "tst_reportlayout.moc"
