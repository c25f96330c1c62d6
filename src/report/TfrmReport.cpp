#include "report/TfrmReport.h"

#include "platform/app/Seams.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/ExtraAttachments.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/reporting/Report.h"
#include "report/CompanyFigures.h"
#include "report/NarrativeTexts.h"
#include "report/ReportFileName.h"
#include "report/Selection.h"
#include "report/StatementRunner.h"
#include "report/StatisticsStatements.h"

#include "platform/reporting/Preview.h"
#include "platform/reporting/PreviewWindow.h"

#include <QScopeGuard>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <thread>

namespace quorvel {
namespace {

// What the progress window says while each of the four statements runs.
const QString statementCaptions[4] = {
    QStringLiteral("Counting the selected companies' treatments"),
    QStringLiteral("Counting the GP referrals"),
    QStringLiteral("Counting the consultant referrals"),
    QStringLiteral("Counting the whole practice"),
};

// Every holder alive, so that the connection's owner can close their previews before it
// closes the connection they read.
std::vector<TfrmReport*>& liveHolders()
{
    static std::vector<TfrmReport*> holders;
    return holders;
}

} // namespace

TfrmReport::TfrmReport(fb::Database& db, RegionalSettings regional) : regional_(std::move(regional)), db_(db)
{
    // All four only read, and read-committed: a read-only read-committed transaction holds
    // back no garbage collection of the live database, however long the preview stays open.
    const QStringList readCommitted{QStringLiteral("read"), QStringLiteral("read_committed"),
                                    QStringLiteral("rec_version"), QStringLiteral("nowait")};
    querytrans_ = std::make_unique<fb::Transaction>(&db);
    IBTransaction1_ = std::make_unique<fb::Transaction>(&db);
    IBTransaction2_ = std::make_unique<fb::Transaction>(&db);
    IBTransaction3_ = std::make_unique<fb::Transaction>(&db);
    for (auto* t : {querytrans_.get(), IBTransaction1_.get(), IBTransaction2_.get(), IBTransaction3_.get()})
        t->setParams(readCommitted);

    auto makeQuery = [&db](fb::Transaction* transaction) {
        auto query = std::make_unique<fb::Query>();
        query->setDatabase(&db);
        query->setTransaction(transaction);
        return query;
    };
    IBQuery1_ = makeQuery(querytrans_.get());
    IBQuery2_ = makeQuery(IBTransaction1_.get());
    IBQuery3_ = makeQuery(IBTransaction2_.get());
    IBQuery4_ = makeQuery(IBTransaction3_.get());
    IBQuery1_->beforeOpen = [this](fb::Query& q) { IBQuery1BeforeOpen(q); };
    IBQuery1_->afterClose = [this](fb::Query& q) { IBQuery1AfterClose(q); };
    for (fb::Query* q : {IBQuery2_.get(), IBQuery3_.get()}) {
        q->beforeOpen = [this](fb::Query& dataSet) { IBQuery2BeforeOpen(dataSet); };
        q->afterClose = [this](fb::Query& dataSet) { IBQuery2AfterClose(dataSet); };
    }
    // Replaced before every open; only the whole-practice statement runs as created.
    IBQuery1_->setSql(statements::company(QStringLiteral("(0)")));
    IBQuery2_->setSql(statements::referral(QStringLiteral("(0)"), QStringLiteral("('')")));
    IBQuery3_->setSql(statements::referral(QStringLiteral("(0)"), QStringLiteral("('')")));
    IBQuery4_->setSql(statements::wholePractice);

    defineReport();
    runner_ = std::make_unique<StatementRunner>(db);
    companyFigures_ = std::make_unique<CompanyFigures>(db);
    QuickRep1_->startBeforePrint = [this](QWidget* window, std::function<void(std::exception_ptr)> done) {
        seams().cursor->setDefault();
        runner_->start(beforePrintSteps(), window, [this, done = std::move(done)](std::exception_ptr failure) {
            if (!attachmentsNote_.isEmpty() && noteTaker_)
                noteTaker_(attachmentsNote_);
            done(failure); // last: it may free this holder
        });
    };
    QuickRep1_->stopBeforePrint = [this] { runner_->cancel(); };
    liveHolders().push_back(this);
}

TfrmReport::~TfrmReport()
{
    std::erase(liveHolders(), this);
}

void TfrmReport::preview(std::unique_ptr<TfrmReport> holder, QWidget* asking,
                         std::function<void(std::exception_ptr failure)> failed)
{
    TfrmReport& report = *holder;
    report.window_ = reporting::preview(*report.QuickRep1_, std::move(failed), std::shared_ptr<void>(std::move(holder)),
                                        asking);
}

void TfrmReport::closePreviews(const fb::Database& db)
{
    QList<QPointer<reporting::PreviewWindow>> windows;
    for (const TfrmReport* holder : liveHolders())
        if (&holder->db_ == &db && holder->window_)
            windows << holder->window_;
    for (const QPointer<reporting::PreviewWindow>& window : windows)
        if (window)
            window->closeNow();
}

void TfrmReport::setSelection(const Selection& selection)
{
    selection_ = selection;
    criteria_.CompanyInList = selection.companyInList();
    criteria_.GPInList = selection.gpInList();
    criteria_.ConsultantInList = selection.consultantInList();
    criteria_.GPIncludesNone = selection.gpReferrals.contains(QString());
    criteria_.ConsultantIncludesNone = selection.consultantReferrals.contains(QString());
    criteria_.CompanyNames = selection.companyNamesText();
    criteria_.PeriodStart = QDateTime(selection.periodStart, QTime(0, 0));
    criteria_.PeriodEnd = QDateTime(selection.periodEnd, QTime(0, 0));
    // What a PDF of the report says about itself: the period, and the database it counts.
    QuickRep1_->document.title = QStringLiteral("Insurance statistics ") + formatShortDate(selection.periodStart, regional_)
                                + QStringLiteral(" to ") + formatShortDate(selection.periodEnd, regional_);
    QuickRep1_->document.subject = db_.databaseName();
    QuickRep1_->suggestedFileName = reportFileName(selection.periodStart, selection.periodEnd);
}

fb::Field& TfrmReport::IBQuery1NUM() const { return IBQuery1_->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery1SUBTOTAL() const { return IBQuery1_->fieldByName(QStringLiteral("SUBTOTAL")); }
fb::Field& TfrmReport::IBQuery1NUMACCOUNTS() const { return IBQuery1_->fieldByName(QStringLiteral("NUMACCOUNTS")); }
fb::Field& TfrmReport::IBQuery2NUM() const { return IBQuery2_->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery2SUBTOTAL() const { return IBQuery2_->fieldByName(QStringLiteral("SUBTOTAL")); }
fb::Field& TfrmReport::IBQuery2NUMACCOUNTS() const { return IBQuery2_->fieldByName(QStringLiteral("NUMACCOUNTS")); }
fb::Field& TfrmReport::IBQuery3NUM() const { return IBQuery3_->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery3SUBTOTAL() const { return IBQuery3_->fieldByName(QStringLiteral("SUBTOTAL")); }
fb::Field& TfrmReport::IBQuery3NUMACCOUNTS() const { return IBQuery3_->fieldByName(QStringLiteral("NUMACCOUNTS")); }
fb::Field& TfrmReport::IBQuery4NUM() const { return IBQuery4_->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery4VALUEALL() const { return IBQuery4_->fieldByName(QStringLiteral("VALUEALL")); }
fb::Field& TfrmReport::IBQuery4NUMINS() const { return IBQuery4_->fieldByName(QStringLiteral("NUMINS")); }
fb::Field& TfrmReport::IBQuery4VALUEINS() const { return IBQuery4_->fieldByName(QStringLiteral("VALUEINS")); }

// The four statements, in this order and each in its transaction: on a worker thread behind
// the preview (so the windows stay alive and the run can be cancelled), or here. With the
// connection's extra attachments allowed, the four run at once instead, as one step.
std::vector<StatementRunner::Step> TfrmReport::beforePrintSteps()
{
    std::vector<StatementRunner::Step> steps;
    if (statementsAtOnce() > 1) {
        // One step; the progress window names the statements still running, by their captions.
        steps.push_back({statementCaptions[0], [this] { runAtOnce(); }, [this] { return runningCaptions(); }});
    } else {
        for (int i = 0; i < 4; ++i)
            steps.push_back({statementCaptions[i], [this, i] {
                                 closeStatement(i);
                                 openStatement(i);
                             }});
    }
    // The companies' statement only while its figures are asked for: the report itself never waits on it.
    companyFigures_->reset();
    if (companiesWanted())
        steps.push_back({QStringLiteral("Counting each company's treatments"), [this] { runCompanies(); }});
    return steps;
}

fb::Query& TfrmReport::statement(int i) const
{
    fb::Query* const queries[] = {IBQuery1_.get(), IBQuery2_.get(), IBQuery3_.get(), IBQuery4_.get()};
    return *queries[i];
}

void TfrmReport::closeStatement(int i) { statement(i).close(); }

// Puts a closed statement and its transaction on `db`. A transaction moves only when it is over
// (the whole-practice one stays active between runs).
void TfrmReport::bindStatement(int i, fb::Database& db)
{
    fb::Query& query = statement(i);
    fb::Transaction* transaction = query.transaction();
    if (transaction->defaultDatabase() != &db) {
        if (transaction->inTransaction()) {
            if (transaction->defaultDatabase()->connected())
                transaction->commit();
            else
                transaction->endQuietly();
        }
        transaction->setDefaultDatabase(&db);
    }
    query.setDatabase(&db);
}

// Replaces the statement's text, binds the period and opens it.
void TfrmReport::openStatement(int i)
{
    fb::Query& query = statement(i);
    switch (i) {
    case 0:
        query.setSql(statements::company(criteria_.CompanyInList));
        break;
    case 1:
        query.setSql(statements::referral(criteria_.CompanyInList, criteria_.GPInList, criteria_.GPIncludesNone));
        break;
    case 2:
        query.setSql(
            statements::referral(criteria_.CompanyInList, criteria_.ConsultantInList, criteria_.ConsultantIncludesNone));
        break;
    default:
        // The whole-practice statement is not touched; its dates go by name.
        query.paramByName(QStringLiteral("Date1")).setDateTime(criteria_.PeriodStart);
        query.paramByName(QStringLiteral("Date2")).setDateTime(criteria_.PeriodEnd);
        query.open();
        return;
    }
    query.param(0).setDateTime(criteria_.PeriodStart);
    query.param(1).setDateTime(criteria_.PeriodEnd);
    query.open();
}

int TfrmReport::statementsAtOnce() const
{
    // A statement a core, as the server runs each attachment's on its own; two at least (the
    // server's cores are not the desktop's), four at most (there are four).
    const int wanted = std::clamp(QThread::idealThreadCount(), 2, 4);
    return std::min(wanted, 1 + db_.extras().limit());
}

// On the runner's thread. The four statements each on an attachment of their own, at once,
// with the same texts, parameters and transactions; the extra attachments are opened on first
// use. When the server refuses them, the statements share what is open, one after the other.
void TfrmReport::runAtOnce()
{
    for (int i = 0; i < 4; ++i)
        closeStatement(i);
    fb::ExtraAttachments& extras = db_.extras();
    const int lanes = 1 + extras.open(statementsAtOnce() - 1);
    // A cancel that came while they were being attached reached only the ones open then.
    if (db_.cancelRequested())
        extras.cancelOperation();
    attachmentsNote_.clear();
    if (!extras.refusal().isEmpty())
        attachmentsNote_ = lanes == 1 ? QStringLiteral("The server allowed no further connection: the report's "
                                                       "statements ran one after the other.")
                                      : QStringLiteral("The server allowed only %1 connections: the report's "
                                                       "statements ran %1 at once.")
                                            .arg(lanes);
    // Statement i runs on attachment i modulo the lanes, each lane's in their order. The
    // whole-practice statement scans the period three times and costs the server about as much
    // as the company and a referral statement together, so on two attachments by number each
    // gets close to half (giving it an attachment to itself leaves the other more than half).
    std::vector<std::vector<int>> work(size_t(lanes), std::vector<int>{});
    for (int i = 0; i < 4; ++i) {
        const int lane = i % lanes;
        bindStatement(i, lane == 0 ? db_ : extras.at(lane - 1));
        work[size_t(lane)].push_back(i);
    }
    std::exception_ptr failures[4];
    auto runLane = [&](const std::vector<int>& statements) {
        for (size_t k = 0; k < statements.size(); ++k) {
            const unsigned bit = 1u << statements[k];
            runningStatements_ |= bit;
            const auto over = qScopeGuard([&] { runningStatements_ &= ~bit; });
            try {
                openStatement(statements[k]);
            } catch (...) {
                // As one after the other: a failure ends the lane; its later statements did
                // not run (and run again with it on the main attachment when this one was lost).
                for (size_t later = k; later < statements.size(); ++later)
                    failures[statements[later]] = std::current_exception();
                return;
            }
        }
    };
    {
        std::vector<std::jthread> threads;
        for (size_t lane = 1; lane < work.size(); ++lane)
            threads.emplace_back([&, lane] { runLane(work[lane]); });
        runLane(work[0]);
    } // every lane is over here
    // An extra attachment the server ended meanwhile (or before: it is not asked until it is
    // used) fails its statements with a lost connection: they run again on the main one.
    bool lost = false;
    for (int i = 0; i < 4 && !db_.cancelRequested(); ++i) {
        fb::Database* db = statement(i).database();
        if (!failures[i] || db == &db_ || (db->connected() && !db->connectionLost()))
            continue;
        if (!lost) {
            extras.dropLost();
            attachmentsNote_ = QStringLiteral("The server ended a further connection: the report's statements ran "
                                              "on the one connection.");
            lost = true;
        }
        bindStatement(i, db_);
        failures[i] = nullptr;
        try {
            openStatement(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    // The first failure in the statements' order is the one reported, as when they run in turn,
    // and the statements after it stay closed, as they would be.
    for (int i = 0; i < 4; ++i) {
        if (!failures[i])
            continue;
        for (int later = i + 1; later < 4; ++later)
            closeStatement(later);
        std::rethrow_exception(failures[i]);
    }
}

QString TfrmReport::runningCaptions() const
{
    QStringList running;
    const unsigned bits = runningStatements_;
    for (int i = 0; i < 4; ++i)
        if (bits & (1u << i))
            running.append(statementCaptions[i]);
    return running.isEmpty() ? statementCaptions[0] : running.join(QLatin1Char('\n'));
}

void TfrmReport::QuickRep1BeforePrint(bool& /*printReport*/)
{
    seams().cursor->setDefault();
    runner_->run(beforePrintSteps());
}

void TfrmReport::IBQuery1BeforeOpen(fb::Query&)
{
    if (!querytrans_->inTransaction())
        querytrans_->startTransaction();
}

void TfrmReport::IBQuery1AfterClose(fb::Query&)
{
    if (querytrans_->inTransaction())
        querytrans_->commit();
}

void TfrmReport::IBQuery2BeforeOpen(fb::Query& dataSet)
{
    if (!dataSet.transaction()->inTransaction())
        dataSet.transaction()->startTransaction();
}

void TfrmReport::IBQuery2AfterClose(fb::Query& dataSet)
{
    if (dataSet.transaction()->inTransaction())
        dataSet.transaction()->commit();
}

} // namespace quorvel
