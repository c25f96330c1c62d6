/*
 * Gathers the treatment figures per insurance company. statements::companies builds the grouped
 * query, and CompanyFigures::run executes it in its own read-only transaction and keeps the rows.
 * table then arranges those rows in the selection's order, together with the report's totals. A
 * Sum keeps its value and, when the database gives an exact decimal, its text, and addSums adds
 * those texts digit for digit. treatmentShare and averagePerPatient round to two places with
 * halves away from zero.
 */
#include "report/CompanyFigures.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/Selection.h"
#include "report/StatisticsStatements.h"

#include <QHash>

#include <algorithm>

#include <cmath>

namespace quorvel {

namespace statements {

QString companies(const QString& companyInList)
{
    // A join on the account's own row: an account is one PATPER row (its key), so each
    // treatment counts for exactly one company, the one of its account. (A derived table of
    // distinct pairs gives the same rows, but the server then reads it once per treatment.)
    return QStringLiteral("select patper.comnumber as ComNumber, count(*) as Num, sum(charge) as SubTotal, "
                          "count(distinct pattreat.accnumber) as numAccounts from pattreat join patper on "
                          "patper.accnumber = pattreat.accnumber where ")
           + inCondition(QStringLiteral("patper.comnumber"), companyInList)
           + QStringLiteral(" and ishealthtreat = '1' and pattreat.dat_ between :date1 and :date2 "
                            "group by patper.comnumber");
}

} // namespace statements

namespace {

// A decimal text ("-1234.5") as a mantissa and its number of decimals.
bool parseDecimal(const QString& text, qint64& mantissa, int& decimals)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // The decimals are the characters after the point. For "-1234.5" the point is at 5 of 7,
    // giving 1 decimal and a mantissa of -12345.
    decimals = point < 0 ? 0 : int(text.size() - point - 1);
    bool ok = false;
    mantissa = QString(text).remove(QLatin1Char('.')).toLongLong(&ok);
    // Empty text fails, and toLongLong fails on stray characters or overflow.
    return ok && !text.isEmpty();
}

QString decimalText(qint64 mantissa, int decimals)
{
    QString digits = QString::number(mantissa < 0 ? -mantissa : mantissa);
    if (decimals > 0) {
        // Padding keeps a digit before the point: mantissa 5 with 2 decimals becomes "005", then
        // "0.05".
        digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    return mantissa < 0 ? QLatin1Char('-') + digits : digits;
}

Sum sumOf(const fb::Field& field)
{
    if (field.isNull())
        return {};
    qint64 mantissa = 0;
    int scale = 0;
    // The exact text is kept only when the field reports an exact decimal; otherwise only the
    // value is kept.
    return {field.asFloat(), field.exactDecimal(mantissa, scale) ? field.asString() : QString()};
}

long double roundedTwo(long double value)
{
    return std::round(value * 100.0L) / 100.0L; // a half away from zero, as the report prints
}

} // namespace

Sum addSums(const Sum& a, const Sum& b)
{
    if (!a.value)
        return b;
    if (!b.value)
        return a;
    const long double value = *a.value + *b.value;
    qint64 ma = 0, mb = 0;
    int da = 0, db = 0;
    // If either side lacks a usable exact text, the sum keeps only the value.
    if (a.exact.isEmpty() || b.exact.isEmpty() || !parseDecimal(a.exact, ma, da) || !parseDecimal(b.exact, mb, db))
        return Sum(value);
    // The side with fewer decimals is scaled up. For example, "1.5" + "2.25" gives 150 + 225 = 375
    // with 2 decimals, which is "3.75".
    for (; da < db; ++da)
        ma *= 10;
    for (; db < da; ++db)
        mb *= 10;
    return Sum(value, decimalText(ma + mb, da));
}

StatisticsRow CompanyTable::rowsSum() const
{
    StatisticsRow sum;
    for (const CompanyRow& row : rows) {
        sum.num += row.figures.num;
        sum.numAccounts += row.figures.numAccounts;
        sum.subtotal = addSums(sum.subtotal, row.figures.subtotal);
    }
    return sum;
}

double treatmentShare(qint64 num, qint64 practiceNum)
{
    // A practice with no treatments gives a share of 0 instead of dividing by zero.
    if (practiceNum == 0)
        return 0;
    return double(roundedTwo(static_cast<long double>(num) / static_cast<long double>(practiceNum) * 100.0L));
}

std::optional<double> averagePerPatient(const StatisticsRow& row)
{
    if (row.numAccounts == 0)
        return std::nullopt;
    // For example, 7 treatments over 3 accounts is 2.333…, which becomes 2.33.
    return double(roundedTwo(static_cast<long double>(row.num) / static_cast<long double>(row.numAccounts)));
}

CompanyFigures::CompanyFigures(fb::Database& db)
    : transaction_(std::make_unique<fb::Transaction>(&db)), query_(std::make_unique<fb::Query>())
{
    transaction_->setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                             QStringLiteral("nowait")});
    query_->setDatabase(&db);
    query_->setTransaction(transaction_.get());
}

CompanyFigures::~CompanyFigures() = default;

void CompanyFigures::run(const QString& companyInList, const QDateTime& start, const QDateTime& end)
{
    // ran_ is cleared first, so it stays false if the query throws.
    ran_ = false;
    fetched_.clear();
    query_->close();
    // Any open transaction is committed, so the new read-committed transaction starts fresh.
    if (transaction_->inTransaction())
        transaction_->commit();
    transaction_->startTransaction();
    query_->setSql(statements::companies(companyInList));
    // The parameters are set by position: first :date1, then :date2.
    query_->param(0).setDateTime(start);
    query_->param(1).setDateTime(end);
    query_->open();
    for (; !query_->eof(); query_->next())
        fetched_ << CompanyRow{qint32(query_->fieldByName(QStringLiteral("COMNUMBER")).asInteger()),
                               {},
                               {query_->fieldByName(QStringLiteral("NUM")).asInteger(),
                                sumOf(query_->fieldByName(QStringLiteral("SUBTOTAL"))),
                                query_->fieldByName(QStringLiteral("NUMACCOUNTS")).asInteger()}};
    query_->close();
    transaction_->commit();
    ran_ = true;
}

CompanyTable CompanyFigures::table(const Selection& selection, const ReportFigures& report) const
{
    // A selected company without treatments in the period gets a default row.
    QHash<qint32, StatisticsRow> byNumber;
    for (const CompanyRow& row : fetched_)
        byNumber.insert(row.number, row.figures);
    CompanyTable table;
    for (qsizetype i = 0; i < selection.companyNumbers.size(); ++i) {
        const qint32 number = selection.companyNumbers[i];
        // A company ticked twice (in a hand-made request) is one row: its treatments once.
        if (std::any_of(table.rows.cbegin(), table.rows.cend(), [number](const CompanyRow& r) { return r.number == number; }))
            continue;
        // If there are fewer names than numbers, value(i) gives an empty name rather than failing.
        table.rows << CompanyRow{number, selection.companyNames.value(i), byNumber.value(number)};
    }
    // The total comes from the report's figures, not from rowsSum; the page compares the two.
    table.total = report.companies;
    table.practiceNum = report.practice.num;
    return table;
}

} // namespace quorvel
