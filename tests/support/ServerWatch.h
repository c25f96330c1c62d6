#pragma once

// Watching the shared Firebird server from outside the program under test: whether a path of
// ours tried to reach it, and whether it is still there afterwards.

#include <QString>

namespace quorvel::test {

// The attachments to a database of the local server (a path, or a connection string), other than the counting one, read
// through isql: a connection apart from the program under test. Throws Error when isql fails.
int attachmentCount(const QString& databasePath);
// The attachments of the process `pid` to a database of the local server, read as above.
int attachmentCount(const QString& databasePath, qint64 pid);

// The transactions open on a database of the local server in the attachments of the process
// `pid`, read through isql as above.
int transactionCount(const QString& databasePath, qint64 pid);

// The statements running (MON$STATEMENTS, state active) on a database of the local server in the
// attachments of the process `pid`, read through isql as above.
int runningStatementCount(const QString& databasePath, qint64 pid);

// The process id of the local Firebird server; 0 when none runs.
qint64 firebirdServerPid();
// True while the process runs.
bool processRunning(qint64 pid);

// A server that takes connections into its backlog and never answers them. It tells whether
// anyone tried to connect, so a test can first show that a path sends nothing to a server
// before it lets that path near the real one.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    // The connection string of a database on it; empty when it could not listen.
    QString database() const;
    // True when a connection waits in the backlog.
    bool connectionAttempted() const;

private:
    int fd_;
    int port_ = 0;
};

} // namespace quorvel::test
