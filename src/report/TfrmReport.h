#pragma once

#include "platform/regional/RegionalSettings.h"
#include "report/Selection.h"
#include "report/StatementRunner.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace quorvel {

namespace fb {
class Database;
class Field;
class Query;
class Transaction;
} // namespace fb
namespace reporting {
struct Appendix;
class PageStore;
class PreviewWindow;
class Report;
class ReportDataset;
} // namespace reporting
class CompanyFigures;
struct CompanyTable;
struct ReportContent;
struct ReportFigures;
struct Selection;
struct StatisticsRow;

// The report holder: one per report. It carries the selection, the four statistics
// queries with their transactions, the report definition and its print steps. It is
// never shown itself; only the report's preview window is, which owns it from the moment
// it opens. Nothing of it is reached but through its functions.
class TfrmReport {
public:
    TfrmReport(fb::Database& db, RegionalSettings regional);
    ~TfrmReport();
    TfrmReport(const TfrmReport&) = delete;
    TfrmReport& operator=(const TfrmReport&) = delete;

    // The selection as the statements and the print steps read it.
    struct Criteria {
        QDateTime PeriodStart;
        QDateTime PeriodEnd;
        QString CompanyInList;
        QString GPInList;
        QString ConsultantInList;
        // "(none)" ticked: the patients without a referral value count too.
        bool GPIncludesNone = false;
        bool ConsultantIncludesNone = false;
        QString CompanyNames;
    };

    // The request, before the preview starts: sets the criteria from it.
    void setSelection(const Selection& selection);
    const Criteria& criteria() const { return criteria_; }
    // Criteria written as they stand, not made from a selection: an IN-list longer than a
    // selection makes, or one the server refuses.
    void setCriteria(const Criteria& criteria) { criteria_ = criteria; }

    // The four statistics queries, their transactions and the report. The holder owns them;
    // they live as long as it does.
    fb::Query& IBQuery1() const { return *IBQuery1_; }
    fb::Query& IBQuery2() const { return *IBQuery2_; }
    fb::Query& IBQuery3() const { return *IBQuery3_; }
    fb::Query& IBQuery4() const { return *IBQuery4_; }
    const fb::Transaction& querytrans() const { return *querytrans_; }
    const fb::Transaction& IBTransaction1() const { return *IBTransaction1_; }
    const fb::Transaction& IBTransaction2() const { return *IBTransaction2_; }
    const fb::Transaction& IBTransaction3() const { return *IBTransaction3_; }
    reporting::Report& QuickRep1() const { return *QuickRep1_; }

    // Field components of the four result rows
    fb::Field& IBQuery1NUM() const;
    fb::Field& IBQuery1SUBTOTAL() const;
    fb::Field& IBQuery1NUMACCOUNTS() const;
    fb::Field& IBQuery2NUM() const;
    fb::Field& IBQuery2SUBTOTAL() const;
    fb::Field& IBQuery2NUMACCOUNTS() const;
    fb::Field& IBQuery3NUM() const;
    fb::Field& IBQuery3SUBTOTAL() const;
    fb::Field& IBQuery3NUMACCOUNTS() const;
    fb::Field& IBQuery4NUM() const;
    fb::Field& IBQuery4VALUEALL() const;
    fb::Field& IBQuery4NUMINS() const;
    fb::Field& IBQuery4VALUEINS() const;

    // Handlers
    void QuickRep1BeforePrint(bool& printReport);
    void IBQuery1BeforeOpen(fb::Query& dataSet);
    void IBQuery1AfterClose(fb::Query& dataSet);
    void IBQuery2BeforeOpen(fb::Query& dataSet);
    void IBQuery2AfterClose(fb::Query& dataSet);
    void QRLabel11Print(QString& value);
    void QRLabel12Print(QString& value);
    void QRLabel13Print(QString& value);
    void QRLabel15Print(QString& value);
    void QRLabel17Print(QString& value);
    void QRLabel19Print(QString& value);
    void QRDBText3Print(QString& value);
    void QRDBText6Print(QString& value);
    void QRDBText9Print(QString& value);

    // Opens the holder's preview window, which takes the holder over and frees it when it
    // closes, and returns at once. The statements run apart, behind a progress window modal to
    // `asking`; then the report is laid out into the window. A failure of the run (RunCancelled
    // when the user cancelled it) closes the window and goes to `failed`, as does a failure of
    // printing from the window.
    static void preview(std::unique_ptr<TfrmReport> holder, QWidget* asking,
                        std::function<void(std::exception_ptr failure)> failed);
    // Closes the preview windows of the reports on `db` and frees their holders now, stopping
    // a run in flight: the connection is about to close.
    static void closePreviews(const fb::Database& db);

    // Lays the report out once, as printing would, into `store` (the batch report).
    void generate(reporting::PageStore& store);

    // The figures of the four current rows, as the print steps and the batch report read them.
    ReportFigures figures() const;

    const RegionalSettings& regional() const { return regional_; }

    // How many of the four statements run at once: the machine's cores, at least 2, at most 4,
    // unless the connection's extra attachments are turned off (1).
    int statementsAtOnce() const;
    // What the last run says about a server that refused the extra attachments (one status
    // bar line in the wizard); empty when there is nothing to say.
    QString attachmentsNote() const { return attachmentsNote_; }
    // Whom the preview's run gives that note, once its statements are over.
    void setNoteTaker(std::function<void(const QString& note)> taker) { noteTaker_ = std::move(taker); }

    // The companies' figures and the exports (TfrmReportExport.cpp): their statement runs in a generation
    // only while they are asked for (the companies page is on, or the caller asks).
    void setCompaniesAsked(bool asked) { companiesAsked_ = asked; }
    bool companiesWanted() const;
    // The table of the current generation's figures; runs the statement first when this
    // generation did not.
    CompanyTable companyTable();
    // What the current generation says, for the exports: figures, texts, the request and,
    // while asked for, the companies' table.
    ReportContent content();
    // The preview's toggles of the pages after the report.
    reporting::Appendix& selectionPage();
    reporting::Appendix& companiesPage();

private:
    Criteria criteria_;
    // Transactions are declared before the queries so that the queries close first
    // when the holder goes.
    std::unique_ptr<fb::Transaction> querytrans_, IBTransaction1_, IBTransaction2_, IBTransaction3_;
    std::unique_ptr<fb::Query> IBQuery1_, IBQuery2_, IBQuery3_, IBQuery4_;
    std::unique_ptr<reporting::Report> QuickRep1_;

    void defineReport();
    // The before-print step's statements, in their order.
    std::vector<StatementRunner::Step> beforePrintSteps();
    // What the selection page lists; the page follows the report while the report's appendix
    // is on (off unless the caller turns it on).
    Selection selection_;
    QString average(StatisticsRow ReportFigures::*group) const;
    RegionalSettings regional_;
    fb::Database& db_;
    fb::Query& statement(int i) const; // IBQuery1 to IBQuery4
    void closeStatement(int i);
    void bindStatement(int i, fb::Database& db);
    void openStatement(int i);
    void runAtOnce(); // on the runner's thread
    QString runningCaptions() const; // for the progress window, from its thread
    std::atomic<unsigned> runningStatements_{0}; // a bit a statement, while it runs at once
    QString attachmentsNote_;
    std::function<void(const QString& note)> noteTaker_;
    std::unique_ptr<reporting::ReportDataset> dataset_;
    QPointer<reporting::PreviewWindow> window_; // the preview window that owns the holder
    std::unique_ptr<CompanyFigures> companyFigures_;
    bool companiesAsked_ = false;
    void runCompanies(); // on the runner's thread, or here when no run is in flight
    reporting::Appendix companiesAppendix();
    void defineExports();
    // Runs the before-print step's statements. Last, so it goes first: a run still in flight
    // stops before the queries it reads go.
    std::unique_ptr<StatementRunner> runner_;
};

} // namespace quorvel
