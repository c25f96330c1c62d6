#include "main/TfrmMain.h"

#include "main/GuidanceTexts.h"
#include "main/LastSelection.h"
#include "main/PeriodPresets.h"
#include "platform/widgets/DatePicker.h"
#include "platform/app/ErrorHandler.h"
#include "platform/app/Look.h"
#include "platform/widgets/PageControl.h"
#include "platform/app/Seams.h"
#include "platform/widgets/TickGrid.h"
#include "platform/app/TerminationSignals.h"
#include "platform/widgets/TickTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// A status bar text on one line: what does not fit ends in "..." and the whole text is the
// tooltip, so the state and the message never run into each other.
class StatusLine final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        setToolTip(shown == text() ? QString() : text());
    }
};

// How often an idle window asks the server whether it is still connected.
constexpr int connectionCheckMs = 15000;
// How long a passing status message stays.
constexpr int passingMessageMs = 15000;

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    buildLayout();
    buildGrids();
    buildTabOrder();
    buildConnection();
    buildChecks();
    buildKeys();
    FormCreate();
    // Wired after the first dates are set, which are the first preset's.
    Presets = new PeriodPresetBox(*PeriodPreset, *StartDate, *Enddate);
}

TfrmMain::~TfrmMain()
{
    // The connection goes after this body, the widgets it speaks to soon after: it says
    // nothing more to this window.
    connection_.settle();
    closeReports(); // the previews' reports use the connection, and a window may go without being closed
    QObject::disconnect(&connection_, nullptr, this, nullptr);
}

void TfrmMain::buildLayout()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorvel Insurance Statistics"));
    setFont(look::uiFont());

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeading(client));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    column->addLayout(body, 1);
    body->addWidget(buildPages(client), 1);
    body->addWidget(buildMemo(client));
    // On a screen too small for the whole form (a large scale on a small screen) the window
    // stays on the screen and its content scrolls; with room it fills the window as ever.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("clientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(client);
    setCentralWidget(scroller);

    buildStatusBar();
    resize(609, 400);
}

QWidget* TfrmMain::buildHeading(QWidget* client)
{
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    look::paintAsPanel(Panel1);
    auto* heading = new QHBoxLayout(Panel1);
    Panel1Caption = new QLabel(QStringLiteral("Please follow the wizard by using the Next and Back buttons below."),
                               Panel1);
    Panel1Caption->setAlignment(Qt::AlignCenter);
    heading->addWidget(Panel1Caption);
    return Panel1;
}

// The four pages above the navigation buttons.
QWidget* TfrmMain::buildPages(QWidget* client)
{
    Panel3 = new QWidget(client);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* pageColumn = new QVBoxLayout(Panel3);
    pageColumn->setContentsMargins(1, 1, 1, 0);
    pageColumn->setSpacing(0);

    cxPageControl1 = new PageControl(Panel3);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget;
    cxTabSheet2 = new QWidget;
    cxTabSheet3 = new QWidget;
    cxTabSheet4 = new QWidget;
    const std::pair<QWidget*, const char*> sheets[] = {{cxTabSheet1, "cxTabSheet1"},
                                                       {cxTabSheet2, "cxTabSheet2"},
                                                       {cxTabSheet3, "cxTabSheet3"},
                                                       {cxTabSheet4, "cxTabSheet4"}};
    for (auto [sheet, name] : sheets) {
        sheet->setObjectName(QString::fromLatin1(name));
        cxPageControl1->addWidget(sheet);
    }
    cxPageControl1->setCurrentIndex(0);
    cxPageControl1->setPageChanging([this](int index, bool& allow) { cxPageControl1PageChanging(index, allow); });
    pageColumn->addWidget(cxPageControl1, 1);
    buildDatePage();

    pageColumn->addWidget(buildButtons());
    return Panel3;
}

QWidget* TfrmMain::buildButtons()
{
    Panel4 = new QWidget(Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(41);
    look::paintAsPanel(Panel4);
    auto makeButton = [this](const char* name, const QString& caption, int left, bool enabled) {
        auto* button = new QPushButton(caption, Panel4);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(left, 8, 75, 25);
        look::growToFitText(button);
        button->setEnabled(enabled);
        button->setAutoDefault(false);
        return button;
    };
    back = makeButton("back", QStringLiteral("< &Back"), 22, false);
    next = makeButton("next", QStringLiteral("&Next >"), 132, true);
    cxButton1 = makeButton("cxButton1", QStringLiteral("&Report"), 251, false);
    next->setDefault(true); // Enter presses it; Report is the default on the last page
    back->setAccessibleDescription(QStringLiteral("Goes back to the previous step"));
    next->setAccessibleDescription(QStringLiteral("Goes on to the next step"));
    cxButton1->setAccessibleDescription(
        QStringLiteral("Shows the statistics report for the ticked values and the period (Ctrl+R from any step)"));
    connect(next, &QPushButton::clicked, this, [this] { guarded([this] { nextClick(); }); });
    connect(back, &QPushButton::clicked, this, [this] { guarded([this] { backClick(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { guarded([this] { cxButton1Click(); }); });
    return Panel4;
}

// The guidance memo on the right.
QWidget* TfrmMain::buildMemo(QWidget* client)
{
    Panel2 = new QWidget(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(185);
    auto* memoColumn = new QVBoxLayout(Panel2);
    memoColumn->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFocusPolicy(Qt::NoFocus);
    memoColumn->addWidget(Memo1);
    return Panel2;
}

void TfrmMain::buildStatusBar()
{
    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setFixedHeight(20);
    sb->setSizeGripEnabled(true);
    sbPanel0 = new StatusLine(QStringLiteral("Not Connected"), sb);
    sbPanel0->setObjectName(QStringLiteral("sbPanel0"));
    sbPanel0->setContentsMargins(4, 0, 4, 0);
    // The state keeps the room its text needs; the message has what is left.
    sb->addWidget(sbPanel0, 0);
    sbMessage = new StatusLine(sb);
    sbMessage->setObjectName(QStringLiteral("sbMessage"));
    sbMessage->setContentsMargins(4, 0, 4, 0);
    sbMessage->hide();
    sb->addWidget(sbMessage, 1);
    setStatusBar(sb);
}

void TfrmMain::showStatusMessage(const QString& text, bool lasting)
{
    static constexpr const char* passingProperty = "passing";
    sbMessage->setText(text);
    sbMessage->setVisible(!text.isEmpty());
    sbMessage->update();
    // A passing message is cleared by its own timer, unless another has replaced it meanwhile.
    const int serial = sbMessage->property(passingProperty).toInt() + 1;
    sbMessage->setProperty(passingProperty, serial);
    if (!lasting && !text.isEmpty())
        QTimer::singleShot(passingMessageMs, sbMessage, [this, serial] {
            if (sbMessage->property(passingProperty).toInt() == serial)
                showStatusMessage({}, true);
        });
}

QString TfrmMain::statusMessage() const { return sbMessage->text(); }

void TfrmMain::buildChecks()
{
    ConnectionCheck = new QTimer(this);
    ConnectionCheck->setObjectName(QStringLiteral("ConnectionCheck"));
    ConnectionCheck->setInterval(connectionCheckMs);
    connect(ConnectionCheck, &QTimer::timeout, this, [this] { guarded([this] { checkConnection(); }); });
    ConnectionCheck->start();

    for (DatePicker* picker : {StartDate, Enddate})
        connect(picker, &DatePicker::dateChanged, this, [this] { markPeriod(); });

    Signals = new TerminationSignals(this);
    connect(Signals, &TerminationSignals::received, this, &QWidget::close, Qt::QueuedConnection);
}

void TfrmMain::checkConnection() { connection_.check(); }

QString TfrmMain::periodProblem() const
{
    if (Enddate->date() < StartDate->date())
        return QStringLiteral("The end date is before the start date.");
    return {};
}

void TfrmMain::markPeriod() { Enddate->setProblem(periodProblem()); }

void TfrmMain::buildDatePage()
{
    // The labels keep their places and size themselves to their captions in the font the
    // machine has.
    Label1 = new QLabel(QStringLiteral("&Start Date:"), cxTabSheet4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(29, 44, 54, 15);
    look::growToFitText(Label1);
    StartDate = new DatePicker(cxTabSheet4);
    StartDate->setObjectName(QStringLiteral("StartDate"));
    StartDate->setGeometry(112, 40, 186, 23);
    Label2 = new QLabel(QStringLiteral("&End date:"), cxTabSheet4);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(29, 93, 49, 15);
    look::growToFitText(Label2);
    Enddate = new DatePicker(cxTabSheet4);
    Enddate->setObjectName(QStringLiteral("Enddate"));
    Enddate->setGeometry(112, 89, 186, 23);
    const QString shortDate = seams().regional->settings().shortDateFormat;
    StartDate->setDisplayFormat(shortDate);
    Enddate->setDisplayFormat(shortDate);
    Label1->setBuddy(StartDate);
    Label2->setBuddy(Enddate);
    PeriodPreset = new QComboBox(cxTabSheet4);
    PeriodPreset->setObjectName(QStringLiteral("PeriodPreset"));
    PeriodPreset->setToolTip(QStringLiteral("Period"));
    PeriodPreset->setAccessibleName(QStringLiteral("Period"));
    PeriodPreset->setGeometry(306, 40, 110, 23);
    PeriodPreset->view()->setAccessibleName(QStringLiteral("Periods")); // its open list
    PeriodPreset->setAccessibleDescription(QStringLiteral("Sets the start and end dates to a period, such as last month"));
    StartDate->setAccessibleName(QStringLiteral("Start date"));
    Enddate->setAccessibleName(QStringLiteral("End date"));
    QLabel* title = stepTitle(cxTabSheet4, 4, QStringLiteral("Reporting period"));
    title->setGeometry(0, 0, 420, 24);
}

// Each page's own controls first, then the button row in reading order: Back, Next, Report. Hidden pages drop
// out of the chain, so Tab walks the page shown and its buttons.
void TfrmMain::buildTabOrder()
{
    const QList<QWidget*> chain = InsTools->tabChain() + QList<QWidget*>{LastSelectionButton} + GPTools->tabChain()
                                  + ConsTools->tabChain()
                                  + QList<QWidget*>{PeriodPreset, StartDate, Enddate, back, next, cxButton1};
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

QString TfrmMain::statusText() const { return sbPanel0->text(); }

void TfrmMain::setStatusText(const QString& text) { sbPanel0->setText(text); }

void TfrmMain::FormCreate()
{
    Memo1->clear();
    Memo1->setPlainText(guidance::page1);
    ShowLogin = true;
    const QDate today = seams().clock->today();
    Enddate->setDate(today);
    StartDate->setDate(today.addDays(-364));
    FirstActivate = true;
}

void TfrmMain::FormActivate()
{
    if (!FirstActivate)
        return;
    FirstActivate = false;
    if (ShowLogin)
        LoginAndConnect();
}

void TfrmMain::FormClose()
{
    ConnectionCheck->stop();
    closeReports(); // first: a report's statements may still be running on the connection
    // A connection the server has ended is let go of without a word: the user is leaving.
    connection_.close();
}

void TfrmMain::nextClick()
{
    const int active = cxPageControl1->activePageIndex();
    if (active < 0)
        return;
    cxPageControl1->setActivePageIndex(std::min(active + 1, 3));
    focusPage();
}

void TfrmMain::backClick()
{
    const int active = cxPageControl1->activePageIndex();
    if (active < 0)
        return;
    cxPageControl1->setActivePageIndex(std::max(active - 1, 0));
    focusPage();
}

void TfrmMain::focusPage()
{
    const int active = cxPageControl1->activePageIndex();
    if (active == 3) {
        PeriodPreset->setFocus(Qt::OtherFocusReason);
        return;
    }
    TickGrid* const grids[] = {Ins, GPGrid, ConsGrid};
    if (active < 0 || active > 2)
        return;
    QTableView* list = grids[active]->view();
    // The current row is shown from the start: without one, the view makes the first row current
    // unseen and the first Down goes to the second.
    if (!list->currentIndex().isValid() && list->model()->rowCount() > 0) {
        const int tickColumn = list->model()->columnCount() - 1;
        list->selectionModel()->setCurrentIndex(list->model()->index(0, tickColumn),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    list->setFocus(Qt::OtherFocusReason);
}

bool TfrmMain::everyPageTicked() const
{
    for (const TickGrid* grid : {Ins, GPGrid, ConsGrid}) {
        bool ticked = false;
        for (int r = 0; r < grid->recordCount() && !ticked; ++r)
            ticked = grid->isTicked(r);
        if (!ticked)
            return false;
    }
    return true;
}

void TfrmMain::buildKeys()
{
    // Ctrl+R: Report from any step, once every list has a tick (before that, the steps lead).
    auto* report = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(report, &QShortcut::activated, this, [this] {
        guarded([this] {
            if (!everyPageTicked())
                return;
            cxPageControl1->setActivePageIndex(3);
            focusPage();
            cxButton1->click();
        });
    });
    // Ctrl+Q and Ctrl+W close the window as its close box does.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

// Enter that no control has taken presses the focused button, else the default button of the
// step: Next on the first three, Report on the last.
void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    auto* focusedButton = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* pressed = focusedButton && isAncestorOf(focusedButton) ? focusedButton
                                                                          : (next->isDefault() ? next : cxButton1);
    if (pressed->isEnabled() && pressed->isVisible())
        pressed->click();
    event->accept();
}

void TfrmMain::cxPageControl1PageChanging(int newIndex, bool& /*allowChange*/)
{
    static const QString* const texts[] = {&guidance::page1, &guidance::page2, &guidance::page3, &guidance::page4};
    if (newIndex < 0 || newIndex > 3)
        return;
    back->setEnabled(newIndex != 0);
    next->setEnabled(newIndex != 3);
    Memo1->clear();
    Memo1->setPlainText(*texts[newIndex]);
    cxButton1->setEnabled(newIndex == 3);
    next->setDefault(newIndex != 3);
    cxButton1->setDefault(newIndex == 3);
}

namespace {

// Where the user's settings keep the window's place and size.
const QString windowGeometryKey = QStringLiteral("Window/geometry");
const QString windowMaximizedKey = QStringLiteral("Window/maximized");

} // namespace

QRect fittedWindow(const QRect& remembered, const QRect& available, const QSize& frame)
{
    // Room for the window's own area once its frame is drawn around it.
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    QRect window = remembered;
    if (!window.isValid()) {
        // The lists shown well: 60% of the screen, no smaller than the form's own size and no
        // larger than a long list needs.
        window.setSize(QSize(available.width() * 3 / 5, available.height() * 3 / 5)
                           .expandedTo(QSize(609, 400))
                           .boundedTo(QSize(1100, 800)));
        window.moveCenter(available.center());
    }
    window.setSize(window.size().boundedTo(room));
    // Wholly on the screen: a place off it (a screen since removed, another resolution) is
    // pulled back on, the top left corner last so that the title bar stays reachable.
    const int frameLeft = frame.width() / 2, frameTop = frame.height() - frame.width() / 2;
    window.moveRight(std::min(window.right(), available.right() - frame.width() / 2));
    window.moveBottom(std::min(window.bottom(), available.bottom() - frame.width() / 2));
    window.moveLeft(std::max(window.left(), available.left() + frameLeft));
    window.moveTop(std::max(window.top(), available.top() + frameTop));
    return window;
}

void TfrmMain::place()
{
    const QScreen* on = screen();
    SelectionMemory memory;
    const QRect remembered = memory.value(windowGeometryKey).toRect();
    if (remembered.isValid())
        if (QScreen* holding = QGuiApplication::screenAt(remembered.center()))
            on = holding;
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    // The frame's size is known once the window manager has drawn it; before, a title bar's
    // and a border's usual room is kept free.
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isEmpty())
        frame = QSize(8, 31);
    setGeometry(fittedWindow(remembered, available, frame));
    if (remembered.isValid() && memory.value(windowMaximizedKey).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::rememberPlace()
{
    SelectionMemory memory; // a file that cannot be written costs only the window's place
    if (memory.saveValue(windowGeometryKey, normalGeometry()))
        memory.saveValue(windowMaximizedKey, isMaximized());
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::Show && !placed_) {
        // Placed when first shown; later showings keep where the user put it.
        placed_ = true;
        place();
    }
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return result;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close is never refused; the step runs once however often Qt asks.
    if (!closed_) {
        closed_ = true;
        if (placed_)
            rememberPlace();
        guarded([this] { FormClose(); });
        // The program ends with this window, also while a report preview is open: FormClose
        // has closed it and freed its report before the connection closed.
        QCoreApplication::quit();
    }
    event->accept();
}

} // namespace quorvel
