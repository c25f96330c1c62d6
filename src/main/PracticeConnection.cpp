#include "main/PracticeConnection.h"

#include "main/LastSelection.h"
#include "platform/app/ErrorHandler.h"
#include "platform/app/ErrorWords.h"
#include "platform/firebird/ExtraAttachments.h"
#include "report/PracticeSchema.h"
#include "report/StatementRunner.h"

#include <QScopeGuard>

namespace quorvel {
namespace {

const QString listStatement = QStringLiteral("select distinct referral from patper order by referral");

QStringList fieldNamesOf(fb::Query& list)
{
    QStringList names;
    for (int f = 0; f < list.fieldCount(); ++f)
        names << list.field(f).name();
    return names;
}

QList<QVariantList> recordsOf(const fb::Query& list, const QStringList& fieldNames)
{
    QList<QVariantList> records;
    records.reserve(list.recordCount());
    for (int r = 0; r < list.recordCount(); ++r) {
        QVariantList values;
        values.reserve(fieldNames.size());
        for (const QString& name : fieldNames)
            values << list.value(r, name);
        records << std::move(values);
    }
    return records;
}

} // namespace

PracticeConnection::PracticeConnection()
    : IBTransaction1(&DB), IBTransaction2(&DB), IBTransaction3(&DB)
{
    // Read-only and read-committed: the lists hold nothing back at the server.
    const QStringList listParams{QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                 QStringLiteral("nowait")};
    for (fb::Transaction* t : {&IBTransaction1, &IBTransaction2, &IBTransaction3})
        t->setParams(listParams);
    DB.setDefaultTransaction(&IBTransaction1);
    DB.afterConnect = [this] { DBAfterConnect(); };
    DB.beforeDisconnect = [this] { DBBeforeDisconnect(); };
    DB.afterDisconnect = [this] { DBAfterDisconnect(); };

    for (List which : {List::Insurance, List::GP, List::Cons}) {
        fb::Query& list = query(which);
        list.setDatabase(&DB);
        list.setTransaction(&transactionOf(which));
        list.setSql(which == List::Insurance ? QStringLiteral("select name, comnumber from healthco order by name")
                                             : listStatement);
        // Each list reads inside a transaction of its own, started when the list opens ...
        list.beforeOpen = [this, which](fb::Query&) {
            if (!transactionOf(which).inTransaction())
                transactionOf(which).startTransaction();
        };
        list.afterClose = [this, which](fb::Query&) { listAfterClose(which); };
    }
}

PracticeConnection::~PracticeConnection()
{
    settle(); // its thread uses the connection
}

fb::Query& PracticeConnection::query(List which)
{
    switch (which) {
    case List::Insurance: return Insurance;
    case List::GP: return GP;
    case List::Cons: break;
    }
    return Cons;
}

const fb::Query& PracticeConnection::list(List which) const
{
    switch (which) {
    case List::Insurance: return Insurance;
    case List::GP: return GP;
    case List::Cons: break;
    }
    return Cons;
}

fb::Transaction& PracticeConnection::transactionOf(List which)
{
    switch (which) {
    case List::Insurance: return IBTransaction1;
    case List::GP: return IBTransaction2;
    case List::Cons: break;
    }
    return IBTransaction3;
}

// ... and ended, with its rows gone from the window, when the list closes.
void PracticeConnection::listAfterClose(List which)
{
    emit listClosed(which);
    if (transactionOf(which).inTransaction())
        transactionOf(which).commit();
}

LoginOutcome PracticeConnection::connect(const QString& server, const QString& database, const QString& user,
                                         const QString& password)
{
    ConnServer = server;
    ConnDatabase = database;
    listProblem_.reset();
    settle();
    if (DB.connected())
        DB.close();
    // Nothing the server cannot take is sent to it: a name over 31 bytes brings it down.
    for (const QString& problem : {credentials::userNameProblem(user), credentials::passwordProblem(password)})
        if (!problem.isEmpty())
            return {LoginOutcome::Refused, problem, {}};
    DB.setParam(QStringLiteral("user_name"), user);
    DB.setParam(QStringLiteral("password"), password);
    // The password is needed for the attach only: it is not kept once the attach has run,
    // however it ended.
    const auto forget = qScopeGuard([this] {
        DB.forgetPassword();
        if (!DB.connected())
            DB.extras().forgetPassword();
    });
    // ... except by the report's extra attachments to the same database (statements at once),
    // which keep it while the connection is open, unless the user's settings turn them off.
    fb::ExtraAttachments& extras = DB.extras();
    extras.setLimit(SelectionMemory(SelectionMemory::defaultFileName()).oneAttachment() ? 0 : 3);
    if (extras.limit() > 0)
        extras.keepPassword(password);
    else
        extras.forgetPassword();
    DB.setDatabaseName(ConnServer + QLatin1Char(':') + ConnDatabase);
    try {
        DB.open();
    } catch (const Error& e) {
        if (DB.connected()) {
            // Logged in, but a list cannot be read: said once the dialogs have closed.
            listProblem_ = e;
            return {LoginOutcome::Connected, {}, {}};
        }
        return outcomeOf(e);
    }
    // A database whose columns differ from what the report reads (a treatment date kept as text,
    // a company name as a BLOB) would give a report of zeros: it is refused before any report.
    try {
        checkPracticeSchema(DB);
    } catch (const Error& e) {
        DB.close();
        return {LoginOutcome::Unreachable, e.message() + QLatin1Char('.'), ConnServer + QLatin1Char(':') + ConnDatabase};
    }
    return {LoginOutcome::Connected, {}, {}};
}

std::optional<Error> PracticeConnection::takeListProblem()
{
    std::optional<Error> problem;
    problem.swap(listProblem_);
    return problem;
}

// A failed attach in the user's words: which server, which database and why; the server's own
// text goes to the details.
LoginOutcome PracticeConnection::outcomeOf(const Error& e) const
{
    const ServerCodes& codes = e.server();
    const QString server = ConnServer.isEmpty() ? QStringLiteral("(no server)") : ConnServer;
    if (errorwords::loginRefused(codes))
        return {LoginOutcome::Refused, QStringLiteral("The user name or password is wrong."), e.message()};
    if (errorwords::connectionGone(codes))
        return {LoginOutcome::Unreachable,
                QStringLiteral("Cannot reach the database server %1: it does not answer or refuses the connection.")
                    .arg(server),
                e.message()};
    if (errorwords::databaseUnavailable(codes))
        return {LoginOutcome::Unreachable,
                QStringLiteral("The database server %1 cannot open %2: there is no such database there, or it "
                               "is not a database.")
                    .arg(server, ConnDatabase),
                e.message()};
    return {LoginOutcome::Unreachable,
            QStringLiteral("Cannot log in to %1 on the database server %2.").arg(ConnDatabase, server), e.message()};
}

void PracticeConnection::close()
{
    letGoIfEnded(); // the user is leaving: nothing to say about it
    if (IBTransaction1.inTransaction())
        IBTransaction1.commit();
    DB.close();
}

void PracticeConnection::DBAfterConnect()
{
    ++serial_;
    emit stateChanged(State::Connected);
    // Each list's transaction ends once its rows are in the window: none stays open for the
    // day the wizard may stay open.
    for (List which : {List::GP, List::Cons, List::Insurance}) {
        fb::Query& list = query(which);
        list.open();
        const QStringList fieldNames = fieldNamesOf(list);
        emit listOpened(which, fieldNames, recordsOf(list, fieldNames));
        transactionOf(which).commitKeepingDatasets();
    }
    emit listsRead();
}

void PracticeConnection::DBBeforeDisconnect()
{
    GP.close();
    Insurance.close();
    Cons.close();
}

void PracticeConnection::DBAfterDisconnect() { emit stateChanged(State::NotConnected); }

void PracticeConnection::check()
{
    // A running report's statements own the connection; one check at a time.
    if (!DB.connected() || StatementRunner::busy() || ping_.joinable())
        return;
    const int serial = serial_;
    ping_ = std::thread([this, serial] {
        const bool lost = DB.connectionLost();
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, lost, serial] { guarded([&] { checkAnswered(lost, serial); }); }, Qt::QueuedConnection);
    });
}

void PracticeConnection::settle()
{
    if (ping_.joinable())
        ping_.join();
}

void PracticeConnection::checkAnswered(bool lost, int serial)
{
    settle();
    // Statements started meanwhile (a print from the preview) own the connection: the next
    // check asks again. An answer about an attachment since replaced (a second login) says
    // nothing of this one.
    if (StatementRunner::busy())
        return;
    if (lost && serial == serial_ && DB.connected())
        letGo();
}

bool PracticeConnection::endedByServer()
{
    settle();
    if (!DB.connected() || !DB.connectionLost())
        return false;
    letGo();
    return true;
}

void PracticeConnection::letGoIfEnded()
{
    settle();
    if (DB.connected() && DB.connectionLost())
        DB.abandon();
}

void PracticeConnection::letGo()
{
    settle();
    if (DB.connected())
        DB.abandon(); // nothing is asked of a server that has gone
    emit stateChanged(State::Lost);
}

} // namespace quorvel
