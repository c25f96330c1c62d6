// The connection to the practice database and the three lists that hang on it.
#include "main/TfrmMain.h"

#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "main/LastSelection.h"
#include "platform/app/ErrorHandler.h"
#include "platform/app/Seams.h"
#include "platform/app/TerminationSignals.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TickTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// The heading of every list's tick column.
const QString tickHeading = QStringLiteral("Selected");

} // namespace

QLabel* stepTitle(QWidget* page, int step, const QString& what)
{
    auto* title = new QLabel(QStringLiteral("Step %1 of 4: %2").arg(step).arg(what), page);
    title->setObjectName(QStringLiteral("stepTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(4, 4, 4, 0);
    return title;
}

namespace {

// Where the user's settings keep the database of the last successful login.
const QString lastLoginServer = QStringLiteral("Login/server");
const QString lastLoginDatabase = QStringLiteral("Login/database");

// A step's page: its title ("Step 2 of 4: GP referral values") above its list.
QWidget* fillPage(QWidget* page, TickGrid* grid, int step, const QString& what)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stepTitle(page, step, what));
    layout->addWidget(grid, 1);
    // The list and its filter box say what they hold to a screen reader.
    grid->view()->setAccessibleName(what);
    grid->view()->setAccessibleDescription(
        QStringLiteral("Arrow keys move, Space ticks or unticks the row; the report counts the ticked rows"));
    grid->filterBox()->setAccessibleName(QStringLiteral("Filter ") + what.toLower());
    grid->filterBox()->setAccessibleDescription(QStringLiteral("Shows only the rows that contain the typed text"));
    return page;
}

} // namespace

void TfrmMain::buildGrids()
{
    Ins = new TickGrid({{grid::comnumber, QStringLiteral("Internal #"), grid::field::comnumber, 87},
                        {grid::insName, QStringLiteral("Insurance Company"), grid::field::name, 166},
                        {grid::selected, tickHeading, QString(), 83}},
                       cxTabSheet1);
    Ins->setObjectName(QStringLiteral("Ins"));
    GPGrid = new TickGrid({{grid::gpReferral, QStringLiteral("Referral"), grid::field::referral, 260},
                           {grid::selectedGP, tickHeading, QString(), 76}},
                          cxTabSheet2);
    GPGrid->setObjectName(QStringLiteral("GPGrid"));
    ConsGrid = new TickGrid({{grid::consReferral, QStringLiteral("Referral"), grid::field::referral, 263},
                             {grid::selectedCons, tickHeading, QString(), 73}},
                            cxTabSheet3);
    ConsGrid->setObjectName(QStringLiteral("ConsGrid"));
    fillPage(cxTabSheet1, Ins, 1, QStringLiteral("Insurance companies"));
    fillPage(cxTabSheet2, GPGrid, 2, QStringLiteral("GP referral values"));
    fillPage(cxTabSheet3, ConsGrid, 3, QStringLiteral("Consultant referral values"));
    InsTools = new TickTools(*Ins);
    GPTools = new TickTools(*GPGrid);
    ConsTools = new TickTools(*ConsGrid);
    buildLastSelectionButton();
}

void TfrmMain::buildConnection()
{
    using Connection = PracticeConnection;
    connect(&connection_, &Connection::stateChanged, this, &TfrmMain::connectionStateChanged);
    connect(&connection_, &Connection::listOpened, this, &TfrmMain::listOpened);
    connect(&connection_, &Connection::listClosed, this, &TfrmMain::listClosed);
    connect(&connection_, &Connection::listsRead, this, &TfrmMain::updateLastSelectionButton);
}

void TfrmMain::LoginAndConnect()
{
    connection_.takeListProblem(); // an earlier login's problem is not said again
    {
        TfrmLogIn chooser; // no owner: freed when this step ends, however it ends
        // The login is tried from the credentials dialog, so that a refusal keeps it open and an
        // unreachable database goes back to the chooser.
        chooser.attempt = [this](const QString& server, const QString& database, const QString& user,
                                 const QString& password) { return attemptLogin(server, database, user, password); };
        // The database of the last successful login is selected, else the practice's current one.
        SelectionMemory memory;
        const QString lastServer = memory.value(lastLoginServer).toString();
        const QString lastDatabase = memory.value(lastLoginDatabase).toString();
        if (lastDatabase.isEmpty() || !chooser.preselect(lastServer, lastDatabase))
            chooser.preselect(QStringLiteral("LOCALHOST"), chooser.CurrentDatabase);
        chooser.exec();
    }
    showListProblem();
    offerLoginAgain(!connection_.connected());
    if (connection_.connected())
        focusPage(); // the list of the step shown, ready for the arrow keys and Space
}

LoginOutcome TfrmMain::attemptLogin(const QString& server, const QString& database, const QString& user,
                                    const QString& password)
{
    const LoginOutcome outcome = connection_.connect(server, database, user, password);
    if (outcome.kind == LoginOutcome::Connected) {
        SelectionMemory memory; // a file that cannot be written costs only the preselection
        if (memory.saveValue(lastLoginServer, server))
            memory.saveValue(lastLoginDatabase, database);
    }
    return outcome;
}

void TfrmMain::showListProblem()
{
    const std::optional<Error> problem = connection_.takeListProblem();
    if (!problem)
        return;
    seams().messages->information(
        this, QStringLiteral("Connected, but the lists of companies and referral values cannot be read from this database."),
        problem->message());
}

void TfrmMain::LoginAgainClick()
{
    connection_.letGoIfEnded();
    LoginAndConnect();
}

void TfrmMain::offerLoginAgain(bool offer)
{
    if (!sbLogin) {
        sbLogin = new QToolButton(sb);
        sbLogin->setObjectName(QStringLiteral("sbLogin"));
        sbLogin->setText(QStringLiteral("Log &in..."));
        sbLogin->setAccessibleDescription(QStringLiteral("Choose the database and log in again"));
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
    offerLoginAgain(!connection_.connected());
}

void TfrmMain::connectionStateChanged(PracticeConnection::State state)
{
    switch (state) {
    case PracticeConnection::State::Connected:
        // The server's client library may have put its own handlers on SIGTERM and SIGINT,
        // which drop the connection and leave the window open: ours go back on.
        Signals->install();
        setStatusText(QStringLiteral("Connected to ") + connection_.server() + QLatin1Char(':')
                      + connection_.databasePath());
        offerLoginAgain(false);
        break;
    case PracticeConnection::State::NotConnected: setStatusText(QStringLiteral("Not Connected")); break;
    case PracticeConnection::State::Lost:
        setStatusText(QStringLiteral("Not connected: the server closed the connection"));
        offerLoginAgain(true);
        break;
    }
}

TickGrid* TfrmMain::gridOf(PracticeConnection::List which) const
{
    switch (which) {
    case PracticeConnection::List::Insurance: return Ins;
    case PracticeConnection::List::GP: return GPGrid;
    case PracticeConnection::List::Cons: break;
    }
    return ConsGrid;
}

// The grid shows the list's rows in the order the list delivered them.
void TfrmMain::listOpened(PracticeConnection::List which, const QStringList& fieldNames,
                          const QList<QVariantList>& records)
{
    gridOf(which)->model()->load(fieldNames, records);
}

void TfrmMain::listClosed(PracticeConnection::List which) { gridOf(which)->model()->clear(); }

} // namespace quorvel
