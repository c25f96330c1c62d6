#include "MainWindowDriver.h"

#include "Samples.h"

#include "main/PracticeConnection.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/app/Seams.h"
#include "platform/widgets/TickGrid.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/StatementRunner.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPrintPreviewWidget>
#include <QTimer>

namespace quorvel::bench {

// A message box would wait for a click that never comes: a benchmark stops instead.
class ThrowingMessages final : public MessageBoxes {
public:
    void error(const QString& summary, const QString& details) override { throw Error(summary + u'\n' + details); }
    void information(QWidget*, const QString& summary, const QString& details) override
    {
        throw Error(summary + u'\n' + details);
    }
};

namespace {

reporting::PreviewWindow* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<reporting::PreviewWindow*>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

// A component of the window by the object name it gives it (its form's name).
template <typename T> T* component(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw Error(QStringLiteral("The main window has no component named ") + QString::fromLatin1(name));
    return found;
}

Statement statementOf(const QString& label, const fb::Query& query)
{
    Statement s;
    s.label = label;
    s.text = query.database()->encodeStatement(fb::parseMarkers(query.sql()).text);
    s.transactionParams = query.transaction()->params();
    return s;
}

} // namespace

MainWindowDriver::MainWindowDriver()
    : messages_(std::make_unique<ThrowingMessages>()),
      seams_(std::make_unique<ScopedSeams>(Seams{nullptr, messages_.get(), nullptr, nullptr})),
      window_(std::make_unique<TfrmMain>())
{
}

MainWindowDriver::~MainWindowDriver()
{
    window_->close(); // the close step: commits and disconnects as the program does
    window_.reset();
}

void MainWindowDriver::show()
{
    window_->skipStartLogin();
    window_->show();
}

void MainWindowDriver::connect(const Target& target)
{
    target_ = target;
    window_->Connect(target.server, target.path, target.user, target.password);
    if (!window_->connection().connected())
        throw Error(QStringLiteral("Not connected to ") + target.connectString());
}

fb::Database& MainWindowDriver::database()
{
    return window_->connection().database();
}

Selection MainWindowDriver::tick(int companies, int referrals, const QDate& from, const QDate& to)
{
    if (!window_->connection().list(PracticeConnection::List::GP).isOpen())
        connect(target_);
    // What an earlier selection ticked goes first.
    for (const char* name : {"Ins", "GPGrid", "ConsGrid"}) {
        TickListModel& model = *component<TickGrid>(*window_, name)->model();
        for (int column = 0; column < int(model.columns().size()); ++column)
            if (model.columns()[column].isTick())
                for (int r = 0; r < model.recordCount(); ++r)
                    model.setTick(r, column, false);
    }
    Selection selection;
    selection.from = from;
    selection.to = to;
    TickListModel& ins = *component<TickGrid>(*window_, "Ins")->model();
    const int number = ins.columnIndex(QStringLiteral("Comnumber"));
    const int name = ins.columnIndex(QStringLiteral("Name"));
    const int selected = ins.columnIndex(QStringLiteral("Selected"));
    for (int r = 0; r < ins.recordCount() && selection.companies.size() < companies; ++r) {
        if (ins.value(r, name).isNull())
            continue;
        ins.setTick(r, selected, true);
        selection.companies << ins.value(r, number).toInt();
        selection.companyNames << ins.value(r, name).toString();
    }
    // The GP page ticks the first values of its list, the consultant page the last ones, as
    // a practice's two kinds of referrer sort apart.
    auto tickSome = [referrals](TickGrid& grid, const QString& tickColumn, QStringList& values, bool fromEnd) {
        TickListModel& model = *grid.model();
        const int referral = model.columnIndex(QStringLiteral("Referral"));
        const int tick = model.columnIndex(tickColumn);
        for (int i = 0; i < model.recordCount() && values.size() < referrals; ++i) {
            const int r = fromEnd ? model.recordCount() - 1 - i : i;
            if (model.value(r, referral).isNull())
                continue;
            model.setTick(r, tick, true);
            values << model.value(r, referral).toString();
        }
    };
    tickSome(*component<TickGrid>(*window_, "GPGrid"), QStringLiteral("SelectedGP"), selection.gpReferrals, false);
    tickSome(*component<TickGrid>(*window_, "ConsGrid"), QStringLiteral("SelectedCons"), selection.consultantReferrals,
             true);
    component<DatePicker>(*window_, "StartDate")->setDate(from);
    component<DatePicker>(*window_, "Enddate")->setDate(to);
    return selection;
}

std::vector<Statement> MainWindowDriver::listStatements() const
{
    // In the order the window opens them once connected.
    const PracticeConnection& c = window_->connection();
    return {statementOf(QStringLiteral("GP"), c.list(PracticeConnection::List::GP)),
            statementOf(QStringLiteral("Cons"), c.list(PracticeConnection::List::Cons)),
            statementOf(QStringLiteral("Insurance"), c.list(PracticeConnection::List::Insurance))};
}

double MainWindowDriver::loadLists(Digest& digest)
{
    // The connection reads its lists only at a login, and ends their transactions once read.
    Stopwatch watch;
    watch.start();
    connect(target_);
    watch.stop();
    digest = {};
    for (const char* name : {"GPGrid", "ConsGrid", "Ins"})
        digest.rows += component<TickGrid>(*window_, name)->recordCount();
    return watch.seconds();
}

double MainWindowDriver::reportToFirstPage()
{
    Stopwatch watch;
    double seconds = -1;
    // Looks every millisecond, also at the turns of the event loop the generation makes
    // between pages, so the first page is seen as soon as the preview has it. Not at every
    // turn (interval 0): while the statements run on their own thread the event loop is
    // idle, and a zero timer would keep a core busy that the server needs.
    QTimer look;
    look.setInterval(1);
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, [&] {
        reporting::PreviewWindow* preview = openPreview();
        if (!preview || preview->previewWidget()->pageCount() == 0)
            return;
        watch.stop();
        seconds = watch.seconds();
        look.stop();
        preview->close();
    });
    look.start();
    watch.start();
    window_->cxButton1Click(); // returns at once: the preview follows the statements
    const QDeadlineTimer limit(std::chrono::minutes(10));
    // Blocks until an event comes (the look above brings one every millisecond). Not the
    // overload with a time limit: it ignores WaitForMoreEvents and turns the loop round and
    // round, a core taken from the server while the statements run.
    while (seconds < 0 && (openPreview() || StatementRunner::busy()) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    look.stop();
    if (seconds < 0)
        throw Error(QStringLiteral("The report ended without showing a page"));
    return seconds;
}

} // namespace quorvel::bench
