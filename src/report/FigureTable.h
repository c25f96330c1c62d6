#pragma once

#include "report/CompanyFigures.h"
#include "report/NarrativeTexts.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel::figuretable {

// The report's figures as rows and columns, the same for the workbook, the CSV file and the
// JSON's companies: a cell is a number of its kind, never a formatted text.
struct Cell {
    enum Kind { Empty, Text, Count, Money, Decimal };
    Kind kind = Empty;
    QString text;        // Text
    qint64 count = 0;    // Count
    Sum money;           // Money (a null sum is an Empty cell)
    double decimal = 0;  // Decimal: an average or a share, rounded to two decimals
};

struct Table {
    QList<QLatin1StringView> header;
    QList<QList<Cell>> rows;
};

// The columns' names, written once: the sheets' headings and, lower-cased, the JSON's names.
namespace column {
constexpr QLatin1StringView group{"Group"};
constexpr QLatin1StringView number{"Number"};
constexpr QLatin1StringView name{"Name"};
constexpr QLatin1StringView treatments{"Treatments"};
constexpr QLatin1StringView patients{"Patients"};
constexpr QLatin1StringView average{"Average"};
constexpr QLatin1StringView value{"Value"};
constexpr QLatin1StringView share{"Share"};
} // namespace column

// The names of the groups' rows, in order.
namespace group {
constexpr QLatin1StringView companies{"Selected companies"};
constexpr QLatin1StringView gp{"GP referrals"};
constexpr QLatin1StringView consultant{"Consultant referrals"};
constexpr QLatin1StringView practice{"All treatments of the practice"};
constexpr QLatin1StringView insurance{"Insurance treatments, all companies"};
} // namespace group

// The heading of the total row of the companies' table.
constexpr QLatin1StringView totalRow{"Total"};

// The four groups of figures, one row each but the practice's, which has two (all its
// treatments, and the insurance treatments of all companies): Group, Treatments, Patients,
// Average, Value, Share. The practice's rows have no patients and so no average. Share is
// per cent of all the practice's treatments in the period.
Table groups(const ReportFigures& figures);

// The companies' table: Number, Name, Treatments, Patients, Average, Value, Share; one row per
// company, then the total row (no number, the name "Total").
Table companies(const CompanyTable& table);

Cell countCell(qint64 count);
Cell moneyCell(const Sum& sum);
Cell decimalCell(std::optional<double> value);
Cell textCell(const QString& text);

} // namespace quorvel::figuretable
