#pragma once

#include "details/Credentials.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QString>

#include <optional>
#include <thread>

namespace quorvel {

// The connection to the practice database and the three lists read on it, each list inside a
// transaction of its own: the one owner of all of them. The window learns what happens through
// the signals (the state, each list's rows as they arrive and when they go) and never holds a
// transaction or a query. The password reaches the server in the attach and is kept nowhere.
class PracticeConnection final : public QObject {
    Q_OBJECT
public:
    enum class State {
        NotConnected, // also after an orderly close
        Connected,    // attached; the lists follow
        Lost,         // the server ended the connection, which has been let go of
    };
    enum class List { Insurance, GP, Cons };

    PracticeConnection();
    ~PracticeConnection() override;
    PracticeConnection(const PracticeConnection&) = delete;
    PracticeConnection& operator=(const PracticeConnection&) = delete;

    // Closes what is open, then attaches to DATABASE on SERVER and reads the three lists. A
    // user name or password the server cannot take is refused before anything is sent; a
    // database whose columns differ from what the report reads is refused after the attach.
    // Logged in with a list that cannot be read is Connected: the problem is kept for
    // takeListProblem().
    LoginOutcome connect(const QString& server, const QString& database, const QString& user,
                         const QString& password);
    // Why a list could not be read at the last login, once; empty when they all could.
    std::optional<Error> takeListProblem();
    // Ends the lists' transactions and detaches; a connection the server has ended is let go
    // of without asking it anything.
    void close();

    bool connected() const { return DB.connected(); }
    // The server and database of the last login attempt: what the status bar and the
    // remembered selection name.
    QString server() const { return ConnServer; }
    QString databasePath() const { return ConnDatabase; }
    // The connection the report's statements run on.
    fb::Database& database() { return DB; }
    // A list's rows, in the order the server delivered them (empty while it is closed).
    const fb::Query& list(List which) const;

    // The lost-connection notice. check() asks the server on a thread of its own, so that a
    // server gone silent cannot freeze an idle window; its answer comes back through the
    // event loop and, when the server has ended the connection, the connection is let go of
    // and the state becomes Lost. Nothing is asked while a report's statements run.
    void check();
    // Asks now, waiting for the answer: true (and Lost) when the server has ended the connection.
    bool endedByServer();
    // Lets go, without a word, of a connection the server has ended.
    void letGoIfEnded();
    // Waits for a check in flight: before anything closes the connection or sends statements.
    void settle();

signals:
    void stateChanged(quorvel::PracticeConnection::State state);
    // A list's rows have been read, in the order the server delivered them: the names of its
    // fields and the values of each record. Its transaction ends right after.
    void listOpened(quorvel::PracticeConnection::List which, const QStringList& fieldNames,
                    const QList<QVariantList>& records);
    void listClosed(quorvel::PracticeConnection::List which);
    // All three lists have been read after a login.
    void listsRead();

private:
    void DBAfterConnect();
    void DBBeforeDisconnect();
    void DBAfterDisconnect();
    void openList(List which);
    void listAfterClose(List which);
    fb::Query& query(List which);
    fb::Transaction& transactionOf(List which);
    LoginOutcome outcomeOf(const Error& e) const;
    void checkAnswered(bool lost, int serial);
    void letGo();

    // Declared before what hangs on it, so it goes last.
    fb::Database DB;
    fb::Transaction IBTransaction1, IBTransaction2, IBTransaction3;
    fb::Query Insurance, GP, Cons;
    QString ConnServer, ConnDatabase;
    std::optional<Error> listProblem_;
    std::thread ping_;
    int serial_ = 0; // which attachment a check's answer is about
};

} // namespace quorvel
