// Every figure of the report in the user's own regional format, checked the way the user starts
// the program: with LANG / LC_ALL (and in some rows LC_TIME, LC_NUMERIC, LC_MONETARY apart) in
// the environment of a started process, which sets its C library's locale from them at
// start-up. Each row runs the batch report (its PDF's text and its JSON's texts) and the wizard's
// preview (its display list) on a small practice database written with isql, and compares the
// whole texts with texts written out below.
#include "FirebirdFixture.h"
#include "TestSupport.h"
#include "WizardSupport.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/app/Application.h"
#include "platform/widgets/DatePicker.h"
#include "platform/app/Seams.h"
#include "platform/widgets/TickGrid.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/ReportElements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <locale.h>

using namespace quorvel;

namespace {

constexpr char previewReport[] = "--preview-report";

const QDate periodFrom(2024, 1, 5);
const QDate periodTo(2024, 3, 31);

// The practice's treatments in the period, by group of patient accounts. Each group's
// treatments go round its accounts, dated round the period's days; all but the last are
// charged `charge`, the last `last`.
struct TreatmentGroup {
    int company;
    const char* referral;
    int accounts;
    int treatments;
    const char* charge;
    const char* last;
};

// Alpha Health (1) and Beta Care (2) are reported on; Other Mutual (3) is not.
// GP referrals: 107 treatments of 40 patients (2.675 a patient, which binary cannot hold), worth
// 1,130.37. Consultant referrals: 45 of 8 (5.625, an exact half), worth 880.50. The companies:
// those and 8 more of 2 patients, 160 of 50 worth 123,456.78. The practice: 5,120 treatments,
// all insurance ones (100 %), worth 110,007,367.92; the companies' 160 are 3.125 % of them.
constexpr TreatmentGroup groups[] = {
    {1, "Dr Patel", 40, 107, "10.00", "70.37"},
    {2, "Mr Hughes (Ortho)", 8, 45, "20.00", "0.50"},
    {1, "Self", 2, 8, "15000.00", "16445.91"},
    {3, "Dr Patel", 100, 4960, "22000.00", "785911.14"},
};

QByteArray practiceScript()
{
    QByteArray sql = "create table HEALTHCO (COMNUMBER integer not null primary key, NAME varchar(40));\n"
                     "create table PATPER (ACCNUMBER integer not null primary key, COMNUMBER integer, "
                     "REFERRAL varchar(40));\n"
                     "create table PATTREAT (TREATNUMBER integer not null primary key, ACCNUMBER integer not "
                     "null, DAT_ date, CHARGE numeric(15,2), ISHEALTHTREAT char(1));\n"
                     "commit;\n"
                     "insert into HEALTHCO values (1, 'Alpha Health');\n"
                     "insert into HEALTHCO values (2, 'Beta Care');\n"
                     "insert into HEALTHCO values (3, 'Other Mutual');\n";
    const int days = int(periodFrom.daysTo(periodTo)) + 1;
    int account = 0, treatment = 0;
    for (const TreatmentGroup& g : groups) {
        const int first = account + 1;
        for (int a = 0; a < g.accounts; ++a)
            sql += "insert into PATPER values (" + QByteArray::number(++account) + ", " +
                   QByteArray::number(g.company) + ", '" + g.referral + "');\n";
        for (int t = 0; t < g.treatments; ++t)
            sql += "insert into PATTREAT values (" + QByteArray::number(++treatment) + ", " +
                   QByteArray::number(first + t % g.accounts) + ", '" +
                   periodFrom.addDays(t % days).toString(Qt::ISODate).toLatin1() + "', " +
                   (t + 1 == g.treatments ? g.last : g.charge) + ", '1');\n";
    }
    // Just outside the period on either side: counted nowhere.
    for (const QDate& day : {periodFrom.addDays(-1), periodTo.addDays(1)})
        sql += "insert into PATTREAT values (" + QByteArray::number(++treatment) + ", 1, '" +
               day.toString(Qt::ISODate).toLatin1() + "', 999999.99, '1');\n";
    return sql;
}

bool installed(const QString& name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (locale)
        freelocale(locale);
    return locale != locale_t(nullptr);
}

// Only the given locale variables, over the test's own environment without any.
QProcessEnvironment localeEnvironment(const QStringList& assignments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name == u"LANG" || name == u"LANGUAGE" || name.startsWith(u"LC_"))
            env.remove(name);
    for (const QString& assignment : assignments)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    env.insert(QStringLiteral("ISC_USER"), test::firebirdUser());
    env.insert(QStringLiteral("ISC_PASSWORD"), test::firebirdPassword());
    return env;
}

struct Finished {
    bool ok = false;
    QByteArray out;
    QString failure;
};

Finished runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {false, {}, program + QStringLiteral(" did not end")};
    }
    const QByteArray err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {false, {}, QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(QString::fromLocal8Bit(err))};
    return {true, process.readAllStandardOutput(), {}};
}

// The texts the report's elements print, by name.
using Texts = QMap<QString, QString>;

const QStringList checkedElements{elementName::QRLabel11, elementName::QRLabel12, elementName::QRLabel13,
                                  elementName::QRLabel15, elementName::QRLabel17, elementName::QRLabel19,
                                  elementName::QRDBText3, elementName::QRDBText6, elementName::QRDBText9};

// The PDF's text in reading order, every run of white space one space.
QString pdfWords(const QString& pdf)
{
    return test::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")})
        .simplified();
}

// In the started wizard: logs in, ticks the companies and referral values of the report, sets
// the period, presses Report and writes the preview's texts as JSON on standard output.
int runPreviewReport(int argc, char** argv)
{
    Application app(argc, argv);
    applyLook(app);
    const QString database = app.arguments().value(2);
    // The real clock, cursor and regional settings; only a message box is recorded instead of
    // waiting for a person.
    struct Messages final : MessageBoxes {
        void error(const QString& summary, const QString&) override { errors << summary; }
        void information(QWidget*, const QString& summary, const QString&) override { errors << summary; }
        QStringList errors;
    } messages;
    const ScopedSeams seams(Seams{nullptr, &messages, nullptr, nullptr});

    TfrmMain w;

    const test::WizardParts ui(w);
    w.skipStartLogin();
    w.show();
    w.Connect(QStringLiteral("localhost"), database, test::firebirdUser(), test::firebirdPassword());
    for (int company : {1, 2})
        ui.Ins->model()->toggle(test::recordOf(ui.Ins, grid::comnumber, company), 2);
    ui.GPGrid->model()->toggle(test::recordOf(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel")), 1);
    ui.ConsGrid->model()->toggle(
        test::recordOf(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Mr Hughes (Ortho)")), 1);
    ui.StartDate->setDate(periodFrom);
    ui.Enddate->setDate(periodTo);
    for (int i = 0; i < 3; ++i)
        w.nextClick();

    QJsonObject texts;
    ui.cxButton1->click();
    test::previewed([&](reporting::PreviewWindow& preview) {
        const Texts printed = test::printedTexts(preview.store().pages[0]);
        for (auto it = printed.begin(); it != printed.end(); ++it)
            texts.insert(it.key(), it.value());
    });
    w.close();
    const QJsonObject result{{QStringLiteral("texts"), texts},
                             {QStringLiteral("errors"), QJsonArray::fromStringList(messages.errors)}};
    const QByteArray json = QJsonDocument(result).toJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

} // namespace

class RegionalReportTest : public QObject {
    Q_OBJECT
    QString path_;
    QTemporaryDir scratch_;

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        test::makeScriptDatabase(QStringLiteral("regional-report.fdb"), "UTF8", practiceScript());
        path_ = QDir(test::databaseFolder()).filePath(QStringLiteral("regional-report.fdb"));
    }

    void wholeTexts_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("practiceValue"); // 110,007,367.92
        QTest::addColumn<QStringList>("boxes");     // 123,456.78, 1,130.37, 880.50
        QTest::addColumn<QString>("point");         // of the shares and the averages

        QTest::newRow("en_GB") << QStringList{"LANG=en_GB.UTF-8"} << "Period: 05/01/2024 to 31/03/2024"
                               << "£110,007,367.92" << QStringList{"£123,456.78", "£1,130.37", "£880.50"} << ".";
        QTest::newRow("en_US by LC_ALL over LANG")
            << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=en_US.UTF-8"} << "Period: 01/05/2024 to 03/31/2024"
            << "$110,007,367.92" << QStringList{"$123,456.78", "$1,130.37", "$880.50"} << ".";
        QTest::newRow("de_DE") << QStringList{"LANG=de_DE.UTF-8"} << "Period: 05.01.2024 to 31.03.2024"
                               << "110.007.367,92 €" << QStringList{"123.456,78 €", "1.130,37 €", "880,50 €"}
                               << ",";
        QTest::newRow("fr_FR: narrow no-break spaces group")
            << QStringList{"LANG=fr_FR.UTF-8"} << "Period: 05/01/2024 to 31/03/2024"
            << "110\u202F007\u202F367,92 €" << QStringList{"123\u202F456,78 €", "1\u202F130,37 €", "880,50 €"}
            << ",";
        QTest::newRow("nl_NL") << QStringList{"LC_ALL=nl_NL.UTF-8"} << "Period: 05-01-2024 to 31-03-2024"
                               << "€ 110.007.367,92" << QStringList{"€ 123.456,78", "€ 1.130,37", "€ 880,50"}
                               << ",";
        QTest::newRow("ja_JP: no decimals of money")
            << QStringList{"LANG=ja_JP.UTF-8"} << "Period: 2024年01月05日 to 2024年03月31日" << "￥110,007,368"
            << QStringList{"￥123,457", "￥1,130", "￥881"} << ".";
        QTest::newRow("C.UTF-8, as under cron: ISO dates, no symbol")
            << QStringList{"LC_ALL=C.UTF-8"} << "Period: 2024-01-05 to 2024-03-31" << "110,007,367.92"
            << QStringList{"123,456.78", "1,130.37", "880.50"} << ".";
        QTest::newRow("it_IT, not installed: Qt's data for the name")
            << QStringList{"LANG=it_IT.UTF-8"} << "Period: 05/01/2024 to 31/03/2024" << "110.007.367,92 €"
            << QStringList{"123.456,78 €", "1.130,37 €", "880,50 €"} << ",";
        QTest::newRow("en_GB with the numbers of de_DE")
            << QStringList{"LANG=en_GB.UTF-8", "LC_NUMERIC=de_DE.UTF-8"} << "Period: 05/01/2024 to 31/03/2024"
            << "£110.007.367,92" << QStringList{"£123.456,78", "£1.130,37", "£880,50"} << ",";
        QTest::newRow("de_DE with the C locale's dates and money")
            << QStringList{"LANG=de_DE.UTF-8", "LC_TIME=C", "LC_MONETARY=C"} << "Period: 2024-01-05 to 2024-03-31"
            << "110.007.367,92" << QStringList{"123.456,78", "1.130,37", "880,50"} << ",";
        QTest::newRow("each category from its own locale")
            << QStringList{"LANG=C.UTF-8", "LC_TIME=ja_JP.UTF-8", "LC_NUMERIC=fr_FR.UTF-8",
                           "LC_MONETARY=en_GB.UTF-8"}
            << "Period: 2024年01月05日 to 2024年03月31日" << "£110\u202F007\u202F367,92"
            << QStringList{"£123\u202F456,78", "£1\u202F130,37", "£880,50"} << ",";
    }

    void wholeTexts()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, period);
        QFETCH(QString, practiceValue);
        QFETCH(QStringList, boxes);
        QFETCH(QString, point);

        const Texts expected{
            {QString(elementName::QRLabel11), period},
            {QString(elementName::QRLabel12),
             "During this period, this clinic performed a total of 5120 treatments. These came to the "
             "value of " +
                 practiceValue +
                 ". Out of this number there were 5120 treatments (for ALL "
                 "insurance companies) and they were valued at " +
                 practiceValue + ". This represents a percentage of   100" + point + "00 %"},
            {QString(elementName::QRLabel13),
             "Report specific details for Alpha Health Beta Care . This selection represents     3" + point +
                 "13% of your total number of treatments."},
            {QString(elementName::QRLabel15), "    3" + point + "20"},
            {QString(elementName::QRLabel17), "    2" + point + "68"},
            {QString(elementName::QRLabel19), "    5" + point + "63"},
            {QString(elementName::QRDBText3), boxes[0]},
            {QString(elementName::QRDBText6), boxes[1]},
            {QString(elementName::QRDBText9), boxes[2]},
        };
        // Each locale named is installed (scripts/install-deps generates them), but the one
        // whose row reads Qt's data: otherwise the row would test what it does not say.
        for (const QString& assignment : environment) {
            const QString name = assignment.section(u'=', 1);
            if (name == u"C" || name.startsWith(u"C."))
                continue;
            const bool missing = QByteArray(QTest::currentDataTag()).contains("not installed");
            QVERIFY2(installed(name) != missing,
                     qPrintable(name + (missing ? QStringLiteral(" is installed") : QStringLiteral(" is not installed"))));
        }
        const QProcessEnvironment env = localeEnvironment(environment);

        // The batch report: its PDF and its JSON.
        const QString pdf = scratch_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') +
                                              QStringLiteral(".pdf"));
        const Finished batch = runProgram(
            QStringLiteral(QUORVEL_APP),
            {QStringLiteral("--database"), test::localDatabase(path_), QStringLiteral("--from"),
             periodFrom.toString(Qt::ISODate), QStringLiteral("--to"), periodTo.toString(Qt::ISODate),
             QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--company"), QStringLiteral("2"),
             QStringLiteral("--gp-referral"), QStringLiteral("Dr Patel"), QStringLiteral("--consultant-referral"),
             QStringLiteral("Mr Hughes (Ortho)"), QStringLiteral("--pdf"), pdf, QStringLiteral("--json"),
             QStringLiteral("-")},
            env);
        QVERIFY2(batch.ok, qPrintable(batch.failure));
        const QJsonObject json = QJsonDocument::fromJson(batch.out).object()["texts"].toObject();
        QCOMPARE(json["period"].toString(), expected[elementName::QRLabel11]);
        QCOMPARE(json["practice"].toString(), expected[elementName::QRLabel12]);
        QCOMPARE(json["selection"].toString(), expected[elementName::QRLabel13]);
        QCOMPARE(json["averages"].toArray().toVariantList(),
                 (QVariantList{expected[elementName::QRLabel15], expected[elementName::QRLabel17],
                               expected[elementName::QRLabel19]}));
        // The PDF's words in the order the page holds them: the title's texts, then each
        // column's treatments, patients and value, and the three averages at the end.
        const QString words = pdfWords(pdf);
        QString title;
        for (QLatin1StringView element :
             {elementName::QRLabel11, elementName::QRLabel12, elementName::QRLabel13})
            title += u' ' + expected[element];
        QVERIFY2(words.contains(title.simplified() + QStringLiteral(" 160 50 ") + boxes[0].simplified() + u' '),
                 qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral(" 107 40 ") + boxes[1].simplified() + u' '), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral(" 45 8 ") + boxes[2].simplified() + u' '), qPrintable(words));
        QVERIFY2(
            words.endsWith(QStringLiteral("Avg Treatments: ") + expected[elementName::QRLabel15].trimmed() +
                           QStringLiteral(" Avg Treatments ") + expected[elementName::QRLabel17].trimmed() +
                           QStringLiteral(" Avg Treatments ") + expected[elementName::QRLabel19].trimmed()),
            qPrintable(words));

        // The wizard's preview, started the same way.
        QTemporaryDir config;
        QProcessEnvironment wizardEnv = env;
        wizardEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        wizardEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const Finished wizard = runProgram(QCoreApplication::applicationFilePath(),
                                           {QString::fromLatin1(previewReport), path_}, wizardEnv);
        QVERIFY2(wizard.ok, qPrintable(wizard.failure));
        const QJsonObject shown = QJsonDocument::fromJson(wizard.out).object();
        QCOMPARE(shown["errors"].toArray(), QJsonArray());
        const QJsonObject previewTexts = shown["texts"].toObject();
        for (const QString& element : checkedElements)
            QCOMPARE(previewTexts[element].toString(), expected[element]);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], previewReport) == 0)
        return runPreviewReport(argc, argv);
    QApplication app(argc, argv);
    RegionalReportTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_regionalreport_db.moc"
