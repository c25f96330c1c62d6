// The batch report's spreadsheet exports, read back by independent readers: the workbook by
// openpyxl and the CSV by Python's csv module, every cell checked against the report's JSON,
// in a British and a German session. The real program runs with the session's LANG and LC_ALL.
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

namespace {

// The Python that has openpyxl (Debian's python3-openpyxl): a python3 earlier on PATH may not.
const QString python = QStringLiteral("/usr/bin/python3");

// The result of one child process. A status of -1 means the process did not finish in time, could
// not be started, or crashed; an exit code of 0, 1 or 2 never reads as -1.
struct Run {
    int status = -1;
    QByteArray out, err;
};

// The program's environment is built from the system environment. The Firebird user and password
// come from the test support. The locale is set as both LANG and LC_ALL, and QT_QPA_PLATFORM is
// removed. The report and its Python checker are each run through here, so both see the same
// session.
Run run(const QString& program, const QStringList& arguments, const QString& locale = QStringLiteral("en_GB.UTF-8"))
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), test::firebirdUser());
    env.insert(QStringLiteral("ISC_PASSWORD"), test::firebirdPassword());
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // This waits up to 120000 ms, two minutes. If the process does not finish in that time, or
    // never starts, the default Run comes back with status -1 and empty output.
    if (!process.waitForFinished(120000))
        return {};
    // A crash becomes -1 rather than its exit code, so a crashed report can never match an
    // expected status.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    // An unreadable file yields a marker rather than empty bytes, so it can never compare equal to
    // "as it was".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class ExportsTest : public QObject {
    Q_OBJECT
    QString database_;
    // The outputs of every readBack row go here, each under its own data-tag name. They stay until
    // the test case ends.
    QTemporaryDir out_;

    // This is the fixed request shared by both tests: the first quarter of 2024, with companies in
    // the order 24, 22, 23. It has two named GP referrals plus the none option, and an empty and a
    // named consultant referral. The checker's arguments in readBack list these same selections in
    // this order.
    QStringList request() const
    {
        return {QStringLiteral("--database"), test::localDatabase(database_),
                QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                QStringLiteral("--to"), QStringLiteral("2024-03-31"),
                QStringLiteral("--company"), QStringLiteral("24"),
                QStringLiteral("--company"), QStringLiteral("22"),
                QStringLiteral("--company"), QStringLiteral("23"),
                QStringLiteral("--gp-referral"), QStringLiteral("Dr Patel"),
                QStringLiteral("--gp-referral"), QStringLiteral("Dr O'Neill"),
                QStringLiteral("--gp-referral-none"),
                QStringLiteral("--consultant-referral"), QString(""),
                QStringLiteral("--consultant-referral"), QStringLiteral("Mr Hughes (Ortho)")};
    }

private slots:
    // Probing with `python -c "import openpyxl"` turns a missing reader into a failure of the
    // whole test case. The practice database is then built once for all rows.
    void initTestCase()
    {
        // Without the reader the check cannot be made: that is a failure, never a skip.
        const Run probe = run(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        QVERIFY2(probe.status == 0, "python3-openpyxl is missing: scripts/install-deps installs it");
        database_ = test::makePracticeDatabase(QStringLiteral("exports-tiny.fdb"));
        QVERIFY(out_.isValid());
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("companiesPage");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("decimalMark");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("dateFormat");
        // Each row gives what the checker must find in that locale's files: the CSV separator, the
        // decimal mark, the currency symbol and the date format.
        QTest::newRow("en_GB with the companies") << "en_GB.UTF-8" << true << "," << "." << "£" << "dd/mm/yyyy";
        QTest::newRow("de_DE with the companies") << "de_DE.UTF-8" << true << ";" << "," << "€" << "dd.mm.yyyy";
        QTest::newRow("de_DE without the companies") << "de_DE.UTF-8" << false << ";" << "," << "€" << "dd.mm.yyyy";
        // As cron runs it: ISO dates, no currency symbol, commas.
        QTest::newRow("the C locale") << "C" << true << "," << "." << "" << "yyyy-mm-dd";
    }

    void readBack()
    {
        QFETCH(QString, locale);
        QFETCH(bool, companiesPage);
        QFETCH(QString, separator);
        QFETCH(QString, decimalMark);
        QFETCH(QString, symbol);
        QFETCH(QString, dateFormat);
        // Spaces become hyphens, so "de_DE with the companies" writes
        // de_DE-with-the-companies.json, .xlsx and .csv. No row overwrites another's files.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString json = out_.filePath(tag + QStringLiteral(".json"));
        const QString xlsx = out_.filePath(tag + QStringLiteral(".xlsx"));
        const QString csv = out_.filePath(tag + QStringLiteral(".csv"));
        QStringList arguments = request();
        arguments << QStringLiteral("--json") << json << QStringLiteral("--xlsx") << xlsx << QStringLiteral("--csv") << csv;
        if (companiesPage)
            arguments << QStringLiteral("--companies-page");
        // The report's stderr becomes the failure message, so a refused request shows the
        // program's own reason.
        const Run report = run(QStringLiteral(QUORVEL_APP), arguments, locale);
        QVERIFY2(report.status == 0, report.err.constData());
        // The JSON carries a "bycompany" section exactly when --companies-page was passed.
        QCOMPARE(contentOf(json).contains("\"bycompany\""), companiesPage);

        // Each "number=name" pair tells the checker the label expected for a company. Company 22
        // is expected under the label "Company 22".
        const Run check = run(python,
                              {QStringLiteral(QUORVEL_SOURCE_DIR "/tests/batch/check_exports.py"), json, xlsx, csv,
                               separator, decimalMark, symbol, dateFormat, QStringLiteral("Dr Patel"),
                               QStringLiteral("Dr O'Neill"), QStringLiteral("(none)"), QStringLiteral("--"),
                               QStringLiteral("(blank)"), QStringLiteral("Mr Hughes (Ortho)"), QStringLiteral("--"),
                               QStringLiteral("24=North Care"), QStringLiteral("22=Company 22"),
                               QStringLiteral("23=South Mutual")},
                              locale);
        // The checker's stdout and stderr are joined, so whatever it printed about a failing cell
        // shows in the test log.
        QVERIFY2(check.status == 0, (check.out + check.err).constData());
    }

    // The same all-or-nothing rules as the PDF's and the JSON's.
    void badOutputsWriteNothing_data()
    {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Argument errors are expected to exit with status 2, and the unknown company with status
        // 1. Each "{out}" is replaced with the row's own temporary folder before the run.
        QTest::newRow("--xlsx and --csv name the same file")
            << QStringList{"--xlsx", "{out}/same", "--csv", "{out}/same"} << 2
            << "--xlsx and --csv name the same file";
        QTest::newRow("--csv and --json both standard output")
            << QStringList{"--json", "-", "--csv", "-"} << 2 << "--json and --csv name the same file";
        QTest::newRow("--xlsx without a file name") << QStringList{"--xlsx", ""} << 2 << "--xlsx needs a file name";
        QTest::newRow("an unknown company: the workbook is not replaced")
            << QStringList{"--xlsx", "{out}/kept.xlsx", "--csv", "{out}/kept.csv", "--company", "999"} << 1
            << "There is no insurance company numbered 999";
    }

    void badOutputsWriteNothing()
    {
        QFETCH(QStringList, outputs);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        for (QString& o : outputs)
            o.replace(QStringLiteral("{out}"), dir.path());
        // Both kept files are written beforehand with known bytes in every row. Finding them
        // unchanged afterwards shows that a refused run replaced neither.
        for (const QString& name : {QStringLiteral("kept.xlsx"), QStringLiteral("kept.csv")}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("as it was");
        }
        // No locale is passed, so this runs in en_GB.UTF-8 and the expected English messages
        // apply.
        const Run report = run(QStringLiteral(QUORVEL_APP), request() + outputs);
        QCOMPARE(report.status, status);
        QVERIFY2(report.err.contains(message.toUtf8()), report.err.constData());
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("kept.xlsx"))), QByteArray("as it was"));
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("kept.csv"))), QByteArray("as it was"));
        // A refused run must not create the shared file name either.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("same"))));
    }
};

// No GUI application object is created; a core application suffices because only processes and
// files are used.
QTEST_GUILESS_MAIN(ExportsTest)
#include "tst_exports_db.moc"
