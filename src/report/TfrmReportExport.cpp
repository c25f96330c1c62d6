// The companies' figures (one more statement, run only while they are asked for) and what the
// exports write.
#include "report/TfrmReport.h"

#include "platform/core/Error.h"
#include "platform/firebird/Query.h"
#include "platform/reporting/Report.h"
#include "report/CompaniesPage.h"
#include "report/CompanyFigures.h"
#include "report/CsvExport.h"
#include "report/ReportContent.h"
#include "report/StatementRunner.h"
#include "report/WorkbookExport.h"

namespace quorvel {

namespace {

const QString companiesCaption = QStringLiteral("Companies page");
const QString selectionCaption = QStringLiteral("Selection page");

reporting::Appendix& appendixNamed(reporting::Report& report, const QString& caption)
{
    for (reporting::Appendix& appendix : report.appendices)
        if (appendix.caption == caption)
            return appendix;
    qFatal("The report has no %s", qPrintable(caption));
}

} // namespace

bool TfrmReport::companiesWanted() const
{
    return companiesAsked_ || appendixNamed(*QuickRep1_, companiesCaption).on;
}

reporting::Appendix& TfrmReport::selectionPage()
{
    return appendixNamed(*QuickRep1_, selectionCaption);
}

reporting::Appendix& TfrmReport::companiesPage()
{
    return appendixNamed(*QuickRep1_, companiesCaption);
}

// The companies page follows the report directly, before the selection page. Turned on in a
// preview whose generation did not count the companies, it runs their statement then.
reporting::Appendix TfrmReport::companiesAppendix()
{
    return {companiesCaption, QStringLiteral("companies-page"), false,
            [this](reporting::PageStore& store, const QPaintDevice& device) {
                companiespage::append(companyTable(), criteria_.PeriodStart.date(), criteria_.PeriodEnd.date(), regional_, store, device);
            },
            {}};
}

// Export from the preview: a workbook of everything, or the CSV of the groups of figures.
void TfrmReport::defineExports()
{
    QuickRep1_->exporter = reporting::Export{
        {QStringLiteral("Excel workbook (*.xlsx)"), QStringLiteral("CSV, the groups of figures (*.csv)")},
        [this](int filter) {
            if (filter == 0)
                return reportWorkbook(content(), regional_);
            IBQuery1_->first();
            return csvFigures(figures(), regional_);
        }};
}

void TfrmReport::runCompanies()
{
    companyFigures_->run(criteria_.CompanyInList, criteria_.PeriodStart, criteria_.PeriodEnd);
}

CompanyTable TfrmReport::companyTable()
{
    if (!companyFigures_->hasRun())
        runner_->run({{QStringLiteral("Counting each company's treatments"), [this] { runCompanies(); }}});
    IBQuery1_->first(); // the generation stepped past the report's single row
    return companyFigures_->table(selection_, figures());
}

ReportContent TfrmReport::content()
{
    IBQuery1_->first(); // the generation stepped past the report's single row
    ReportContent c;
    c.selection = selection_;
    c.figures = figures();
    QRLabel11Print(c.periodText);
    QRLabel12Print(c.practiceText);
    QRLabel13Print(c.selectionText);
    QString average;
    for (auto step : {&TfrmReport::QRLabel15Print, &TfrmReport::QRLabel17Print, &TfrmReport::QRLabel19Print}) {
        (this->*step)(average);
        c.averages << average;
    }
    if (companiesWanted())
        c.companies = companyTable();
    return c;
}

} // namespace quorvel
