/*
 * Builds the batch report's command line from a target and a selection: the connection, the period
 * as ISO dates, the output PDF, then repeated options for each company number, GP referral and
 * consultant referral.
 */
#pragma once

#include "Workload.h"

namespace quorvel::bench {

// The batch report's arguments for the selection, writing a PDF to `pdf`.
inline QStringList batchArguments(const Target& target, const Selection& s, const QString& pdf)
{
    QStringList a{QStringLiteral("--database"), target.connectString(),
                  QStringLiteral("--from"),     s.from.toString(Qt::ISODate),
                  QStringLiteral("--to"),       s.to.toString(Qt::ISODate),
                  QStringLiteral("--pdf"),      pdf};
    // Each value gets its own flag, so companies 3 and 7 add "--company 3 --company 7"; an empty
    // list adds nothing.
    for (qint32 c : s.companies)
        a << QStringLiteral("--company") << QString::number(c);
    for (const QString& r : s.gpReferrals)
        a << QStringLiteral("--gp-referral") << r;
    for (const QString& r : s.consultantReferrals)
        a << QStringLiteral("--consultant-referral") << r;
    return a;
}

} // namespace quorvel::bench
