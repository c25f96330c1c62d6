#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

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

// Runs SQL through isql-fb on a database of the local server (as SYSDBA's stand-in for
// another user of the practice). Throws Error with isql's output when it fails.
QString runIsql(const QString& databasePath, const QString& sql);

// Runs a command-line tool (pdftotext, pdffonts, lpstat...) and returns what it wrote on its
// standard output; empty when it could not start, timed out or failed.
QString toolOutput(const QString& program, const QStringList& arguments);

// The connection string of a database file on the local server.
QString localDatabase(const QString& path);

} // namespace quorvel::test
