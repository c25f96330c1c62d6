#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// One report request: the period and what was ticked on the three lists. The wizard and the
// batch report each build one and hand it to the report holder in one call.
struct Selection {
    QDate periodStart, periodEnd; // whole days, both included
    QList<qint32> companyNumbers;
    QStringList companyNames; // one per company number, in the same order
    // A null QString stands for the patients without a referral value (the lists' "(none)");
    // an empty one for the empty value ("(blank)").
    QStringList gpReferrals, consultantReferrals;

    // The IN-list texts of the statistics statements: "(23,24)", "('GP','O''Neill')"; ")"
    // for an empty list. The null referral value has no entry.
    QString companyInList() const;
    QString gpInList() const;
    QString consultantInList() const;
    // Each company name followed by one space; empty when no company is chosen.
    QString companyNamesText() const;
};

} // namespace quorvel
