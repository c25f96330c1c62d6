#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quorvel::criteria {

// "(" + each entry followed by "," with the last character then replaced by ")".
// An empty list gives ")": the "(" itself is replaced.
QString inList(const QStringList& entries);

// The IN-list entry of a company number: its decimal form.
QStringList companyEntries(const QList<qint32>& numbers);

// The IN-list entries of referral values: each in single quotes, inner quotes doubled. A
// null value (the lists' "(none)") has no entry: no IN-list matches a null.
QStringList referralEntries(const QStringList& values);

// The names text of the report: each name followed by one space (character 32), the last
// one included; empty for no names.
QString namesText(const QStringList& names);

// A company's name for the report; one the database keeps without a name is named by its number
// ("Company 22"), in the wizard and the batch report alike.
QString companyName(const QVariant& name, qint32 number);

// A grid value read as text. A null value cannot be: it raises the conversion message
// the user sees ("Could not convert variant of type (Null) into type (String)").
QString textOf(const QVariant& value);

} // namespace quorvel::criteria
