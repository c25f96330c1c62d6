// bench-companies [--runs N] NAME=PATH...
//
// The companies page's one more statement against the report's own four, on practice
// databases (the medium and the large one): every company ticked, over the databases' whole
// history and over their last year. Each round runs the report's before-print step (the four
// statements, as the preview does) and then the companies statement alone, on the same
// connection, and checks that the companies' rows add up to the report's first group. Prints
// a Markdown table of the medians (wall time: the server's work is the time) and the median of
// the round-by-round ratios, companies statement over the four.
#include "Samples.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/CompanyFigures.h"
#include "report/NarrativeTexts.h"
#include "report/Selection.h"
#include "report/TfrmReport.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace quorvel;
using bench::Samples;
using bench::Stopwatch;

namespace {

QList<qint32> allCompanies(fb::Database& db)
{
    fb::Transaction transaction(&db);
    fb::Query query;
    query.setDatabase(&db);
    query.setTransaction(&transaction);
    query.setSql(QStringLiteral("select comnumber from healthco order by comnumber"));
    query.open();
    QList<qint32> numbers;
    for (; !query.eof(); query.next())
        numbers << qint32(query.fieldByName(QStringLiteral("COMNUMBER")).asInteger());
    query.close();
    transaction.commit();
    return numbers;
}

struct Case {
    QString name;
    QDate from, to;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (args.size() >= 2 && args[0] == QLatin1String("--runs")) {
        runs = args[1].toInt();
        args = args.mid(2);
    }
    if (args.isEmpty() || runs < 1) {
        std::fprintf(stderr, "usage: bench-companies [--runs N] NAME=PATH...\n");
        return 2;
    }
    std::printf("| Database, period | Report's four statements (s) | Companies statement (s) | Companies / four |\n"
                "|---|---:|---:|---:|\n");
    for (const QString& arg : args) {
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        fb::Database db;
        db.setDatabaseName(QStringLiteral("localhost:") + arg.section(QLatin1Char('='), 1));
        db.setParam(QStringLiteral("user_name"), qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")));
        db.setParam(QStringLiteral("password"), qEnvironmentVariable("ISC_PASSWORD"));
        db.open();
        Selection selection;
        selection.companyNumbers = allCompanies(db);
        for (qint32 number : selection.companyNumbers)
            selection.companyNames << QStringLiteral("Company %1").arg(number);
        selection.gpReferrals = {QStringLiteral("Self")};
        selection.consultantReferrals = {QStringLiteral("Self")};
        for (const Case& c : {Case{QStringLiteral("whole history"), QDate(2000, 1, 1), QDate(2024, 12, 31)},
                              Case{QStringLiteral("2024"), QDate(2024, 1, 1), QDate(2024, 12, 31)}}) {
            selection.periodStart = c.from;
            selection.periodEnd = c.to;
            Samples four, companies;
            for (int round = 0; round <= runs; ++round) { // round 0 warms the server's cache
                TfrmReport holder(db, RegionalSettings{});
                holder.setSelection(selection);
                Stopwatch watch;
                watch.start();
                bool print = true;
                holder.QuickRep1BeforePrint(print);
                watch.stop();
                CompanyFigures figures(db);
                Stopwatch companiesWatch;
                companiesWatch.start();
                figures.run(holder.criteria().CompanyInList, holder.criteria().PeriodStart, holder.criteria().PeriodEnd);
                companiesWatch.stop();
                const ReportFigures report = holder.figures();
                const StatisticsRow sum = figures.table(selection, report).rowsSum();
                if (sum.num != report.companies.num || sum.numAccounts != report.companies.numAccounts
                    || sum.subtotal.exact != report.companies.subtotal.exact) {
                    std::fprintf(stderr, "%s, %s: the companies' rows do not add up to the first group\n",
                                 qPrintable(name), qPrintable(c.name));
                    return 1;
                }
                if (round > 0) {
                    four.add(watch.seconds());
                    companies.add(companiesWatch.seconds());
                }
            }
            std::printf("| %s, %s | %.2f | %.2f | %.2f |\n", qPrintable(name), qPrintable(c.name), four.median(),
                        companies.median(), companies.pairedRatio(four));
            std::fflush(stdout);
        }
        db.close();
    }
    return 0;
}
