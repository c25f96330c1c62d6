#pragma once

#include <QString>

namespace quorvel::statements {

// "column in " + the IN-list text. A list longer than the server takes in one IN-list
// becomes several, joined by "or" inside one bracket, so it selects the same rows:
// "(column in (...) or column in (...))".
QString inCondition(const QString& column, const QString& inList);

// The company statement: insurance treatments in the period of the listed companies'
// patient accounts. Parameters: :date1, :date2.
QString company(const QString& companyInList);

// The referral statement: as the company statement, restricted to accounts whose
// referral is in the list. With `includesNone` the accounts without a referral value count
// too: "(referral in (...) or referral is null)", or "referral is null" alone for a list
// without values (")"); without it the text is the one of the list alone.
QString referral(const QString& companyInList, const QString& referralInList, bool includesNone = false);

// The whole-practice statement: all treatments of the period and the insurance ones.
// Its three date1 markers and three date2 markers are bound by name.
extern const QString wholePractice;

} // namespace quorvel::statements
