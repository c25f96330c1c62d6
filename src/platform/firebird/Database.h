#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvel::fb {

class ExtraAttachments;
class Query;
class Transaction;
struct Client;

// A connection to a practice database. Its name ("server:path") and parameters change only
// while it is closed. Closing runs the disconnect hooks, closes the datasets still open on
// it, commits the transactions still active and detaches.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setDatabaseName(const QString& name);
    QString databaseName() const { return name_; }

    // Parameters as name=value lines. Setting a name replaces its line (names compare
    // without regard to case) or appends one; an empty value removes the line. Besides
    // "user_name" and "password", "connect_timeout" gives the seconds an attach may wait
    // for the server's answer (the client's own default when absent).
    QStringList params() const { return params_; }
    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const;
    // Removes the "password" line, also while connected: only an attach reads it, so an owner
    // that has attached keeps the password nowhere once it is no longer needed.
    void forgetPassword() noexcept;

    bool connected() const;
    void setConnected(bool connected);
    void open() { setConnected(true); }
    void close() { setConnected(false); }

    // Further attachments like this one, for statements at the same time: closed whenever
    // this one closes (or is let go of), destroyed with it.
    ExtraAttachments& extras();

    // A default transaction without a database of its own takes this one.
    void setDefaultTransaction(Transaction* transaction);
    Transaction* defaultTransaction() const { return defaultTransaction_; }

    std::function<void()> afterConnect, beforeDisconnect, afterDisconnect;

    // Text as bytes: statements are sent in the database's own character set (UTF-8 for a
    // UTF8 database, Windows-1252 otherwise), so a value read from it and put back as a
    // literal matches the same rows.
    QByteArray encodeStatement(const QString& text) const;
    static QString decodeText(const QByteArray& bytes, int charset);
    static QByteArray encodeWindows1252(const QString& text);

    // The database's own character set as the server names it ("UTF8", "WIN1252", "NONE");
    // empty while closed.
    QString characterSet() const { return characterSet_; }
    // True when the text can be sent to this database without a character becoming "?".
    bool canHold(const QString& text) const;

    // Asks for the statement running on this connection to stop: it then fails with the
    // server's "operation was cancelled", and every statement started after the request fails
    // the same way without reaching the server, until clearCancel(). The server is sent one
    // request, and only while a statement runs there: a request sent with nothing running
    // could stay pending at the server and stop whatever used the connection next. Asked
    // again while the same statement still runs a second later, the request is sent again
    // (the server drops one that reaches it before the statement's work begins); asked in the
    // first tenth of a second of a statement, the request waits for the caller to ask again
    // (the runner's, the batch's and the timeout's watches ask again and again). Safe from
    // any thread, also while the owning thread is inside a call; false when there is no
    // connection to ask.
    bool cancelOperation();
    // Ends a cancel: statements run again, and a request that reached the server just as its
    // statement ended (one may have, as the two cross) is withdrawn there, so it stops nothing
    // later. From the owning thread, once nothing runs on the connection.
    void clearCancel();
    // True between a cancel request and clearCancel().
    bool cancelRequested() const;
    // True while the server works on the rows of a statement of this connection.
    bool statementRunning() const;
    // How long the statement has been running (prepare and execution), in milliseconds; -1
    // when none.
    qint64 statementRunningFor() const;
    // The last resort for a server that no longer answers, not even a cancel: the client cuts
    // its side of the connection, so the call waiting for the server fails at once. The
    // connection is of no further use. Safe from any thread; false when there is none.
    bool abortConnection();

    // True when the connection is open but the server no longer answers on it (the server
    // was shut down, the attachment was ended by an administrator, the network is gone):
    // the server is asked with a ping.
    bool connectionLost();
    // Lets go of a connection that the server has ended, without asking it anything: the
    // datasets and transactions still open on it are closed quietly, the attachment released,
    // and afterDisconnect runs. Nothing to do while closed.
    void abandon();

    // What an operation that needs the connection says when there is none.
    static QString notOpenMessage();

    // Credentials the server can be sent. A user name longer than 31 bytes in the connection's
    // character set (UTF-8) brings the Firebird 3 server itself down, for every desktop of the
    // practice; the connection's parameter block carries a password of at most 255 bytes; a
    // NUL character would cut either short. The check counts bytes, not characters.
    static constexpr qsizetype longestUserNameBytes = 31;
    static constexpr qsizetype longestPasswordBytes = 255;
    // Why the server must not be sent these credentials, in the user's words; empty when they
    // may be sent. open() refuses with this message before anything reaches the server.
    static QString credentialsProblem(const QString& user, const QString& password);

    // For the layer's own classes.
    struct Attachment;
    Attachment* attachment() const { return attachment_.get(); }
    void attach(Transaction* t);
    void detach(Transaction* t);
    void attach(Query* q);
    void detach(Query* q);
    // Brackets a statement's execution at the server; begin raises "operation was cancelled"
    // while a cancel is requested, and so does statementAtServer(), which marks the moment
    // the server works on the statement's rows (from then on a cancel request is sent).
    void beginStatement();
    void statementAtServer();
    void endStatement();

private:
    void attachDatabase(Attachment& attachment) const;
    void readCharacterSet(const Attachment& attachment); // and keeps it
    void ensureClosed() const;
    void disconnect(bool runHooks, bool serverGone = false);

    QString name_;
    QStringList params_;
    Transaction* defaultTransaction_ = nullptr;
    std::unique_ptr<Attachment> attachment_;
    // Only cancelOperation() reaches attachment_ from another thread; the lock also keeps the
    // statement's start and end in one order with a cancel request.
    mutable std::mutex attachmentLock_;
    bool statementRunning_ = false;
    std::chrono::steady_clock::time_point statementStarted_;
    bool cancelRequested_ = false;
    bool cancelSent_ = false; // since the last clearCancel()
    bool statementAtServer_ = false;
    std::chrono::steady_clock::time_point cancelSentAt_, atServerSince_;
    QString characterSet_;
    bool utf8_ = false;
    std::vector<Transaction*> transactions_;
    std::vector<Query*> queries_;
    std::unique_ptr<ExtraAttachments> extras_;
};

} // namespace quorvel::fb
