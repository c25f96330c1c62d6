#include "report/TfrmReport.h"

#include "platform/app/Seams.h"
#include "platform/firebird/Database.h"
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

#include <algorithm>

namespace quorvel {
namespace {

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
        runner_->start(beforePrintSteps(), window, std::move(done));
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
// the preview (so the windows stay alive and the run can be cancelled), or here.
std::vector<StatementRunner::Step> TfrmReport::beforePrintSteps()
{
    auto referrals = [this](fb::Query& query, const QString& referralInList, bool includesNone) {
        query.close();
        query.setSql(statements::referral(criteria_.CompanyInList, referralInList, includesNone));
        query.param(0).setDateTime(criteria_.PeriodStart);
        query.param(1).setDateTime(criteria_.PeriodEnd);
        query.open();
    };
    std::vector<StatementRunner::Step> steps{
        {QStringLiteral("Counting the selected companies' treatments"),
         [this] {
             IBQuery1_->close();
             IBQuery1_->setSql(statements::company(criteria_.CompanyInList));
             IBQuery1_->param(0).setDateTime(criteria_.PeriodStart);
             IBQuery1_->param(1).setDateTime(criteria_.PeriodEnd);
             IBQuery1_->open();
         }},
        {QStringLiteral("Counting the GP referrals"),
         [this, referrals] { referrals(*IBQuery2_, criteria_.GPInList, criteria_.GPIncludesNone); }},
        {QStringLiteral("Counting the consultant referrals"),
         [this, referrals] { referrals(*IBQuery3_, criteria_.ConsultantInList, criteria_.ConsultantIncludesNone); }},
        {QStringLiteral("Counting the whole practice"),
         [this] {
             IBQuery4_->close();
             IBQuery4_->paramByName(QStringLiteral("Date1")).setDateTime(criteria_.PeriodStart);
             IBQuery4_->paramByName(QStringLiteral("Date2")).setDateTime(criteria_.PeriodEnd);
             IBQuery4_->open();
         }},
    };
    // The companies' statement only while its figures are asked for: the report itself never waits on it.
    companyFigures_->reset();
    if (companiesWanted())
        steps.push_back({QStringLiteral("Counting each company's treatments"), [this] { runCompanies(); }});
    return steps;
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
