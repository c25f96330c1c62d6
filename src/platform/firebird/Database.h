#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvel::fb {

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

    bool connected() const;
    void setConnected(bool connected);
    void open() { setConnected(true); }
    void close() { setConnected(false); }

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

    // Asks the server to stop the statement running on this connection, which then fails
    // with the server's "operation was cancelled". Safe from any thread, also while the
    // owning thread is inside a call; false when there is no connection to ask.
    bool cancelOperation();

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

    // For the layer's own classes.
    struct Attachment;
    Attachment* attachment() const { return attachment_.get(); }
    void attach(Transaction* t);
    void detach(Transaction* t);
    void attach(Query* q);
    void detach(Query* q);

private:
    void attachDatabase(Attachment& attachment) const;
    void readCharacterSet(const Attachment& attachment); // and keeps it
    void ensureClosed() const;
    void disconnect(bool runHooks, bool serverGone = false);

    QString name_;
    QStringList params_;
    Transaction* defaultTransaction_ = nullptr;
    std::unique_ptr<Attachment> attachment_;
    std::mutex attachmentLock_; // only cancelOperation() reaches attachment_ from another thread
    QString characterSet_;
    bool utf8_ = false;
    std::vector<Transaction*> transactions_;
    std::vector<Query*> queries_;
};

} // namespace quorvel::fb
