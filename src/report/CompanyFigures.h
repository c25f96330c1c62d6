#pragma once

#include "report/NarrativeTexts.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

namespace fb {
class Database;
class Query;
class Transaction;
} // namespace fb
struct Selection;

namespace statements {
// The companies statement: the company statement's figures for each company of the list, one
// row per company that has a treatment in the period (COMNUMBER, NUM, SUBTOTAL, NUMACCOUNTS).
// A treatment counts for the company of its patient account. Parameters: :date1, :date2.
QString companies(const QString& companyInList);
} // namespace statements

// One row of the companies' table: a ticked company and its figures in the period.
struct CompanyRow {
    qint32 number = 0;
    QString name;
    StatisticsRow figures;
};

// The table of the companies' figures, as the companies page, the workbook's "Companies" sheet
// and the JSON show it: one row per ticked company in the order ticked (a company without a
// treatment in the period with zeros and no value), and the total, which is the report's first
// group. The rows add up to the total unless a patient account belongs to two of the companies.
struct CompanyTable {
    QList<CompanyRow> rows;
    StatisticsRow total;
    qint64 practiceNum = 0; // all the practice's treatments in the period: the shares' base

    // The rows' sum: equal to `total` when no account is counted by two companies.
    StatisticsRow rowsSum() const;
};

// Share of all the practice's treatments in per cent, rounded to two decimals as the report
// rounds; 0 for a period without treatments.
double treatmentShare(qint64 num, qint64 practiceNum);
// Treatments per patient rounded to two decimals; none when there is no patient.
std::optional<double> averagePerPatient(const StatisticsRow& row);
// Two sums added exactly when both are exact decimals; null plus null stays null.
Sum addSums(const Sum& a, const Sum& b);

// Runs the companies statement on a transaction of its own (read-only, read-committed) and
// keeps its rows until the next run. Only run when the companies' figures are asked for.
class CompanyFigures {
public:
    explicit CompanyFigures(fb::Database& db);
    ~CompanyFigures();
    CompanyFigures(const CompanyFigures&) = delete;
    CompanyFigures& operator=(const CompanyFigures&) = delete;

    // Runs the statement for the selection's companies in its period; a failure passes out.
    void run(const QString& companyInList, const QDateTime& start, const QDateTime& end);
    bool hasRun() const { return ran_; }
    // Forgets the last run's rows (a new generation begins).
    void reset() { ran_ = false; }

    // The table for the selection, with the report's figures for its total and its shares.
    CompanyTable table(const Selection& selection, const ReportFigures& report) const;

private:
    std::unique_ptr<fb::Transaction> transaction_;
    std::unique_ptr<fb::Query> query_;
    QList<CompanyRow> fetched_; // number and figures only
    bool ran_ = false;
};

} // namespace quorvel
