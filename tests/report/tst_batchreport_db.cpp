// The batch report: the same report as the wizard's, written to PDF and JSON from the
// command line, with its exit statuses.
#include "TestSupport.h"
#include "fixtures/TinyPractice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
namespace tiny = quorvel::fixtures::tiny;

namespace {

// A status of -1 stands for a timeout or an abnormal exit, so it cannot be confused with a real
// exit code.
struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

// Starts the application built as QUORVEL_APP as a child process with the given arguments and
// collects its exit status and both outputs. An empty password is never passed here; callers
// substitute the right one.
Run runBatch(const QStringList& arguments, const QString& password = test::firebirdPassword())
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The credentials reach the child through its environment, not its arguments.
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    env.insert(QStringLiteral("ISC_USER"), test::firebirdUser());
    // A fixed locale makes the child's output independent of the locale of the machine running the
    // test.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the batch report needs no screen of its own
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // nor a session: cron has none
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QUORVEL_APP), arguments);
    // The child gets two minutes. On a timeout the outputs are not read, and err carries "timed
    // out" so the failing QVERIFY2 shows it.
    if (!app.waitForFinished(120000))
        return {-1, {}, "timed out"};
    // A crash gives -1 instead of the meaningless exit code of a process that did not exit
    // normally.
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1, app.readAllStandardOutput(),
            app.readAllStandardError()};
}

QString pdfText(const QString& file)
{
    QProcess pdftotext;
    // "-layout" keeps the page's columns, and "-" sends the text to standard output, which is read
    // below.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Collapses every run of whitespace to one space, so the spacing of the PDF layout does not affect
// the text comparisons.
QString simplified(const QString& text) { return text.simplified(); }

} // namespace

class BatchReportTest : public QObject {
    Q_OBJECT
    QString path_;
    // The output files go into a directory that is removed when the test object is destroyed.
    QTemporaryDir out_;

    // Two companies, three GP referrals and two consultant referrals. They include a non-ASCII
    // name and an apostrophe, so the values must arrive intact as command-line arguments.
    QStringList selection() const
    {
        return {QStringLiteral("--database"), test::localDatabase(path_), QStringLiteral("--from"),
                QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-03-31"),
                QStringLiteral("--company"), QStringLiteral("23"), QStringLiteral("--company"), QStringLiteral("24"),
                QStringLiteral("--gp-referral"), QString::fromUtf8("Dr Müller"), QStringLiteral("--gp-referral"),
                QStringLiteral("Dr O'Neill"), QStringLiteral("--gp-referral"), QStringLiteral("Dr Patel"),
                QStringLiteral("--consultant-referral"), QStringLiteral("Mr Hughes (Ortho)"),
                QStringLiteral("--consultant-referral"), QStringLiteral("Ms Khan (Derm)")};
    }

private slots:
    void initTestCase() { path_ = test::makePracticeDatabase(QStringLiteral("batch-tiny.fdb")); }

    void writesPdfAndJsonWithTheFixtureFigures()
    {
        const QString pdf = out_.filePath(QStringLiteral("report.pdf"));
        // "--json -" writes the JSON to standard output, which is parsed below.
        const Run run = runBatch(selection() << QStringLiteral("--pdf") << pdf << QStringLiteral("--json")
                                             << QStringLiteral("-"));
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.err, QByteArray()); // cron mails whatever a run writes there
        QJsonParseError error;
        const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

        QCOMPARE(json["period"].toObject()["start"].toString(), QStringLiteral("2024-01-01"));
        QCOMPARE(json["period"].toObject()["end"].toString(), QStringLiteral("2024-03-31"));
        // Subtotals are compared as whole cents after rounding, so 661.75 becomes 66175, which
        // avoids comparing doubles. A missing fixture subtotal counts as 0.
        auto check = [](const QJsonObject& o, const tiny::SelectionFigures& f) {
            QCOMPARE(o["num"].toInteger(), f.num);
            QCOMPARE(o["numaccounts"].toInteger(), f.numAccounts);
            QCOMPARE(qint64(std::llround(o["subtotal"].toDouble() * 100)), f.subtotalCents.value_or(0));
        };
        check(json["companies"].toObject(), tiny::quarter.company);
        check(json["gp"].toObject(), tiny::quarter.gp);
        check(json["consultant"].toObject(), tiny::quarter.consultant);
        const QJsonObject practice = json["practice"].toObject();
        QCOMPARE(practice["num"].toInteger(), tiny::quarter.practice.num);
        QCOMPARE(practice["numins"].toInteger(), tiny::quarter.practice.numIns);
        QCOMPARE(qint64(std::llround(practice["valueall"].toDouble() * 100)), *tiny::quarter.practice.valueAllCents);
        // The raw text is checked as well, because the parsed double alone would not show whether
        // the number was written with exactly these digits.
        QVERIFY(run.out.contains("\"subtotal\": 661.75")); // the exact decimal, as a number

        const QJsonObject texts = json["texts"].toObject();
        QVERIFY(texts["practice"].toString().endsWith(QStringLiteral("   75.00 %")));
        QVERIFY(texts["selection"].toString().startsWith(
            QStringLiteral("Report specific details for South Mutual North Care . This selection represents    56.25%")));
        QCOMPARE(texts["averages"].toArray(), (QJsonArray{"    1.50", "    1.33", "    1.50"}));

        // The PDF holds the same texts, in print order.
        const QString printed = simplified(pdfText(pdf));
        QVERIFY2(printed.startsWith(QStringLiteral("Quorvel Report for Insurance Activity")), qPrintable(printed));
        // Each text is searched for from where the previous one was found, so the check fails if
        // the period, practice and selection texts are out of order. Both sides are simplified
        // first.
        const QString order[] = {texts["period"].toString(), texts["practice"].toString(),
                                 texts["selection"].toString()};
        qsizetype at = 0;
        for (const QString& t : order) {
            const qsizetype found = printed.indexOf(simplified(t), at);
            QVERIFY2(found >= 0, qPrintable(t + QStringLiteral("\n-- not after position ") + QString::number(at)
                                            + QStringLiteral(" in --\n") + printed));
            at = found;
        }
        QVERIFY(printed.contains(QStringLiteral("Number Of Patients:")));
    }

    // Exit status 2 is for faulty command lines, which must also print the usage. Exit status 1 is
    // for failures at the database. An empty argument list means a run against the real database.
    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // `base` has no --database, so every row built from it must fail on the command line
        // before any connection.
        const QStringList base{"--from", "2024-01-01", "--to", "2024-03-31", "--company", "23", "--json", "-"};
        QTest::newRow("unknown option") << (QStringList{"--colour"} + base) << "" << 2 << "colour";
        // 30 February does not exist, so the date must be rejected and named in the message.
        QTest::newRow("bad date") << QStringList{"--database", "x:y", "--from", "2024-02-30", "--to", "2024-03-31",
                                                 "--json", "-"}
                                  << "" << 2 << "2024-02-30";
        QTest::newRow("company not a whole number")
            << (QStringList{"--database", "x:y", "--company", "North"} + base) << "" << 2 << "North";
        QTest::newRow("no output asked for")
            << QStringList{"--database", "x:y", "--from", "2024-01-01", "--to", "2024-03-31"} << "" << 2 << "output";
        QTest::newRow("wrong password") << QStringList{} << "wrong" << 1 << "password";
        // The arguments filled in below name no company and no referral, so the statement sent to
        // the server does not parse and the server's error text must reach standard error.
        QTest::newRow("nothing ticked: the server refuses") << QStringList{} << "" << 1 << "Token unknown";
    }

    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        // This path must never be written; the check after the run depends on that.
        const QString json = out_.filePath(QStringLiteral("never.json"));
        if (arguments.isEmpty()) // against the real database
            arguments = QStringList{"--database", test::localDatabase(path_), "--from", "2024-01-01", "--to",
                                    "2024-03-31", "--json", json};
        // An empty password column means the correct password.
        const Run run = runBatch(arguments, password.isEmpty() ? test::firebirdPassword() : password);
        QCOMPARE(run.status, status);
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(message, Qt::CaseInsensitive), run.err.constData());
        // A failed run must leave no file behind, not even a partly written one.
        QVERIFY(!QFile::exists(json)); // no partial file
        if (status == 2)
            QVERIFY(run.err.contains("Usage:"));
    }

    void helpPrintsTheUsage()
    {
        const Run run = runBatch({QStringLiteral("--help")});
        // --help counts as success and writes the usage to standard output.
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains("--consultant-referral"));
    }
};

QTEST_MAIN(BatchReportTest)
#include "tst_batchreport_db.moc"
