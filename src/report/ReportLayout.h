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

} // namespace quorvel
