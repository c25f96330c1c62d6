#pragma once

#include "details/Credentials.h"
#include "platform/core/Error.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStatusBar;
class QTimer;
class QWidget;

namespace quorvel {

class DatePicker;
class PageControl;
class PeriodPresetBox;
class TickGrid;
class TickTools;
class TfrmReport;
class TerminationSignals;
namespace fb {
class Database;
class Query;
class Transaction;
} // namespace fb

// The wizard window: heading strip, four pages with Next and Back, the guidance memo on
// the right and the status bar. Components are public, as on a form, so that the steps
// and the tests reach them by name.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Components
    QWidget* Panel1 = nullptr;
    QLabel* Panel1Caption = nullptr;
    QWidget* Panel2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    PageControl* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* cxTabSheet3 = nullptr;
    QWidget* cxTabSheet4 = nullptr;
    QLabel* Label1 = nullptr;
    DatePicker* StartDate = nullptr;
    QLabel* Label2 = nullptr;
    DatePicker* Enddate = nullptr;
    QComboBox* PeriodPreset = nullptr; // "Last 365 days", "This month", ... "Custom"
    PeriodPresetBox* Presets = nullptr;
    QPushButton* LastSelectionButton = nullptr; // page 1: re-ticks the last report's selection
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cxButton1 = nullptr;
    QStatusBar* sb = nullptr;
    QLabel* sbPanel0 = nullptr;     // the connection's state
    QLabel* sbMessage = nullptr;    // beside it: the one passing message, if any
    QToolButton* sbLogin = nullptr; // "Log in...": shown while there is no usable connection
    // While idle, asks the server now and then whether the connection is still there (a ping:
    // no table is read).
    QTimer* ConnectionCheck = nullptr;
    // SIGTERM and SIGINT close the window as its close box does.
    TerminationSignals* Signals = nullptr;
    TickGrid* Ins = nullptr;      // page 1: insurance companies
    TickGrid* GPGrid = nullptr;   // page 2: GP referral values
    TickGrid* ConsGrid = nullptr; // page 3: consultant referral values
    TickTools* InsTools = nullptr;  // "All", "None", "Ticked only" and the count of each page
    TickTools* GPTools = nullptr;
    TickTools* ConsTools = nullptr;

    // The connection and the three lists, each read inside a transaction of its own
    std::unique_ptr<fb::Database> DB;
    std::unique_ptr<fb::Transaction> IBTransaction1, IBTransaction2, IBTransaction3;
    std::unique_ptr<fb::Query> Insurance, GP, Cons;

    // State
    bool ShowLogin = false;
    bool FirstActivate = false;
    QString ConnServer, ConnDatabase, ConnUser, ConnPassword;
    QList<qint32>* CompanyNumbers = nullptr;
    QStringList* GPReferrals = nullptr;
    QStringList* ConsultantReferrals = nullptr;

    // Steps
    void FormCreate();
    void FormActivate();
    void FormClose();
    void closeReports();
    void nextClick();
    void backClick();
    void cxPageControl1PageChanging(int newIndex, bool& allowChange);
    void LoginAndConnect();
    // The part of the login after the chooser: keeps the choice, sets the connection's name
    // and parameters and connects; a refusal is shown in an information box.
    void Connect(const QString& server, const QString& database, const QString& user, const QString& password);
    // The same without the box: what the credentials dialog tries. A user name or password
    // the server cannot take is refused before anything is sent.
    LoginOutcome attemptLogin(const QString& server, const QString& database, const QString& user,
                              const QString& password);
    void cxButton1Click();
    // "Log in..." in the status bar: lets go of a connection the server has ended, then logs
    // in as at start; the lists load as after the first login.
    void LoginAgainClick();

    // Connection and list handlers
    void DBAfterConnect();
    void DBBeforeDisconnect();
    void DBAfterDisconnect();
    void InsuranceBeforeOpen();
    void InsuranceAfterClose();
    void GPBeforeOpen();
    void GPAfterClose();
    void ConsBeforeOpen();
    void ConsAfterClose();

    // Text of the status bar's one panel.
    QString statusText() const;
    void setStatusText(const QString& text);
    void offerLoginAgain(bool offer);

    // The last selection, remembered per database in the user's own settings file.
    void LastSelectionClick();
    void rememberSelection();
    void updateLastSelectionButton();
    // Hands the report what its selection page lists, and whether the page is on (the user's
    // last choice, remembered when the preview's toggle changes it).
    void prepareSelectionPage(TfrmReport& holder);
    // The status bar's one message, beside the connection's state; a new one replaces it. A
    // passing message goes after a while; a lasting one stays until another replaces it.
    void showStatusMessage(const QString& text, bool lasting = false);
    QString statusMessage() const;

    // The connection check: on a connection the server has ended, the window lets go of it and
    // says so, offering "Log in...". Nothing happens while a report's statements run. The ping
    // runs on a thread of its own, so that a server gone silent (a cable pulled) cannot freeze an
    // idle window; its answer comes back through the event loop.
    void checkConnection();
    // Waits for a ping in flight: before anything closes the connection or sends statements.
    void settlePing();
    void noticeLostConnection();
    // What is wrong with the period on page 4 ("The end date is before the start date."), or
    // empty; the end date is framed in red while it is.
    QString periodProblem() const;
    void markPeriod();
    // Whether Report may send its statements; when not, the user is told why in plain words and
    // taken to the page where it can be put right.
    bool selectionReady();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    QWidget* buildHeading(QWidget* client);
    QWidget* buildPages(QWidget* client);
    QWidget* buildButtons();
    QWidget* buildMemo(QWidget* client);
    void buildStatusBar();
    void buildDatePage();
    void buildGrids();
    void buildTabOrder();
    void buildConnection();
    void buildLastSelectionButton();
    void buildChecks();
    LoginOutcome outcomeOf(const Error& e) const;
    void showListProblem();
    void showSettingsProblem(const QString& problem);
    bool settingsProblemShown_ = false;
    void pingAnswered(bool lost, int connection);
    std::thread ping_;
    int connectionSerial_ = 0; // which connection a ping's answer is about
    std::optional<Error> listProblem_; // logged in, but a list failed: shown after the dialogs
    bool closed_ = false;
    bool placed_ = false;
};

} // namespace quorvel
