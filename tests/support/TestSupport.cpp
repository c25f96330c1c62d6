/*
 * Helpers for tests that drive Qt windows and the local Firebird server through outside tools. The
 * window checks list the visible top-level widgets before closing them, so verifyNoWindowLeft can
 * report what was open. Credentials and the database folder come from environment variables with
 * fallbacks. makePracticeDatabase and isql throw Error when their process fails, while pdfText and
 * toolOutput put the failure in the returned text. runIsql builds on isql, and UndoWithIsql calls
 * runIsql from its destructor.
 */
#include "TestSupport.h"

#include "platform/core/Error.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace quorvel::test {

QStringList openTopLevelWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Each entry is the object name, or the class name when the widget has none, followed by
        // the quoted window title.
        if (w->isVisible())
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
                         + QStringLiteral(" \"") + w->windowTitle() + QLatin1Char('"');
    }
    return names;
}

void closeAllTopLevelWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

void verifyNoWindowLeft()
{
    // The names are taken before closing, because closed windows are no longer visible and would
    // not be listed.
    const QStringList open = openTopLevelWindows();
    // Closing comes before QVERIFY2, which returns from this function when it fails and would skip
    // anything after it.
    closeAllTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

static QString env(const char* name, const QString& fallback)
{
    // An unset variable and an empty one both give the fallback.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString firebirdUser() { return env("ISC_USER", QStringLiteral("SYSDBA")); }
QString firebirdPassword() { return env("ISC_PASSWORD", QStringLiteral("masterkey")); }
QString databaseFolder() { return env("QUORVEL_DB_DIR", QStringLiteral("/var/lib/quorvel")); }

QString makePracticeDatabase(const QString& fileName, const QString& size, int seed)
{
    const QString path = QDir(databaseFolder()).filePath(fileName);
    // The old file is removed so the tool builds it anew. A missing file is not an error here.
    QFile::remove(path);
    QProcess tool;
    // Merged channels let readAll() return both the tool's output and its errors for the message.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(QUORVEL_MAKE_PRACTICE_DB),
               {QStringLiteral("--size"), size, QStringLiteral("--seed"), QString::number(seed), path});
    // The limit is 600000 ms, ten minutes. A timeout, a crash or a non-zero exit all throw.
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw Error(QStringLiteral("make-practice-db failed: ") + QString::fromLocal8Bit(tool.readAll()));
    return path;
}

QString localDatabase(const QString& path) { return QStringLiteral("localhost:") + path; }

QByteArray isql(const QStringList& arguments, const QByteArray& input)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"),
               QStringList{QStringLiteral("-q"), QStringLiteral("-user"), firebirdUser(),
                           QStringLiteral("-password"), firebirdPassword()} +
                   arguments);
    // Closing the write channel gives isql the end of its input. Without it, isql would wait for
    // more statements until the timeout.
    isql.write(input);
    isql.closeWriteChannel();
    // The output is still read after a timeout, so the thrown message shows how far isql got.
    const bool finished = isql.waitForFinished(120000);
    const QByteArray out = isql.readAllStandardOutput();
    const QByteArray errors = isql.readAllStandardError();
    // isql goes on after a failed statement (without -bail) and says so on its standard error,
    // where warnings (a dialect 1 DATE) also go.
    if (!finished || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 ||
        errors.contains("Statement failed"))
        throw Error(QStringLiteral("isql failed: ") + QString::fromLocal8Bit(errors + out));
    return out;
}

QString runIsql(const QString& databasePath, const QString& sql)
{
    return QString::fromLocal8Bit(
        isql({QStringLiteral("-bail"), localDatabase(databasePath)}, sql.toLatin1() + "\ncommit;\n"));
}

UndoWithIsql::~UndoWithIsql()
{
    // A destructor must not let an exception out, so a failure is recorded with QTest::qFail
    // instead.
    try {
        runIsql(path_, sql_);
    } catch (const Error& e) {
        QTest::qFail(
            qPrintable(QStringLiteral("The change to the test database could not be undone: ") + e.message()),
            __FILE__, __LINE__);
    }
}

QString pdfText(const QString& fileName)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    // A failure returns a message rather than throwing, so a comparison on the text shows why it
    // failed.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    // Any failure gives an empty string, which the caller cannot tell apart from a tool that
    // printed nothing.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace quorvel::test
