// The program as a process: it starts, shows its main window and, with the benchmarks'
// variable set, ends by itself right after that window's first paint. The benchmarks time
// start-up this way; a program that no longer ended there would hang them.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Whether the process has its own handler on the signal (its caught-signals mask in /proc).
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void endsAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("withSettings");
        QTest::newRow("no settings: the chooser opens empty") << false;
        QTest::newRow("settings naming a database folder") << true;
    }

    void endsAfterTheFirstPaint()
    {
        QFETCH(bool, withSettings);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        if (withSettings) {
            QDir(config.path()).mkpath(QStringLiteral("quorvel"));
            QFile settings(config.filePath(QStringLiteral("quorvel/registry.reg")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(
                QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\software\\quorvel\\current]\r\n"
                               "\"Current Database\"=\"%1/PRACTICE.GDB\"\r\n\"Server\"=\"localhost\"\r\n")
                    .arg(config.path())
                    .toUtf8());
        }
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_BENCH_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUORVEL_APP), QStringList{});
        QVERIFY(app.waitForStarted());
        // Only a guard against a hang: the program is expected to end on its own.
        const bool ended = app.waitForFinished(120000);
        if (!ended)
            app.kill();
        QVERIFY2(ended, "the program did not end after showing its window");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    // SIGTERM or SIGINT while the wizard waits for the user (here in its database chooser)
    // closes it as its close box does, and the program ends normally.
    void endsOnATerminationSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void endsOnATerminationSignal()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir config;
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUORVEL_APP), QStringList{});
        QVERIFY(app.waitForStarted());
        const auto end = qScopeGuard([&] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(catches(app.processId(), signalNumber), 60000);
        QVERIFY(::kill(pid_t(app.processId()), signalNumber) == 0);
        QVERIFY2(app.waitForFinished(60000), "the program went on after the signal");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
