#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <vector>

namespace quorvel::fb {

class Database;

// Further attachments to the database of one connection, with the same name, user and
// parameters, so that statements can run at the same time (the server runs the statements of
// different attachments on different cores). The connection owns them: they are opened on
// first use, kept while it stays open and closed with it.
//
// An attach needs the password, which the connection drops once it has attached: the owner of
// the connection hands it over here, and this is the only place it is kept, for as long as an
// extra attachment may still be opened.
class ExtraAttachments {
public:
    explicit ExtraAttachments(Database& main);
    ~ExtraAttachments();
    ExtraAttachments(const ExtraAttachments&) = delete;
    ExtraAttachments& operator=(const ExtraAttachments&) = delete;

    // The most attachments there may be besides the main one; 0 turns them off (the
    // connection's owner honours a practice that wants one attachment per desktop).
    void setLimit(int extras);
    int limit() const;
    void keepPassword(const QString& password);
    void forgetPassword();

    // Opens extra attachments until `wanted` are open (at most the limit), or until the server
    // refuses one: the ones open so far stay, and the refusal's text is kept for refusal().
    // Never throws. Returns how many are open. From the thread that runs the connection's
    // statements, while none runs on the extras.
    int open(int wanted);
    // How many are open now.
    int count() const;
    // The i-th open one. The objects live as long as the main connection, so a dataset bound
    // to one stays valid after a close.
    Database& at(int i) const;
    // Why the last open() could not open all it was asked for; empty when it could.
    QString refusal() const;

    // Closes every extra attachment (their datasets and transactions first, as a close does)
    // and forgets the password.
    // quietly: the server has gone, it is asked nothing.
    void close(bool quietly = false);

    // Lets go of the extra attachments the server has ended (an administrator, a restart),
    // asking it nothing; the others stay. Returns how many are still open.
    int dropLost();

    // A cancel request for each extra attachment, and its end; as Database's own.
    void cancelOperation();
    void clearCancel();
    void abortConnections();
    // True while one of them runs a statement; the longest such statement's time so far
    // (-1 when none).
    bool statementRunning() const;
    qint64 statementRunningFor() const;

private:
    Database& main_;
    mutable std::mutex lock_; // the list is read by cancelOperation() from any thread
    std::vector<std::unique_ptr<Database>> databases_;
    int open_ = 0;
    int limit_ = 3;
    QString password_;
    QString refusal_;
};

} // namespace quorvel::fb
