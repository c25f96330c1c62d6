#pragma once

#include "platform/reporting/Report.h"

#include <QFont>

namespace quorvel {

// The report's font: "Arial" (Liberation Sans, its metric twin, where Arial is missing),
// with Droid Sans Fallback for the characters it has no glyph for, such as the full-width
// yen sign of a Japanese currency format.
QFont reportFont(int points, bool bold = false);

// The statistics report's bands as they are laid out on the page: every element with its
// place, font and size rule. What the composed labels and the data-bound figures print is
// attached by name by the report holder.
reporting::Band titleBandLayout();
reporting::Band detailBandLayout();
// Pages after the first begin with the report's title and its period line
// (`PageHeaderPeriod`, composed as the first page's); every page of a report of more than one
// ends with "Page N of M".
reporting::Band pageHeaderBandLayout();
reporting::Band pageFooterBandLayout();

// Where a page's number stands at its foot: the report's and the Selection pages' alike.
inline constexpr double pageNumberTop = 3.04;     // mm below the footer's top
inline constexpr double pageNumberLeft = 2.91;    // mm from the left margin
inline constexpr double pageNumberWidth = 180.71; // ends under the third group's values

} // namespace quorvel
