/*
 * Builds the report's .xlsx bytes. Writer owns one XlsxWorkbook and makes its eight styles once,
 * in its constructor. Each of report, selection and companies adds one sheet, and finish closes
 * the book and returns its bytes, so finish has to come last. table and cell turn figuretable
 * cells into typed cells with a plain or a bold style. excelMoneyFormat and excelDateFormat turn
 * the regional settings into Excel's format codes.
 */
#include "report/WorkbookExport.h"

#include "platform/widgets/TickGrid.h"
#include "report/FigureTable.h"
#include "report/XlsxWorkbook.h"

namespace quorvel {
namespace {

using figuretable::Cell;

// A literal in a number format: quoted, so no character of it is read as a code.
QString literal(const QString& text)
{
    // Quotes inside the text are removed, so they cannot end the quoted literal early. "R$"
    // becomes "\"R$\"", while an empty text gives an empty string, not "\"\"".
    return text.isEmpty() ? QString() : QLatin1Char('"') + QString(text).remove(QLatin1Char('"')) + QLatin1Char('"');
}

QString shownValue(const QString& value)
{
    // A null value and an empty value get different marks, so a missing referral and a blank one
    // read apart in the sheet.
    if (value.isNull())
        return TickListModel::nullMark();
    if (value.isEmpty())
        return TickListModel::blankMark();
    return value;
}

class Writer {
public:
    // book_ is declared before the styles, so it is already built when these initializers call its
    // style; putting the fields in another order would break that.
    Writer(const RegionalSettings& regional)
        : bold_(book_.style({}, true)), count_(book_.style(QStringLiteral("0"))),
          countBold_(book_.style(QStringLiteral("0"), true)), decimal_(book_.style(QStringLiteral("0.00"))),
          decimalBold_(book_.style(QStringLiteral("0.00"), true)), money_(book_.style(excelMoneyFormat(regional))),
          moneyBold_(book_.style(excelMoneyFormat(regional), true)), date_(book_.style(excelDateFormat(regional)))
    {
    }

    void report(const ReportContent& c)
    {
        // The rows are fixed. The figures' header is on row 5 and its rows start at 6, so a groups
        // table of more than six rows would run into the "Texts" block from row 12 on.
        XlsxWorkbook::Sheet s = book_.addSheet(sheet::report);
        s.text(0, 0, QStringLiteral("Quorvel Report for Insurance Activity"), bold_);
        s.text(2, 0, QStringLiteral("Period from"));
        s.date(2, 1, c.selection.periodStart, date_);
        s.text(3, 0, QStringLiteral("Period to"));
        s.date(3, 1, c.selection.periodEnd, date_);
        table(s, 5, figuretable::groups(c.figures), false);
        s.text(12, 0, QStringLiteral("Texts"), bold_);
        s.text(13, 0, QStringLiteral("Period"));
        s.text(13, 1, c.periodText);
        s.text(14, 0, QStringLiteral("Practice"));
        s.text(14, 1, c.practiceText);
        s.text(15, 0, QStringLiteral("Selection"));
        s.text(15, 1, c.selectionText);
        s.columnWidth(0, 34);
        for (int column = 1; column <= 5; ++column)
            s.columnWidth(column, 16);
    }

    void selection(const Selection& selection)
    {
        XlsxWorkbook::Sheet s = book_.addSheet(sheet::selection);
        s.text(0, 0, figuretable::column::number, bold_);
        s.text(0, 1, figuretable::column::name, bold_);
        s.text(0, 3, QStringLiteral("GP referrals"), bold_);
        s.text(0, 4, QStringLiteral("Consultant referrals"), bold_);
        // Numbers and names share rows by index; value(i) gives an empty name when there are fewer
        // names than numbers. The two referral columns run to their own lengths, and column 2
        // stays empty.
        for (qsizetype i = 0; i < selection.companyNumbers.size(); ++i) {
            s.number(int(i) + 1, 0, selection.companyNumbers[i], count_);
            s.text(int(i) + 1, 1, selection.companyNames.value(i));
        }
        for (qsizetype i = 0; i < selection.gpReferrals.size(); ++i)
            s.text(int(i) + 1, 3, shownValue(selection.gpReferrals[i]));
        for (qsizetype i = 0; i < selection.consultantReferrals.size(); ++i)
            s.text(int(i) + 1, 4, shownValue(selection.consultantReferrals[i]));
        s.columnWidth(0, 10);
        s.columnWidth(1, 40);
        s.columnWidth(3, 32);
        s.columnWidth(4, 32);
    }

    void companies(const CompanyTable& companies)
    {
        XlsxWorkbook::Sheet s = book_.addSheet(sheet::companies);
        const figuretable::Table t = figuretable::companies(companies);
        table(s, 0, t, true);
        // The note is written only when the rows' counts do not add up to the total, for example
        // when one account counts under two companies. It goes one row below the table's last row.
        const StatisticsRow sum = companies.rowsSum();
        if (sum.num != companies.total.num || sum.numAccounts != companies.total.numAccounts)
            s.text(int(t.rows.size()) + 2, 1, companiesNote());
        s.columnWidth(0, 10);
        s.columnWidth(1, 40);
        for (int column = 2; column <= 6; ++column)
            s.columnWidth(column, 14);
    }

    QByteArray finish() { return book_.finish(); }

    static QString companiesNote()
    {
        return QStringLiteral("A patient account that belongs to more than one of these companies counts in each "
                              "of their rows and once in the total.");
    }

private:
    // The header in bold at `top`, the rows below it; the last row in bold when it is a total.
    void table(XlsxWorkbook::Sheet& s, int top, const figuretable::Table& t, bool boldLast)
    {
        for (qsizetype column = 0; column < t.header.size(); ++column)
            s.text(top, int(column), t.header[column], bold_);
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            // Only the last row is bold, and only when boldLast is set. An empty table has no
            // rows, so the loop never runs.
            const bool bold = boldLast && r == t.rows.size() - 1;
            for (qsizetype column = 0; column < t.rows[r].size(); ++column)
                cell(s, top + 1 + int(r), int(column), t.rows[r][column], bold);
        }
    }

    void cell(XlsxWorkbook::Sheet& s, int row, int column, const Cell& c, bool bold)
    {
        switch (c.kind) {
        // An empty cell writes nothing, so the sheet has no cell there at all.
        case Cell::Empty:
            return;
        case Cell::Text:
            s.text(row, column, c.text, bold ? bold_ : XlsxWorkbook::Style());
            return;
        case Cell::Count:
            s.number(row, column, double(c.count), bold ? countBold_ : count_);
            return;
        case Cell::Money:
            s.number(row, column, double(*c.money.value), bold ? moneyBold_ : money_);
            return;
        case Cell::Decimal:
            s.number(row, column, c.decimal, bold ? decimalBold_ : decimal_);
            return;
        }
    }

    XlsxWorkbook book_;
    XlsxWorkbook::Style bold_, count_, countBold_, decimal_, decimalBold_, money_, moneyBold_, date_;
};

} // namespace

QString excelMoneyFormat(const RegionalSettings& r)
{
    // With no thousands separator the amount is "0", otherwise "#,##0". With two currency decimals
    // this becomes "#,##0.00".
    QString number = r.thousandSeparator.isNull() ? QStringLiteral("0") : QStringLiteral("#,##0");
    if (r.currencyDecimals > 0)
        number += QLatin1Char('.') + QString(r.currencyDecimals, QLatin1Char('0'));
    const QString symbol = literal(r.currencySymbol);
    // With no symbol, both sections are the bare amount, e.g. "#,##0.00;-#,##0.00".
    if (symbol.isEmpty())
        return number + QLatin1Char(';') + QLatin1Char('-') + number;
    // The regional patterns, with $ for the symbol and 1 for the amount.
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    // Each negative pattern's index matches the regional negative-format number that selects it.
    static const char* const negative[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                           "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    auto fill = [&](const char* pattern) {
        QString out;
        for (const char* p = pattern; *p; ++p) {
            if (*p == '$')
                out += symbol;
            else if (*p == '1')
                out += number;
            else if (*p == ' ')
                out += QStringLiteral("\\ ");
            else
                out += QLatin1Char(*p);
        }
        return out;
    };
    // Indices out of range fall back to pattern 0 for positive amounts and 1 for negative ones.
    // With "£" and two decimals, the result is "\"£\"#,##0.00;-\"£\"#,##0.00".
    const int pos = r.positiveCurrencyFormat >= 0 && r.positiveCurrencyFormat < 4 ? r.positiveCurrencyFormat : 0;
    const int neg = r.negativeCurrencyFormat >= 0 && r.negativeCurrencyFormat < 16 ? r.negativeCurrencyFormat : 1;
    return fill(positive[pos]) + QLatin1Char(';') + fill(negative[neg]);
}

QString excelDateFormat(const RegionalSettings& regional)
{
    QString out;
    QString pending; // characters that are no code: quoted together
    auto flush = [&] {
        if (!pending.isEmpty())
            out += literal(pending);
        pending.clear();
    };
    for (const QChar c : regional.shortDateFormat) {
        // Day, month and year codes are copied, with M lowered to m. "dd/MM/yyyy" gives
        // "dd/mm/yyyy".
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            flush();
            out += c == QLatin1Char('M') ? QLatin1Char('m') : c;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ')) {
            flush();
            out += c == QLatin1Char(' ') ? QStringLiteral("\\ ") : QString(c);
        } else if (c != QLatin1Char('\'')) {
            pending += c;
        }
    }
    flush();
    return out;
}

QByteArray reportWorkbook(const ReportContent& content, const RegionalSettings& regional)
{
    // The calls run in sheet order, and finish comes last because the workbook takes no cells
    // after it.
    Writer writer(regional);
    writer.report(content);
    writer.selection(content.selection);
    if (content.companies)
        writer.companies(*content.companies);
    return writer.finish();
}

} // namespace quorvel
