#pragma once

#include "platform/regional/RegionalSettings.h"
#include "report/CompanyFigures.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace quorvel {

namespace reporting {
class PageStore;
}

namespace companiespage {

// The texts of one printed row: number, name, treatments, patients, average, value and share,
// in the user's regional formats (the share with a percent sign); blank where a figure has
// none (no value without a treatment, no average without a patient).
QStringList rowTexts(const CompanyRow& row, qint64 practiceNum, const RegionalSettings& regional);
// The total row's texts: no number, the name "Total", the report's first group.
QStringList totalTexts(const CompanyTable& table, const RegionalSettings& regional);

// Lays the companies page out after the pages already in `store`, in the report's fonts: the
// title "Figures by company", the period, and the table (a heading row, one row per company,
// the total in bold below a rule), running onto further pages as it needs, each with the
// heading row again. Every page ends with "Page N of M". A note follows the table when the
// rows do not add up to the total (an account counted by two companies).
void append(const CompanyTable& table, const QDate& periodStart, const QDate& periodEnd,
            const RegionalSettings& regional, reporting::PageStore& store, const QPaintDevice& device);

} // namespace companiespage
} // namespace quorvel
