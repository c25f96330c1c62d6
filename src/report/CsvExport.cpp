/*
 * Turns the report's groups of figures into CSV text. figuretable::groups supplies the header
 * names and one list of typed cells per group. Each cell becomes plain text with the regional
 * decimal mark and is quoted only where needed. The fields of a line are joined by the separator
 * that the decimal mark chooses, each line ends in CR LF, and the whole text is encoded as UTF-8
 * at the end.
 */
#include "report/CsvExport.h"

#include "report/FigureTable.h"

#include <QStringList>

namespace quorvel {
namespace {

QString quoted(const QString& field, QChar separator)
{
    // A field without the separator, a quote, LF or CR stays bare: with ';' as separator, "12,50"
    // needs no quotes even though it holds a comma.
    if (!field.contains(separator) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    // Otherwise every quote is doubled and the whole field wrapped in quotes, so a"b becomes
    // "a""b".
    return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString decimalText(const QString& pointText, const RegionalSettings& regional)
{
    // For example, "12.50" with a comma as decimal mark becomes "12,50".
    return QString(pointText).replace(QLatin1Char('.'), regional.decimalSeparator);
}

QString fieldText(const figuretable::Cell& cell, const RegionalSettings& regional)
{
    using figuretable::Cell;
    switch (cell.kind) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return cell.text;
    case Cell::Count:
        return QString::number(cell.count);
    // A Money cell made by moneyCell always has a value, so the fallback can dereference it and
    // print it with two decimals.
    case Cell::Money:
        // The exact decimal of the database where there is one: every cent as it was summed.
        return decimalText(cell.money.exact.isEmpty() ? QString::number(double(*cell.money.value), 'f', 2)
                                                      : cell.money.exact,
                           regional);
    case Cell::Decimal:
        return decimalText(QString::number(cell.decimal, 'f', 2), regional);
    }
    return {};
}

} // namespace

QChar csvSeparator(const RegionalSettings& regional)
{
    // A comma mark gets ';' so that decimals such as "3,75" stay unquoted; any other mark gets
    // ','.
    return regional.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

QByteArray csvFigures(const ReportFigures& figures, const RegionalSettings& regional)
{
    const QChar separator = csvSeparator(regional);
    const figuretable::Table table = figuretable::groups(figures);
    QString out;
    QStringList header;
    for (QLatin1StringView name : table.header)
        header << quoted(name, separator);
    out += header.join(separator) + QStringLiteral("\r\n");
    for (const auto& row : table.rows) {
        QStringList fields;
        for (const figuretable::Cell& cell : row)
            fields << quoted(fieldText(cell, regional), separator);
        out += fields.join(separator) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

} // namespace quorvel
