#pragma once

#include "platform/regional/RegionalSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace quorvel {

// A sum of charges as the server gave it: null when it is over no rows. The texts compute
// with its value; the batch report's JSON keeps the exact decimal text of an exact numeric.
struct Sum {
    Sum() = default;
    Sum(std::nullopt_t) {}
    Sum(long double v) : value(v) {}
    Sum(std::optional<long double> v) : value(v) {}
    Sum(long double v, QString exactText) : value(v), exact(std::move(exactText)) {}

    std::optional<long double> value;
    QString exact; // empty for null and for a floating-point column
};

// The single row of a statistics query for a group of treatments (IBQuery1..3).
struct StatisticsRow {
    qint64 num = 0;
    Sum subtotal;
    qint64 numAccounts = 0;
};

// The single row of the whole-practice query (IBQuery4).
struct PracticeRow {
    qint64 num = 0;
    Sum valueAll;
    qint64 numIns = 0;
    Sum valueIns;
};

// Every figure of one generation of the report: the print steps and the batch report's JSON
// read them alike.
struct ReportFigures {
    StatisticsRow companies;  // IBQuery1
    StatisticsRow gp;         // IBQuery2
    StatisticsRow consultant; // IBQuery3
    PracticeRow practice;     // IBQuery4
};

// The texts the report's print steps compose. A null sum reads as 0. When the period holds
// no treatment at all (practice NUM 0) a percentage prints as 0 in its own format.

// QRLabel11Print: "Period: <start> to <end>", dates alone in the short date format.
QString periodLine(const QDateTime& start, const QDateTime& end, const RegionalSettings& settings);

// QRLabel12Print: the whole-practice paragraph.
QString practiceParagraph(const PracticeRow& practice, const RegionalSettings& settings);
// Its figures as it prints them (the two money texts, the percentage with its sign): the
// parts of it that a line never breaks.
QStringList practiceParagraphFigures(const PracticeRow& practice, const RegionalSettings& settings);

// QRLabel13Print: the selection paragraph; companyNames is used as given (each name followed
// by one space).
QString selectionParagraph(const QString& companyNames, qint64 selectedNum, const PracticeRow& practice,
                           const RegionalSettings& settings);

// QRLabel15Print, QRLabel17Print, QRLabel19Print: NUM / NUMACCOUNTS as "%8.2f"; empty when
// the group has no patients or on any error.
QString averageText(const StatisticsRow& row, const RegionalSettings& settings);

} // namespace quorvel
