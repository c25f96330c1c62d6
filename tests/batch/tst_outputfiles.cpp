// The batch report's outputs, all or nothing: what a failed rename leaves, what a stop
// request and a FIFO that no one reads do, and that no scratch file stays behind.
#include "TestSupport.h"
#include "platform/core/Error.h"
#include "batch/OutputFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace quorvel;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class OutputFilesTest : public QObject {
    Q_OBJECT

private slots:
    // The second of two renames fails (its name has become a folder since the checks): the
    // first file is put back as it was, or removed again when it was new.
    void aFailedRenamePutsBackTheEarlierOnes_data()
    {
        QTest::addColumn<bool>("firstExisted");
        QTest::newRow("the first output replaced an older file") << true;
        QTest::newRow("the first output was a new file") << false;
    }

    void aFailedRenamePutsBackTheEarlierOnes()
    {
        QFETCH(bool, firstExisted);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const QString json = dir.filePath(QStringLiteral("report.json"));
        if (firstExisted)
            put(pdf, "last month's PDF");
        OutputFiles outputs;
        outputs.add(pdf);
        outputs.add(json);
        QVERIFY(QDir().mkpath(json + QStringLiteral("/inside")));
        QString message;
        try {
            outputs.write({"new PDF", "new JSON"});
        } catch (const Error& e) {
            message = e.message();
        }
        // The system's words for the reason, in the language the test runs in.
        QCOMPARE(message, QStringLiteral("Cannot write \"%1\": %2").arg(json, QString::fromLocal8Bit(std::strerror(EISDIR))));
        QStringList expected{QStringLiteral("report.json")};
        if (firstExisted)
            expected.append(QStringLiteral("report.pdf"));
        QCOMPARE(entries(dir.path()), expected);
        if (firstExisted)
            QCOMPARE(contentOf(pdf), QByteArray("last month's PDF"));
    }

    // After a success, only the outputs changed: no kept copy, no scratch file.
    void aSuccessLeavesOnlyTheOutputs()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const QString json = dir.filePath(QStringLiteral("report.json"));
        put(pdf, "old");
        put(json, "old");
        QVERIFY(::chmod(QFile::encodeName(json).constData(), 0640) == 0);
        OutputFiles outputs;
        outputs.add(pdf);
        outputs.add(json);
        outputs.write({"new PDF", "new JSON"});
        QCOMPARE(entries(dir.path()), (QStringList{"report.json", "report.pdf"}));
        QCOMPARE(contentOf(pdf), QByteArray("new PDF"));
        QCOMPARE(contentOf(json), QByteArray("new JSON"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(json).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
    }

    // A process that ends without unwinding removes every scratch file first.
    void removeScratchFilesLeavesNoneBehind()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        put(pdf, "old");
        OutputFiles outputs;
        outputs.add(pdf);
        QStringList atCommit;
        try {
            outputs.write({"new"}, [&] {
                atCommit = entries(dir.path());
                OutputFiles::removeScratchFiles();
                throw Error(QStringLiteral("stopped"));
            });
        } catch (const Error&) {
        }
        QCOMPARE(atCommit.size(), 2); // the file and its staged content
        QCOMPARE(entries(dir.path()), QStringList{"report.pdf"});
        QCOMPARE(contentOf(pdf), QByteArray("old"));
    }

    // A FIFO that no one opens for reading: a plain message after the wait limit, or the stop
    // request while it waits; the regular file beside it is not replaced.
    void aFifoWithoutReader_data()
    {
        QTest::addColumn<bool>("stopAsked");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reader within the limit")
            << false << "Cannot write \"{fifo}\": no program opened it for reading within 1 seconds";
        QTest::newRow("a stop asked for while waiting") << true << "stopped by SIGTERM: no file was changed";
    }

    void aFifoWithoutReader()
    {
        QFETCH(bool, stopAsked);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        put(pdf, "old");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        OutputFiles outputs;
        outputs.setWaitLimit(stopAsked ? 3600 : 1);
        int checks = 0;
        outputs.setStopCheck([&] {
            if (stopAsked && ++checks > 3)
                throw Error(QStringLiteral("stopped by SIGTERM: no file was changed"));
        });
        outputs.add(pdf);
        outputs.add(fifo);
        QString caught;
        try {
            outputs.write({"new PDF", "new JSON"});
        } catch (const Error& e) {
            caught = e.message();
        }
        QCOMPARE(caught, message.replace(QLatin1String("{fifo}"), fifo));
        QCOMPARE(entries(dir.path()), (QStringList{"fifo", "report.pdf"}));
        QCOMPARE(contentOf(pdf), QByteArray("old"));
    }
};

QTEST_MAIN(OutputFilesTest)
#include "tst_outputfiles.moc"
