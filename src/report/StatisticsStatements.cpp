#include "report/StatisticsStatements.h"

#include <QStringList>

namespace quorvel::statements {

// The texts go to the server exactly as they stand, spacing and case included; the
// IN-lists are placed as they come, already quoted by whoever built them.

namespace {

// The server takes at most this many values in one IN-list.
constexpr qsizetype inListLimit = 1500;

// The entries of an IN-list text "(a,b,...)": commas inside quoted values do not split.
QStringList entriesOf(const QString& inList)
{
    QStringList entries;
    bool quoted = false;
    qsizetype start = 1;
    const qsizetype end = inList.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = inList.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted; // a doubled quote inside a value toggles twice
        else if (c == QLatin1Char(',') && !quoted) {
            entries << inList.mid(start, i - start);
            start = i + 1;
        }
    }
    entries << inList.mid(start, end - start);
    return entries;
}

} // namespace

QString inCondition(const QString& column, const QString& inList)
{
    const QString plain = column + QStringLiteral(" in ") + inList;
    if (inList.size() < 2 * inListLimit || !inList.startsWith(QLatin1Char('(')) || !inList.endsWith(QLatin1Char(')')))
        return plain; // too short to hold more values than the server takes
    const QStringList entries = entriesOf(inList);
    if (entries.size() <= inListLimit)
        return plain;
    QStringList parts;
    for (qsizetype at = 0; at < entries.size(); at += inListLimit)
        parts << column + QStringLiteral(" in (") + entries.mid(at, inListLimit).join(QLatin1Char(','))
                     + QLatin1Char(')');
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString company(const QString& companyInList)
{
    return QStringLiteral("select count(*) as Num, sum(charge) as SubTotal, count(distinct pattreat.accnumber) as "
                          "numAccounts from pattreat  where pattreat.accnumber in (select accnumber from patper where ")
           + inCondition(QStringLiteral("comnumber"), companyInList) + QStringLiteral(") ")
           + QStringLiteral("and ishealthtreat = '1' and pattreat.dat_ between :date1 and :date2");
}

QString referral(const QString& companyInList, const QString& referralInList, bool includesNone)
{
    QString referralCondition = inCondition(QStringLiteral("referral"), referralInList);
    if (includesNone) // a null is in no IN-list: it is asked for by name
        referralCondition = referralInList == QLatin1String(")")
                                ? QStringLiteral("referral is null")
                                : QLatin1Char('(') + referralCondition + QStringLiteral(" or referral is null)");
    return QStringLiteral("select count(*) as Num, sum(charge) as SubTotal, count(distinct pattreat.accnumber) as "
                          "numAccounts from pattreat where pattreat.accnumber in (select accnumber from patper where ")
           + inCondition(QStringLiteral("comnumber"), companyInList) + QStringLiteral(" and ") + referralCondition
           + QStringLiteral(")")
           + QStringLiteral(" and ishealthtreat = '1' and pattreat.dat_ between :date1 and :date2 ");
}

const QString wholePractice =
    QStringLiteral("select count(*) as num, sum(charge) as valueall,\r\n"
                   "(select count(*)  from pattreat where ishealthtreat='1' and pattreat.dat_ between :date1 and "
                   ":date2) as NUMINS,\r\n"
                   "(select sum(charge) from pattreat where ishealthtreat='1' and pattreat.dat_ between :date1 and "
                   ":date2) as \r\n"
                   "VALUEins from pattreat WHERE PATTREAT.DAT_ BETWEEN :DATE1 AND :DATE2");

} // namespace quorvel::statements
