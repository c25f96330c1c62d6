// The print steps: what the period line, the two paragraphs and the averages say.
#include "report/TfrmReport.h"

#include "platform/firebird/Query.h"
#include "report/NarrativeTexts.h"

namespace quorvel {
namespace {

Sum sum(const fb::Field& field)
{
    if (field.isNull())
        return {};
    qint64 mantissa = 0;
    int scale = 0;
    // An exact numeric's text keeps every digit, which the long double may not.
    return {field.asFloat(), field.exactDecimal(mantissa, scale) ? field.asString() : QString()};
}

StatisticsRow statisticsRow(fb::Query& query)
{
    return {query.fieldByName(QStringLiteral("NUM")).asInteger(), sum(query.fieldByName(QStringLiteral("SUBTOTAL"))),
            query.fieldByName(QStringLiteral("NUMACCOUNTS")).asInteger()};
}

} // namespace

ReportFigures TfrmReport::figures() const
{
    return {statisticsRow(*IBQuery1_),
            statisticsRow(*IBQuery2_),
            statisticsRow(*IBQuery3_),
            {IBQuery4NUM().asInteger(), sum(IBQuery4VALUEALL()), IBQuery4NUMINS().asInteger(),
             sum(IBQuery4VALUEINS())}};
}

void TfrmReport::QRLabel11Print(QString& value) { value = periodLine(criteria_.PeriodStart, criteria_.PeriodEnd, regional_); }

void TfrmReport::QRLabel12Print(QString& value)
{
    value = practiceParagraph(figures().practice, regional_);
}

void TfrmReport::QRLabel13Print(QString& value)
{
    const ReportFigures f = figures();
    value = selectionParagraph(criteria_.CompanyNames, f.companies.num, f.practice, regional_);
}

// The averages print blank on any failure, reading a field included.
QString TfrmReport::average(StatisticsRow ReportFigures::*group) const
{
    try {
        return averageText(figures().*group, regional_);
    } catch (...) {
        return {};
    }
}

void TfrmReport::QRLabel15Print(QString& value)
{
    value.clear();
    value = average(&ReportFigures::companies);
}

void TfrmReport::QRLabel17Print(QString& value)
{
    value.clear();
    value = average(&ReportFigures::gp);
}

void TfrmReport::QRLabel19Print(QString& value)
{
    value.clear();
    value = average(&ReportFigures::consultant);
}

// The value fields print their money text as it is.
void TfrmReport::QRDBText3Print(QString&) {}
void TfrmReport::QRDBText6Print(QString&) {}
void TfrmReport::QRDBText9Print(QString&) {}

} // namespace quorvel
