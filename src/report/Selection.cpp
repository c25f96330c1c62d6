/*
 * Turns the ticked lists into the statements' IN-list texts and the names text through the
 * criteria helpers: companies by number, referral values quoted.
 */
#include "report/Selection.h"

#include "report/SelectionCriteria.h"

namespace quorvel {

QString Selection::companyInList() const
{
    return criteria::inList(criteria::companyEntries(companyNumbers));
}

QString Selection::gpInList() const
{
    return criteria::inList(criteria::referralEntries(gpReferrals));
}

QString Selection::consultantInList() const
{
    return criteria::inList(criteria::referralEntries(consultantReferrals));
}

QString Selection::companyNamesText() const
{
    return criteria::namesText(companyNames);
}

} // namespace quorvel
