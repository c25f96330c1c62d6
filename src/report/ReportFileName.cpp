/*
 * Proposes the saved report's file name from its period, using a month, a single day or a day
 * range, whichever fits.
 */
#include "report/ReportFileName.h"

namespace quorvel {

QString reportFileName(const QDate& periodStart, const QDate& periodEnd)
{
    const QString report = QStringLiteral("Insurance statistics ");
    // For 2026-02-01 to 2026-02-28, adding one month gives 2026-03-01, and one day less gives
    // 2026-02-28, the end: a whole month.
    const bool wholeMonth = periodStart.isValid() && periodStart.day() == 1
                            && periodEnd == periodStart.addMonths(1).addDays(-1);
    if (wholeMonth)
        return report + periodStart.toString(QStringLiteral("yyyy-MM"));
    if (periodStart == periodEnd)
        return report + periodStart.toString(Qt::ISODate);
    return report + periodStart.toString(Qt::ISODate) + QStringLiteral(" to ") + periodEnd.toString(Qt::ISODate);
}

} // namespace quorvel
