#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTest>

// QVERIFY and QCOMPARE for a helper that returns bool: a failure is recorded where it
// happened and the helper returns false, which its caller checks with QVERIFY(helper(...)).
// (QVERIFY in a void helper only leaves the helper, and the test goes on.)
#define VERIFY_OR_FALSE(statement)                                                                           \
    do {                                                                                                     \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__))               \
            return false;                                                                                    \
    } while (false)
#define COMPARE_OR_FALSE(actual, expected)                                                                   \
    do {                                                                                                     \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))                      \
            return false;                                                                                    \
    } while (false)

namespace quorvel::test {

// Names of the top-level windows still visible; a test's cleanup() fails on any, so a
// dialog a failed check left open is caught where it happened.
QStringList openTopLevelWindows();
void closeAllTopLevelWindows();
// Closes every top-level window and fails the current test if one was still open.
void verifyNoWindowLeft();

// The local Firebird server that scripts/firebird starts.
QString firebirdUser();     // ISC_USER, default SYSDBA
QString firebirdPassword(); // ISC_PASSWORD, default masterkey
QString databaseFolder();   // QUORVEL_DB_DIR, default /var/lib/quorvel

// Builds a practice database with tools/make-practice-db (size tiny, demo, medium or large)
// under databaseFolder() and returns its path on the server. The file is made anew on each
// call, so a test may change it. Fails the test (throws) when the server cannot be reached.
QString makePracticeDatabase(const QString& fileName, const QString& size = QStringLiteral("tiny"), int seed = 1);

// Runs isql-fb on the local server as the test's user, with `arguments` after the credentials
// (a database's connection string; none when the input creates the database) and `input` on
// its standard input. Returns its standard output. Throws Error with what isql said when it
// fails: a non-zero exit, or a failed statement.
QByteArray isql(const QStringList& arguments, const QByteArray& input);

// Runs SQL through isql on a database of the local server (as SYSDBA's stand-in for another
// user of the practice), stopping at the first failing statement, and commits.
QString runIsql(const QString& databasePath, const QString& sql);

// Runs `sql` through runIsql when it goes, however the test ends: the undoing of a change to a
// database that other tests read. A failure to undo fails the current test.
class UndoWithIsql {
public:
    UndoWithIsql(QString databasePath, QString sql) : path_(std::move(databasePath)), sql_(std::move(sql)) {}
    ~UndoWithIsql();
    UndoWithIsql(const UndoWithIsql&) = delete;
    UndoWithIsql& operator=(const UndoWithIsql&) = delete;

private:
    QString path_, sql_;
};

// The text of a PDF as pdftotext reads it, keeping the layout; pages end with a form feed.
// Says "pdftotext failed" when it could not be read.
QString pdfText(const QString& fileName);

// Runs a command-line tool (pdftotext, pdffonts, lpstat...) and returns what it wrote on its
// standard output; empty when it could not start, timed out or failed.
QString toolOutput(const QString& program, const QStringList& arguments);

// The connection string of a database file on the local server.
QString localDatabase(const QString& path);

} // namespace quorvel::test
