/*
 * Renders a selection as IN-list fragments and report text, and reads grid values, naming an
 * unnamed company by its number and raising Error for a null grid value.
 */
#include "report/SelectionCriteria.h"

#include "platform/core/Error.h"

namespace quorvel::criteria {

QString inList(const QStringList& entries)
{
    QString text = QStringLiteral("(");
    for (const QString& entry : entries)
        text += entry + QLatin1Char(',');
    // With entries "23" and "24" the text is "(23,24,", and replacing its last character gives
    // "(23,24)".
    text.back() = QLatin1Char(')');
    return text;
}

QStringList companyEntries(const QList<qint32>& numbers)
{
    QStringList entries;
    entries.reserve(numbers.size());
    for (qint32 n : numbers)
        entries << QString::number(n);
    return entries;
}

QStringList referralEntries(const QStringList& values)
{
    QStringList entries;
    entries.reserve(values.size());
    // Taken by copy, so replace() changes only this entry and not the caller's list.
    for (QString value : values)
        if (!value.isNull())
            entries << QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return entries;
}

QString namesText(const QStringList& names)
{
    QString text;
    for (const QString& name : names)
        text = text + name + QLatin1Char(' ');
    return text;
}

QString companyName(const QVariant& name, qint32 number)
{
    // Number 22 with a null name gives "Company 22".
    return name.isNull() ? QStringLiteral("Company %1").arg(number) : name.toString();
}

QString textOf(const QVariant& value)
{
    if (value.isNull())
        throw Error(QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    return value.toString();
}

} // namespace quorvel::criteria
