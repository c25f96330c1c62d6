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

int attachmentCount(const QString& databasePath)
{
    const QString database = databasePath.contains(QLatin1Char(':')) ? databasePath : localDatabase(databasePath);
    const QString out = QString::fromLatin1(isql({QStringLiteral("-bail"), database},
                                                 "set list on;\nselect count(*) as others from mon$attachments "
                                                 "where mon$attachment_id <> current_connection;\n"));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("OTHERS\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int transactionCount(const QString& databasePath, qint64 pid)
{
    const QString database = databasePath.contains(QLatin1Char(':')) ? databasePath : localDatabase(databasePath);
    const QString out = QString::fromLatin1(
        isql({QStringLiteral("-bail"), database},
             QStringLiteral("set list on;\nselect count(*) as open_transactions from mon$transactions t "
                            "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                            "where a.mon$remote_pid = %1;\n")
                 .arg(pid)
                 .toLatin1()));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("OPEN_TRANSACTIONS\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int runningStatementCount(const QString& databasePath, qint64 pid)
{
    const QString database = databasePath.contains(QLatin1Char(':')) ? databasePath : localDatabase(databasePath);
    const QString out = QString::fromLatin1(
        isql({QStringLiteral("-bail"), database},
             QStringLiteral("set list on;\nselect count(*) as running_statements from mon$statements s "
                            "join mon$attachments a on a.mon$attachment_id = s.mon$attachment_id "
                            "where s.mon$state = 1 and a.mon$remote_pid = %1;\n")
                 .arg(pid)
                 .toLatin1()));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("RUNNING_STATEMENTS\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

qint64 firebirdServerPid()
{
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

bool processRunning(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

SilentServer::SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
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
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

} // namespace quorvel::test
