// The program as a process: it starts, shows its main window and, with the benchmarks'
// variable set, ends by itself right after that window's first paint. The benchmarks time
// start-up this way; a program that no longer ended there would hang them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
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

// Starts the program in `env`, waits until it catches `signalNumber`, sends it and waits for the
// program to end; one that does not end is killed.
void runUntilSignal(QProcess& app, const QProcessEnvironment& env, int signalNumber)
{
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
        runUntilSignal(app, env, signalNumber);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    // Started on a small screen at several scales, the wizard opens wholly on it (its place and
    // size, kept in the user's settings at the close, say where it was), also when the place
    // remembered from an earlier run lies off this screen; on a large screen it takes 60% of it.
    void windowFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("screenSize");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QRect>("remembered");
        QTest::addColumn<QSize>("expectedSize"); // empty: as large as the screen allows
        const QSize small(800, 600), large(1280, 900);
        QTest::newRow("800x600, scale 1: the form's size") << small << "1" << QRect() << QSize(609, 400);
        QTest::newRow("800x600, scale 1.5") << small << "1.5" << QRect() << QSize();
        QTest::newRow("800x600, scale 2") << small << "2" << QRect() << QSize();
        QTest::newRow("1280x900: 60% of it") << large << "1" << QRect() << QSize(768, 540);
        QTest::newRow("a remembered place kept") << small << "1" << QRect(40, 50, 640, 420) << QSize(640, 420);
        QTest::newRow("a remembered place off the screen")
            << small << "1" << QRect(2500, 1800, 700, 450) << QSize(700, 450);
        QTest::newRow("scale 2, a remembered size too large") << small << "2" << QRect(40, 50, 900, 700) << QSize();
    }

    void windowFitsTheScreen()
    {
        QFETCH(QSize, screenSize);
        QFETCH(QString, scale);
        QFETCH(QRect, remembered);
        QFETCH(QSize, expectedSize);
        QTemporaryDir config;
        QDir(config.path()).mkpath(QStringLiteral("quorvel"));
        const QString settingsFile = config.filePath(QStringLiteral("quorvel/quorvel.conf"));
        if (remembered.isValid())
            QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("Window/geometry"), remembered);
        // Qt's offscreen platform with one screen of this size.
        QFile screens(config.filePath(QStringLiteral("screens.json")));
        QVERIFY(screens.open(QIODevice::WriteOnly));
        screens.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
                                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                          .arg(screenSize.width())
                          .arg(screenSize.height())
                          .toUtf8());
        screens.close();
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        runUntilSignal(app, env, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(app.exitCode(), 0);

        const QRect window = QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("Window/geometry")).toRect();
        const QRect screen(QPoint(0, 0), (QSizeF(screenSize) / scale.toDouble()).toSize());
        QVERIFY2(screen.contains(window), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                         .arg(window.x()).arg(window.y())
                                                         .arg(window.width()).arg(window.height())
                                                         .arg(screen.width()).arg(screen.height())));
        if (expectedSize.isValid()) {
            QCOMPARE(window.size(), expectedSize);
            if (remembered.isValid() && screen.contains(remembered))
                QCOMPARE(window.topLeft(), remembered.topLeft());
        } else { // the screen is smaller than the form: the window takes nearly all of it
            QVERIFY(window.width() >= screen.width() - 40 && window.height() >= screen.height() - 40);
        }
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
