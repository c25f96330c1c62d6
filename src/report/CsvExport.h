#pragma once

#include "platform/regional/RegionalSettings.h"
#include "report/NarrativeTexts.h"

#include <QByteArray>
#include <QChar>

namespace quorvel {

// The report's groups of figures as CSV: one header row, then one row per group (the
// practice's two), UTF-8 without a byte order mark, lines ended by CR LF, a field quoted only
// when it holds the separator, a quote or a line break, a quote inside doubled (RFC 4180).
// Numbers are plain: no currency symbol, no thousands separator, the regional decimal mark.
// Where that mark is a comma the fields are separated by semicolons, as a spreadsheet of that
// locale expects; otherwise by commas.
QByteArray csvFigures(const ReportFigures& figures, const RegionalSettings& regional);

// The separator a spreadsheet in the locale expects between fields.
QChar csvSeparator(const RegionalSettings& regional);

} // namespace quorvel
