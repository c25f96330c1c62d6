#pragma once

#include "platform/regional/RegionalSettings.h"
#include "report/ReportContent.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

// The report as an .xlsx workbook: a sheet "Report" (the title, the period as two dates, the
// groups of figures as numbers, the report's texts), a sheet "Selection" (the companies by
// number and name, the GP and the consultant referral values, "(none)" and "(blank)" spelled
// out) and, when the content has the companies' table, a sheet "Companies". Counts carry the
// format "0", values the user's currency format, averages and shares "0.00", dates the short
// date format.
QByteArray reportWorkbook(const ReportContent& content, const RegionalSettings& regional);

// The names of the sheets and of the labels in the first column of "Report".
namespace sheet {
inline const QString report = QStringLiteral("Report");
inline const QString selection = QStringLiteral("Selection");
inline const QString companies = QStringLiteral("Companies");
} // namespace sheet

// Excel's number format for the regional currency format: "\"£\"#,##0.00", "#,##0.00\\ \"€\"",
// with its negative section by the regional negative pattern.
QString excelMoneyFormat(const RegionalSettings& regional);
// Excel's date format for the regional short date format ("dd/mm/yyyy").
QString excelDateFormat(const RegionalSettings& regional);

} // namespace quorvel
