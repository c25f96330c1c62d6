/*
 * Turns a failure into words for the user. The three classifiers look for named server codes in a
 * ServerCodes list, and summary tries them in a fixed order (login, lost connection, unopenable
 * database, cancel, then a general sentence), while details returns the server's whole text. A
 * failure with no server codes counts as the program's own, and its message is split into a
 * first-line summary and the remaining lines as details; summary and details both test errorCodes
 * for emptiness, so the two always agree on that split.
 */
#include "platform/app/ErrorWords.h"

#include <initializer_list>

namespace quorvel::errorwords {
namespace {

// The server's error codes (firebird/impl/iberror_c.h), by name.
constexpr qint64 login = 335544472;            // isc_login
constexpr qint64 networkError = 335544721;     // isc_network_error
constexpr qint64 netConnect = 335544722;       // isc_net_connect_err
constexpr qint64 netLookup = 335544704;        // isc_net_lookup_err
constexpr qint64 netRead = 335544726;          // isc_net_read_err
constexpr qint64 netWrite = 335544727;         // isc_net_write_err
constexpr qint64 lostConnection = 335544741;   // isc_lost_db_connection
constexpr qint64 connectionLost = 335544648;   // isc_conn_lost
constexpr qint64 attachmentShutdown = 335544856; // isc_att_shutdown
constexpr qint64 shutdown = 335544528;         // isc_shutdown
constexpr qint64 unavailable = 335544375;      // isc_unavailable
constexpr qint64 ioError = 335544344;          // isc_io_error
constexpr qint64 badFormat = 335544323;        // isc_bad_db_format
constexpr qint64 cancelled = 335544794;        // isc_cancelled

// True at the first wanted code found in the list; an empty wanted list gives false.
bool hasAny(const ServerCodes& codes, std::initializer_list<qint64> wanted)
{
    for (qint64 code : wanted)
        if (codes.has(code))
            return true;
    return false;
}

} // namespace

bool loginRefused(const ServerCodes& codes) { return codes.has(login); }

bool connectionGone(const ServerCodes& codes)
{
    return hasAny(codes, {networkError, netConnect, netLookup, netRead, netWrite, lostConnection, connectionLost,
                          attachmentShutdown, shutdown, unavailable});
}

bool databaseUnavailable(const ServerCodes& codes) { return hasAny(codes, {ioError, badFormat}); }

QString summary(const Error& error)
{
    const ServerCodes& codes = error.server();
    // No server codes means an error of our own: "Cannot save\nDisk full" gives the summary
    // "Cannot save" here and the details "Disk full" below.
    if (codes.errorCodes.isEmpty())
        return error.message().section(QLatin1Char('\n'), 0, 0).trimmed();
    // When the server sends several codes, the first matching test decides, so a list holding both
    // a lost-connection code and an I/O code reads as a lost connection.
    if (loginRefused(codes))
        return QStringLiteral("The user name or password is wrong.");
    if (connectionGone(codes))
        return QStringLiteral("The connection to the database server was lost.");
    if (databaseUnavailable(codes))
        return QStringLiteral("The database server cannot open the database.");
    if (codes.has(cancelled))
        return QStringLiteral("The server stopped the request: it was cancelled.");
    return QStringLiteral("The database server could not carry out the request.");
}

QString details(const Error& error)
{
    // The server's text goes out whole, because the summary used none of it.
    if (!error.server().errorCodes.isEmpty())
        return error.message();
    return error.message().section(QLatin1Char('\n'), 1).trimmed();
}

} // namespace quorvel::errorwords
