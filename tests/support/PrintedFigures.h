#pragma once

// The figures a report page prints for a period of the tiny practice, taken from the
// fixture's own table, so that a test states the expected page once, where the rows are.

#include "fixtures/TinyPractice.h"
#include "report/ReportElements.h"

#include <QMap>
#include <QString>

#include <cstdint>

namespace quorvel::test {

// The page's figures by element name: for the companies, the GP referrals and the consultant
// referrals, the treatments, the patients and the treatments per patient (two decimals in a
// field of eight). The selections of `figures` must each have at least one patient.
inline QMap<QString, QString> printedFigures(const fixtures::tiny::PeriodFigures& figures)
{
    const auto perPatient = [](const fixtures::tiny::SelectionFigures& s) {
        return QString::number(double(s.num) / double(s.numAccounts), 'f', 2).rightJustified(8);
    };
    return {
        {QString(quorvel::elementName::QRDBText1), QString::number(figures.company.num)},
        {QString(quorvel::elementName::QRDBText2), QString::number(figures.company.numAccounts)},
        {QString(quorvel::elementName::QRLabel15), perPatient(figures.company)},
        {QString(quorvel::elementName::QRDBText4), QString::number(figures.gp.num)},
        {QString(quorvel::elementName::QRDBText5), QString::number(figures.gp.numAccounts)},
        {QString(quorvel::elementName::QRLabel17), perPatient(figures.gp)},
        {QString(quorvel::elementName::QRDBText7), QString::number(figures.consultant.num)},
        {QString(quorvel::elementName::QRDBText8), QString::number(figures.consultant.numAccounts)},
        {QString(quorvel::elementName::QRLabel19), perPatient(figures.consultant)},
    };
}

// An amount as the report writes it in the C locale's currency: "$661.75" (amounts under a
// thousand: no group separator).
inline QString dollars(std::int64_t cents)
{
    return QStringLiteral("$%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The opening of the practice's sentence (element QRLabel12) for a period.
inline QString practiceSentenceStart(const fixtures::tiny::PeriodFigures& figures)
{
    return QStringLiteral("During this period, this clinic performed a total of %1 treatments.")
        .arg(figures.practice.num);
}

} // namespace quorvel::test
