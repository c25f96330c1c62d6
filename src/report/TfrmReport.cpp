#include "report/TfrmReport.h"

#include "platform/app/Seams.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/reporting/Report.h"
#include "report/CompanyFigures.h"
#include "report/NarrativeTexts.h"
#include "report/Selection.h"
#include "report/StatementRunner.h"
#include "report/StatisticsStatements.h"

namespace quorvel {

TfrmReport::TfrmReport(fb::Database& db, RegionalSettings regional) : regional_(std::move(regional)), db_(db)
{
    // All four only read, and read-committed: a read-only read-committed transaction holds
    // back no garbage collection of the live database, however long the preview stays open.
    const QStringList readCommitted{QStringLiteral("read"), QStringLiteral("read_committed"),
                                    QStringLiteral("rec_version"), QStringLiteral("nowait")};
    querytrans = std::make_unique<fb::Transaction>(&db);
    IBTransaction1 = std::make_unique<fb::Transaction>(&db);
    IBTransaction2 = std::make_unique<fb::Transaction>(&db);
    IBTransaction3 = std::make_unique<fb::Transaction>(&db);
    for (auto* t : {querytrans.get(), IBTransaction1.get(), IBTransaction2.get(), IBTransaction3.get()})
        t->setParams(readCommitted);

    auto makeQuery = [&db](fb::Transaction* transaction) {
        auto query = std::make_unique<fb::Query>();
        query->setDatabase(&db);
        query->setTransaction(transaction);
        return query;
    };
    IBQuery1 = makeQuery(querytrans.get());
    IBQuery2 = makeQuery(IBTransaction1.get());
    IBQuery3 = makeQuery(IBTransaction2.get());
    IBQuery4 = makeQuery(IBTransaction3.get());
    IBQuery1->beforeOpen = [this](fb::Query& q) { IBQuery1BeforeOpen(q); };
    IBQuery1->afterClose = [this](fb::Query& q) { IBQuery1AfterClose(q); };
    for (fb::Query* q : {IBQuery2.get(), IBQuery3.get()}) {
        q->beforeOpen = [this](fb::Query& dataSet) { IBQuery2BeforeOpen(dataSet); };
        q->afterClose = [this](fb::Query& dataSet) { IBQuery2AfterClose(dataSet); };
    }
    // Replaced before every open; only the whole-practice statement runs as created.
    IBQuery1->setSql(statements::company(QStringLiteral("(0)")));
    IBQuery2->setSql(statements::referral(QStringLiteral("(0)"), QStringLiteral("('')")));
    IBQuery3->setSql(statements::referral(QStringLiteral("(0)"), QStringLiteral("('')")));
    IBQuery4->setSql(statements::wholePractice);

    defineReport();
    runner_ = std::make_unique<StatementRunner>(db);
    companyFigures_ = std::make_unique<CompanyFigures>(db);
    QuickRep1->stopBeforePrint = [this] { runner_->cancel(); };
}

TfrmReport::~TfrmReport() = default;

void TfrmReport::setSelection(const Selection& selection)
{
    selection_ = selection;
    CompanyInList = selection.companyInList();
    GPInList = selection.gpInList();
    ConsultantInList = selection.consultantInList();
    GPIncludesNone = selection.gpReferrals.contains(QString());
    ConsultantIncludesNone = selection.consultantReferrals.contains(QString());
    CompanyNames = selection.companyNamesText();
    PeriodStart = QDateTime(selection.periodStart, QTime(0, 0));
    PeriodEnd = QDateTime(selection.periodEnd, QTime(0, 0));
    // What a PDF of the report says about itself: the period, and the database it counts.
    QuickRep1->document.title = QStringLiteral("Insurance statistics ") + formatShortDate(selection.periodStart, regional_)
                                + QStringLiteral(" to ") + formatShortDate(selection.periodEnd, regional_);
    QuickRep1->document.subject = db_.databaseName();
}

fb::Field& TfrmReport::IBQuery1NUM() const { return IBQuery1->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery1SUBTOTAL() const { return IBQuery1->fieldByName(QStringLiteral("SUBTOTAL")); }
fb::Field& TfrmReport::IBQuery1NUMACCOUNTS() const { return IBQuery1->fieldByName(QStringLiteral("NUMACCOUNTS")); }
fb::Field& TfrmReport::IBQuery2NUM() const { return IBQuery2->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery2SUBTOTAL() const { return IBQuery2->fieldByName(QStringLiteral("SUBTOTAL")); }
fb::Field& TfrmReport::IBQuery2NUMACCOUNTS() const { return IBQuery2->fieldByName(QStringLiteral("NUMACCOUNTS")); }
fb::Field& TfrmReport::IBQuery3NUM() const { return IBQuery3->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery3SUBTOTAL() const { return IBQuery3->fieldByName(QStringLiteral("SUBTOTAL")); }
fb::Field& TfrmReport::IBQuery3NUMACCOUNTS() const { return IBQuery3->fieldByName(QStringLiteral("NUMACCOUNTS")); }
fb::Field& TfrmReport::IBQuery4NUM() const { return IBQuery4->fieldByName(QStringLiteral("NUM")); }
fb::Field& TfrmReport::IBQuery4VALUEALL() const { return IBQuery4->fieldByName(QStringLiteral("VALUEALL")); }
fb::Field& TfrmReport::IBQuery4NUMINS() const { return IBQuery4->fieldByName(QStringLiteral("NUMINS")); }
fb::Field& TfrmReport::IBQuery4VALUEINS() const { return IBQuery4->fieldByName(QStringLiteral("VALUEINS")); }

// The four statements run, in this order and each in its transaction, on the runner's thread,
// so the windows stay alive and the run can be cancelled.
void TfrmReport::QuickRep1BeforePrint(bool& /*printReport*/)
{
    seams().cursor->setDefault();

    auto referrals = [this](fb::Query& query, const QString& referralInList, bool includesNone) {
        query.close();
        query.setSql(statements::referral(CompanyInList, referralInList, includesNone));
        query.param(0).setDateTime(PeriodStart);
        query.param(1).setDateTime(PeriodEnd);
        query.open();
    };
    std::vector<StatementRunner::Step> steps{
        {QStringLiteral("Counting the selected companies' treatments"),
         [this] {
             IBQuery1->close();
             IBQuery1->setSql(statements::company(CompanyInList));
             IBQuery1->param(0).setDateTime(PeriodStart);
             IBQuery1->param(1).setDateTime(PeriodEnd);
             IBQuery1->open();
         }},
        {QStringLiteral("Counting the GP referrals"), [&] { referrals(*IBQuery2, GPInList, GPIncludesNone); }},
        {QStringLiteral("Counting the consultant referrals"), [&] { referrals(*IBQuery3, ConsultantInList, ConsultantIncludesNone); }},
        {QStringLiteral("Counting the whole practice"),
         [this] {
             IBQuery4->close();
             IBQuery4->paramByName(QStringLiteral("Date1")).setDateTime(PeriodStart);
             IBQuery4->paramByName(QStringLiteral("Date2")).setDateTime(PeriodEnd);
             IBQuery4->open();
         }},
    };
    companyFigures_->reset();
    if (companiesWanted())
        steps.push_back({QStringLiteral("Counting each company's treatments"), [this] { runCompanies(); }});
    runner_->run(steps);
}

void TfrmReport::IBQuery1BeforeOpen(fb::Query&)
{
    if (!querytrans->inTransaction())
        querytrans->startTransaction();
}

void TfrmReport::IBQuery1AfterClose(fb::Query&)
{
    if (querytrans->inTransaction())
        querytrans->commit();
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
