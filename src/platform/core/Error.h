#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>

namespace quorvel {

// What a database server says about a failure besides its text, so that code and tests tell
// failures apart by code rather than by words. Empty for a failure of our own.
struct ServerCodes {
    QList<qint64> errorCodes; // the server's error codes in its order, the most general first
    int sqlCode = 0;          // SQLCODE: -104 a statement the server cannot parse, -204 an unknown name
    QString sqlState;         // SQLSTATE: "42000" a syntax error, "42S02" an unknown table

    bool has(qint64 errorCode) const { return errorCodes.contains(errorCode); }
};

// The one error type of the program: it carries the text the user is shown.
// Errors of the server, of the data-access layer and of the windows all travel as this.
class Error : public std::exception {
public:
    explicit Error(QString message, ServerCodes codes = {})
        : message_(std::move(message)), utf8_(message_.toUtf8()), codes_(std::move(codes))
    {
    }

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    const ServerCodes& server() const noexcept { return codes_; }

private:
    QString message_;
    QByteArray utf8_;
    ServerCodes codes_;
};

} // namespace quorvel
