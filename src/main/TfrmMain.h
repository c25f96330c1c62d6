#pragma once

#include "details/Credentials.h"
#include "main/PracticeConnection.h"

#include <QMainWindow>
#include <QRect>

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

// Where the wizard window goes on a screen's `available` area, its frame taking `frame` more:
// the `remembered` place and size, else 60% of the screen in its centre (not below the form's
// 609 x 400, not above 1100 x 800); either way smaller where the screen is, and wholly on it.
QRect fittedWindow(const QRect& remembered, const QRect& available, const QSize& frame);

// The title of a step's page, "Step 2 of 4: GP referral values".
QLabel* stepTitle(QWidget* page, int step, const QString& what);
class TerminationSignals;

// The wizard window: heading strip, four pages with Next and Back, the guidance memo on
// the right and the status bar. Its widgets and state are its own: other code and the tests
// find a component by its object name (the form's name, "Ins", "next", "cxButton1", ...) and
// drive the window as a user does; the steps below are the ones a flow starts.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // For a window whose owner logs in itself (with Connect): the first activation shows no
    // chooser.
    void skipStartLogin() { FirstActivate = false; }
    // The connection and its lists, for the report and for checks of what the server sees.
    PracticeConnection& connection() { return connection_; }

    // Steps
    void nextClick();
    void backClick();
    void LoginAndConnect();
    // The part of the login after the chooser: keeps the choice, sets the connection's name
    // and parameters and connects; a refusal is shown in an information box.
    void Connect(const QString& server, const QString& database, const QString& user, const QString& password);
    void cxButton1Click();
    // Remembers the ticks and the period as the last selection of this database, in the
    // user's own settings file (what Report does before its statements).
    void rememberSelection();
    // The connection check the idle timer runs: on a connection the server has ended, the
    // window lets go of it and says so, offering "Log in...". Nothing happens while a report's
    // statements run.
    void checkConnection();

    // Text of the status bar's connection panel, and its one message beside it.
    QString statusText() const;
    QString statusMessage() const;
    // Shows or hides "Log in..." in the status bar.
    void offerLoginAgain(bool offer);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // "Log in..." in the status bar: lets go of a connection the server has ended, then logs
    // in as at start; the lists load as after the first login.
    void LoginAgainClick();
    // "Last selection" on page 1: ticks again what was remembered, and sets its period.
    void LastSelectionClick();
    void FormCreate();
    void FormActivate();
    void FormClose();
    // Closes every report preview and stops a run in flight: before the connection closes.
    void closeReports();
    void cxPageControl1PageChanging(int newIndex, bool& allowChange);
    // The same as Connect without the box: what the credentials dialog tries.
    LoginOutcome attemptLogin(const QString& server, const QString& database, const QString& user,
                              const QString& password);
    // What the window shows of the connection: its state and the three lists' rows.
    void connectionStateChanged(PracticeConnection::State state);
    void listOpened(PracticeConnection::List which, const QStringList& fieldNames, const QList<QVariantList>& records);
    void listClosed(PracticeConnection::List which);
    TickGrid* gridOf(PracticeConnection::List which) const;

    void setStatusText(const QString& text);
    void updateLastSelectionButton();
    // Hands the report what its selection page lists, and whether the page is on (the user's
    // last choice, remembered when the preview's toggle changes it).
    void prepareSelectionPage(TfrmReport& holder);
    // The status bar's one message, beside the connection's state; a new one replaces it. A
    // passing message goes after a while; a lasting one stays until another replaces it.
    void showStatusMessage(const QString& text, bool lasting = false);
    // What is wrong with the period on page 4 ("The end date is before the start date."), or
    // empty; the end date is framed in red while it is.
    QString periodProblem() const;
    void markPeriod();
    // Whether Report may send its statements; when not, the user is told why in plain words and
    // taken to the page where it can be put right.
    bool selectionReady();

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
    void buildKeys();
    // The size and place when first shown (fittedWindow), and the user's own kept at the close.
    void place();
    void rememberPlace();
    // Gives the list of the step shown the focus, with its current row shown (the period on
    // the last step).
    void focusPage();
    bool everyPageTicked() const;
    void showListProblem();
    void showSettingsProblem(const QString& problem);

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

    // The connection (DB) with its three lists, each read inside a transaction of its own.
    PracticeConnection connection_;

    // State
    bool ShowLogin = false;
    bool FirstActivate = false;
    bool settingsProblemShown_ = false;
    bool closed_ = false;
    bool placed_ = false;
};

} // namespace quorvel
