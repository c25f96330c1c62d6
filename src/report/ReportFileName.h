#pragma once

#include <QDate>
#include <QString>

namespace quorvel {

// The name a saved file of the statistics report is proposed under, without its suffix: the
// report and its period, in dates that sort and read the same in every language. A period of
// one whole calendar month is that month ("Insurance statistics 2026-11"); any other gives
// both days ("Insurance statistics 2026-01-01 to 2026-03-31").
QString reportFileName(const QDate& periodStart, const QDate& periodEnd);

} // namespace quorvel
