// The connection to the practice database and the three lists that hang on it.
#include "main/TfrmMain.h"

#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "platform/app/ErrorHandler.h"
#include "platform/app/ErrorWords.h"
#include "platform/app/Seams.h"
#include "platform/app/TerminationSignals.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TickTools.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/PracticeSchema.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

const QString listStatement = QStringLiteral("select distinct referral from patper order by referral");

// Copies the rows of an open list into its grid, in the order the list delivered them.
void showList(fb::Query& list, TickGrid& grid)
{
    QStringList fieldNames;
    for (int f = 0; f < list.fieldCount(); ++f)
        fieldNames << list.field(f).name();
    QList<QVariantList> records;
    records.reserve(list.recordCount());
    for (int r = 0; r < list.recordCount(); ++r) {
        QVariantList values;
        values.reserve(fieldNames.size());
        for (const QString& name : fieldNames)
            values << list.value(r, name);
        records << std::move(values);
    }
    grid.model()->load(fieldNames, std::move(records));
}

// Each list reads inside a transaction of its own, started when the list opens ...
void startIfIdle(fb::Transaction& transaction)
{
    if (!transaction.inTransaction())
        transaction.startTransaction();
}

// ... and ended, with its grid emptied, when the list closes.
void emptyAndCommit(TickGrid& grid, fb::Transaction& transaction)
{
    grid.model()->clear();
    if (transaction.inTransaction())
        transaction.commit();
}

QWidget* fillPage(QWidget* page, TickGrid* grid)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return page;
}

} // namespace

void TfrmMain::buildGrids()
{
    Ins = new TickGrid({{grid::comnumber, QStringLiteral("Internal #"), grid::field::comnumber, 87},
                        {grid::insName, QStringLiteral("Insurance Company"), grid::field::name, 166},
                        {grid::selected, QStringLiteral("Selected"), QString(), 83}},
                       cxTabSheet1);
    Ins->setObjectName(QStringLiteral("Ins"));
    GPGrid = new TickGrid({{grid::gpReferral, QStringLiteral("Referral"), grid::field::referral, 260},
                           {grid::selectedGP, QString(), QString(), 76}},
                          cxTabSheet2);
    GPGrid->setObjectName(QStringLiteral("GPGrid"));
    ConsGrid = new TickGrid({{grid::consReferral, QStringLiteral("Referral"), grid::field::referral, 263},
                             {grid::selectedCons, QString(), QString(), 73}},
                            cxTabSheet3);
    ConsGrid->setObjectName(QStringLiteral("ConsGrid"));
    fillPage(cxTabSheet1, Ins);
    fillPage(cxTabSheet2, GPGrid);
    fillPage(cxTabSheet3, ConsGrid);
    InsTools = new TickTools(*Ins);
    GPTools = new TickTools(*GPGrid);
    ConsTools = new TickTools(*ConsGrid);
    buildLastSelectionButton();
}

void TfrmMain::buildConnection()
{
    DB = std::make_unique<fb::Database>();
    // Read-only and read-committed: the lists hold nothing back at the server.
    const QStringList listParams{QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                 QStringLiteral("nowait")};
    IBTransaction1 = std::make_unique<fb::Transaction>(DB.get());
    IBTransaction2 = std::make_unique<fb::Transaction>(DB.get());
    IBTransaction3 = std::make_unique<fb::Transaction>(DB.get());
    for (auto* t : {IBTransaction1.get(), IBTransaction2.get(), IBTransaction3.get()})
        t->setParams(listParams);
    DB->setDefaultTransaction(IBTransaction1.get());
    DB->afterConnect = [this] { DBAfterConnect(); };
    DB->beforeDisconnect = [this] { DBBeforeDisconnect(); };
    DB->afterDisconnect = [this] { DBAfterDisconnect(); };

    auto makeList = [this](const QString& sql, fb::Transaction* transaction, std::function<void()> beforeOpen,
                           std::function<void()> afterClose) {
        auto list = std::make_unique<fb::Query>();
        list->setDatabase(DB.get());
        list->setTransaction(transaction);
        list->setSql(sql);
        list->beforeOpen = [beforeOpen](fb::Query&) { beforeOpen(); };
        list->afterClose = [afterClose](fb::Query&) { afterClose(); };
        return list;
    };
    Insurance = makeList(QStringLiteral("select name, comnumber from healthco order by name"), IBTransaction1.get(),
                         [this] { InsuranceBeforeOpen(); }, [this] { InsuranceAfterClose(); });
    GP = makeList(listStatement, IBTransaction2.get(), [this] { GPBeforeOpen(); }, [this] { GPAfterClose(); });
    Cons = makeList(listStatement, IBTransaction3.get(), [this] { ConsBeforeOpen(); }, [this] { ConsAfterClose(); });
}

void TfrmMain::LoginAndConnect()
{
    listProblem_.reset();
    {
        TfrmLogIn chooser; // no owner: freed when this step ends, however it ends
        // The login is tried from the credentials dialog, so that a refusal keeps it open and an
        // unreachable database goes back to the chooser.
        chooser.attempt = [this](const QString& server, const QString& database, const QString& user,
                                 const QString& password) { return attemptLogin(server, database, user, password); };
        chooser.exec();
    }
    showListProblem();
    offerLoginAgain(!DB->connected());
}

LoginOutcome TfrmMain::attemptLogin(const QString& server, const QString& database, const QString& user,
                                    const QString& password)
{
    ConnServer = server;
    ConnDatabase = database;
    ConnUser = user;
    ConnPassword = password;
    listProblem_.reset();
    settlePing();
    if (DB->connected())
        DB->close();
    // Nothing the server cannot take is sent to it: a name over 31 bytes brings it down.
    for (const QString& problem : {credentials::userNameProblem(user), credentials::passwordProblem(password)})
        if (!problem.isEmpty())
            return {LoginOutcome::Refused, problem, {}};
    DB->setParam(QStringLiteral("user_name"), ConnUser);
    DB->setParam(QStringLiteral("password"), ConnPassword);
    DB->setDatabaseName(ConnServer + QLatin1Char(':') + ConnDatabase);
    try {
        DB->open();
    } catch (const Error& e) {
        if (DB->connected()) {
            // Logged in, but a list cannot be read: said once the dialogs have closed.
            listProblem_ = e;
            return {LoginOutcome::Connected, {}, {}};
        }
        return outcomeOf(e);
    }
    // A database whose columns differ from what the report reads (a treatment date kept as text,
    // a company name as a BLOB) would give a report of zeros: it is refused before any report.
    try {
        checkPracticeSchema(*DB);
    } catch (const Error& e) {
        DB->close();
        return {LoginOutcome::Unreachable,
                e.message() + QLatin1Char('.'), ConnServer + QLatin1Char(':') + ConnDatabase};
    }
    return {LoginOutcome::Connected, {}, {}};
}

// A failed attach in the user's words: which server, which database and why; the server's own
// text goes to the details.
LoginOutcome TfrmMain::outcomeOf(const Error& e) const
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

void TfrmMain::showListProblem()
{
    if (!listProblem_)
        return;
    const Error problem = *listProblem_;
    listProblem_.reset();
    seams().messages->information(
        this, QStringLiteral("Connected, but the lists of companies and referral values cannot be read from this database."),
        problem.message());
}

void TfrmMain::LoginAgainClick()
{
    settlePing();
    if (DB->connected() && DB->connectionLost())
        DB->abandon();
    LoginAndConnect();
}

void TfrmMain::offerLoginAgain(bool offer)
{
    if (!sbLogin) {
        sbLogin = new QToolButton(sb);
        sbLogin->setObjectName(QStringLiteral("sbLogin"));
        sbLogin->setText(QStringLiteral("Log in..."));
        sbLogin->setToolTip(QStringLiteral("Choose the database and log in again"));
        sbLogin->setAutoRaise(true);
        sbLogin->setFocusPolicy(Qt::StrongFocus);
        sb->addPermanentWidget(sbLogin);
        connect(sbLogin, &QToolButton::clicked, this, [this] { guarded([this] { LoginAgainClick(); }); });
    }
    sbLogin->setVisible(offer);
}

void TfrmMain::Connect(const QString& server, const QString& database, const QString& user, const QString& password)
{
    const LoginOutcome outcome = attemptLogin(server, database, user, password);
    if (outcome.kind != LoginOutcome::Connected)
        seams().messages->information(this, outcome.summary, outcome.details);
    showListProblem();
    offerLoginAgain(!DB->connected());
}

void TfrmMain::DBAfterConnect()
{
    // The server's client library may have put its own handlers on SIGTERM and SIGINT, which
    // drop the connection and leave the window open: ours go back on.
    Signals->install();
    ++connectionSerial_;
    setStatusText(QStringLiteral("Connected to ") + ConnServer + QLatin1Char(':') + ConnDatabase);
    offerLoginAgain(false);
    // Each list's transaction ends once its rows are in the grid: none stays open for the day
    // the wizard may stay open.
    GP->open();
    showList(*GP, *GPGrid);
    IBTransaction2->commitKeepingDatasets();
    Cons->open();
    showList(*Cons, *ConsGrid);
    IBTransaction3->commitKeepingDatasets();
    Insurance->open();
    showList(*Insurance, *Ins);
    IBTransaction1->commitKeepingDatasets();
    updateLastSelectionButton();
}

void TfrmMain::DBBeforeDisconnect()
{
    GP->close();
    Insurance->close();
    Cons->close();
}

void TfrmMain::DBAfterDisconnect() { setStatusText(QStringLiteral("Not Connected")); }

void TfrmMain::InsuranceBeforeOpen() { startIfIdle(*IBTransaction1); }
void TfrmMain::InsuranceAfterClose() { emptyAndCommit(*Ins, *IBTransaction1); }
void TfrmMain::GPBeforeOpen() { startIfIdle(*IBTransaction2); }
void TfrmMain::GPAfterClose() { emptyAndCommit(*GPGrid, *IBTransaction2); }
void TfrmMain::ConsBeforeOpen() { startIfIdle(*IBTransaction3); }
void TfrmMain::ConsAfterClose() { emptyAndCommit(*ConsGrid, *IBTransaction3); }

} // namespace quorvel
