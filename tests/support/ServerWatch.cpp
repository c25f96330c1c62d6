/*
 * Watches a Firebird server from outside the program under test. The counts of attachments,
 * transactions and running statements come from the server's monitoring tables, each through a
 * fresh isql run, so each shows the server at that moment. The server's process is found through
 * /proc. SilentServer is a loopback listener that takes connection attempts without answering
 * them.
 */
#include "ServerWatch.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test {

namespace {

// One count read through isql: `sql` names its column `name` (in upper case in isql's list
// output). -1 when isql printed no such line.
int countThroughIsql(const QString& databasePath, const QString& name, const QString& sql)
{
    const QString database = databasePath.contains(QLatin1Char(':')) ? databasePath : localDatabase(databasePath);
    const QString out = QString::fromLatin1(
        isql({QStringLiteral("-bail"), database}, (QStringLiteral("set list on;\n") + sql + QStringLiteral(";\n")).toLatin1()));
    // With list output isql prints each column as its upper-cased name followed by its value, so
    // "OTHERS 2" yields 2; only the first match is read.
    const QRegularExpressionMatch m = QRegularExpression(name.toUpper() + QStringLiteral("\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

int attachmentCount(const QString& databasePath)
{
    // current_connection is isql's own attachment, so the count leaves out the watcher itself.
    return countThroughIsql(databasePath, QStringLiteral("others"),
                            QStringLiteral("select count(*) as others from mon$attachments "
                                           "where mon$attachment_id <> current_connection"));
}

int attachmentCount(const QString& databasePath, qint64 pid)
{
    return countThroughIsql(databasePath, QStringLiteral("attached"),
                            QStringLiteral("select count(*) as attached from mon$attachments where mon$remote_pid = %1")
                                .arg(pid));
}

int transactionCount(const QString& databasePath, qint64 pid)
{
    return countThroughIsql(databasePath, QStringLiteral("open_transactions"),
                            QStringLiteral("select count(*) as open_transactions from mon$transactions t "
                                           "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                                           "where a.mon$remote_pid = %1")
                                .arg(pid));
}

int runningStatementCount(const QString& databasePath, qint64 pid)
{
    // Only statements whose mon$state is 1 count, so prepared statements that are not executing
    // are left out.
    return countThroughIsql(databasePath, QStringLiteral("running_statements"),
                            QStringLiteral("select count(*) as running_statements from mon$statements s "
                                           "join mon$attachments a on a.mon$attachment_id = s.mon$attachment_id "
                                           "where s.mon$state = 1 and a.mon$remote_pid = %1")
                                .arg(pid));
}

qint64 firebirdServerPid()
{
    // Only numeric entries are processes; the first whose comm is exactly "firebird" wins, and 0
    // means none was found.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "firebird")
            return pid;
    }
    return 0;
}

// Signal 0 only probes whether the process exists. Without the pid > 0 guard, kill(0) would probe
// the caller's process group and kill(-1) every process.
bool processRunning(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

SilentServer::SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // A zeroed sin_port asks the kernel for a free port, which getsockname then reads back. port_
    // is set only when bind, listen and getsockname all succeed.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 8) == 0
        && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { ::close(fd_); }

QString SilentServer::database() const
{
    return port_ ? QStringLiteral("127.0.0.1/%1:/x.fdb").arg(port_) : QString();
}

bool SilentServer::connectionAttempted() const
{
    // A zero timeout makes poll return at once. A listening socket turns readable when a
    // connection waits in its backlog, and no shown method accepts it.
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

} // namespace quorvel::test
