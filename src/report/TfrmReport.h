#pragma once

#include "platform/regional/RegionalSettings.h"
#include "report/Selection.h"

#include <QDateTime>
#include <QString>

#include <memory>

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
class Report;
class ReportDataset;
} // namespace reporting
class CompanyFigures;
struct CompanyTable;
struct ReportContent;
struct ReportFigures;
struct Selection;
struct StatisticsRow;
class StatementRunner;

// The report holder: one per report. It carries the selection, the four statistics
// queries with their transactions, the report definition and its print steps. It is
// never shown itself; only the report's preview window is.
class TfrmReport {
public:
    TfrmReport(fb::Database& db, RegionalSettings regional);
    ~TfrmReport();
    TfrmReport(const TfrmReport&) = delete;
    TfrmReport& operator=(const TfrmReport&) = delete;

    // The request, before the preview starts: sets the six fields below from it.
    void setSelection(const Selection& selection);

    // The selection as the statements and the print steps read it
    QDateTime PeriodStart;
    QDateTime PeriodEnd;
    QString CompanyInList;
    QString GPInList;
    QString ConsultantInList;
    // "(none)" ticked: the patients without a referral value count too.
    bool GPIncludesNone = false;
    bool ConsultantIncludesNone = false;
    QString CompanyNames;

    // Transactions are declared before the queries so that the queries close first
    // when the holder goes.
    std::unique_ptr<fb::Transaction> querytrans, IBTransaction1, IBTransaction2, IBTransaction3;
    std::unique_ptr<fb::Query> IBQuery1, IBQuery2, IBQuery3, IBQuery4;
    std::unique_ptr<reporting::Report> QuickRep1;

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

    // Opens the preview window, generates the report into it and returns when the window
    // has been closed (or the application is ending). A failure while generating passes out.
    void preview();

    // Lays the report out once, as printing would, into `store` (the batch report).
    void generate(reporting::PageStore& store);

    // The figures of the four current rows, as the print steps and the batch report read them.
    ReportFigures figures() const;

    const RegionalSettings& regional() const { return regional_; }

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
    void defineReport();
    // What the selection page lists; the page follows the report while the report's appendix
    // is on (off unless the caller turns it on).
    Selection selection_;
    QString average(StatisticsRow ReportFigures::*group) const;
    RegionalSettings regional_;
    const fb::Database& db_;
    std::unique_ptr<reporting::ReportDataset> dataset_;
    std::unique_ptr<StatementRunner> runner_; // runs the before-print step's statements
    std::unique_ptr<CompanyFigures> companyFigures_;
    bool companiesAsked_ = false;
    void runCompanies(); // on the runner's thread, or here when no run is in flight
    reporting::Appendix companiesAppendix();
    void defineExports();
};

} // namespace quorvel
