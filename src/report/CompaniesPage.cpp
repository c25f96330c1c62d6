/*
 * Lays out the "Figures by company" pages after the report. Each company row and the total become
 * seven column texts, and Layout sizes the columns once from all of them, measured on the target
 * device, so every page's columns line up. append fills pages top to bottom. It starts a fresh
 * titled page with the heading row again whenever the next row, the total block or the note would
 * reach footerTop. Page numbers are set by numberPages once every page is in the store.
 */
#include "report/CompaniesPage.h"
#include "report/AppendixPage.h"

#include "platform/reporting/DisplayList.h"
#include "report/FigureTable.h"
#include "report/ReportElements.h"
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>

namespace quorvel::companiespage {
namespace {

using reporting::Page;
using reporting::PageItem;

// The page: the report's frame, below its title the period and then the table.
using namespace appendixpage;
constexpr double periodTop = margin + 14, tableTop = margin + 22;
constexpr double columnGap = 3;   // between two columns
constexpr double smallestName = 40; // the name column never narrower
constexpr double ruleHeight = 0.25;

const QString title = QStringLiteral("Figures by company");
const QString note = QStringLiteral("A patient account that belongs to more than one of these companies counts in "
                                    "each of their rows and once in the total.");

QString decimalText(std::optional<double> value, const RegionalSettings& regional)
{
    return value ? formatFixed(*value, 0, 2, regional) : QString();
}

QStringList texts(const QString& number, const QString& name, const StatisticsRow& row, qint64 practiceNum,
                  const RegionalSettings& regional)
{
    // treatmentShare returns a plain double, so the share column always has a value and a percent
    // sign. Only the average and the value can be blank.
    return {number,
            name,
            formatCount(row.num),
            formatCount(row.numAccounts),
            decimalText(averagePerPatient(row), regional),
            row.subtotal.value ? formatMoney(*row.subtotal.value, regional) : QString(),
            decimalText(treatmentShare(row.num, practiceNum), regional) + QLatin1Char('%')};
}

// nameColumn must match the name's place in texts, where it is second.
constexpr int nameColumn = 1, columnCount = 7;


class Layout {
public:
    Layout(const QPaintDevice& device, const QStringList& header, const QList<QStringList>& rows)
        : measure_(device), font_(reportFont(10)), bold_(reportFont(10, true)),
          lineHeight_(std::max(measure_.lineHeight(font_), measure_.lineHeight(bold_)))
    {
        // Every column but the name's as wide as its widest text, bold for the heading and total.
        double fixed = 0;
        // Every row is measured in bold, so each column also fits the bold heading and total.
        for (int c = 0; c < columnCount; ++c) {
            if (c == nameColumn)
                continue;
            double widest = measure_.width(bold_, header[c]);
            for (const QStringList& row : rows)
                widest = std::max(widest, measure_.width(bold_, row[c]));
            widths_[c] = widest;
            fixed += widest;
        }
        // The name column takes the width left after the fixed columns and six gaps. For example,
        // the area is 210 − 2 × 12.91 = 184.18 mm, so fixed columns of 100 mm leave 184.18 − 100 −
        // 18 = 66.18 mm. The width is never less than 40 mm.
        widths_[nameColumn] = std::max(smallestName, areaRight - areaLeft - fixed - columnGap * (columnCount - 1));
        double x = areaLeft;
        for (int c = 0; c < columnCount; ++c) {
            lefts_[c] = x;
            x += widths_[c] + columnGap;
        }
    }

    double lineHeight() const { return lineHeight_; }

    // The row's height: its name wrapped within the name column.
    double rowHeight(const QStringList& row, bool bold) const
    {
        // Wraps exactly as addRow does, so page breaks use the height actually drawn. wrap always
        // returns at least one line, so the height is at least one line.
        return double(measure_.wrap(bold ? bold_ : font_, row[nameColumn], widths_[nameColumn]).size()) * lineHeight_;
    }

    // Adds the row at `top`; returns its height.
    double addRow(Page& page, const QStringList& row, double top, bool bold, QLatin1StringView element) const
    {
        const QFont& font = bold ? bold_ : font_;
        double height = lineHeight_;
        for (int c = 0; c < columnCount; ++c) {
            if (c == nameColumn) {
                const QStringList lines = measure_.wrap(font, row[c], widths_[c]);
                for (qsizetype n = 0; n < lines.size(); ++n)
                    page.items << textItem(element, font, lines[n],
                                           QRectF(lefts_[c], top + double(n) * lineHeight_, widths_[c], lineHeight_));
                height = std::max(height, double(lines.size()) * lineHeight_);
            } else if (!row[c].isEmpty()) {
                page.items << textItem(element, font, row[c], QRectF(lefts_[c], top, widths_[c], lineHeight_),
                                       Qt::AlignRight);
            }
        }
        return height;
    }

    double addNote(Page& page, double top) const
    {
        const QStringList lines = measure_.wrap(font_, note, areaRight - areaLeft);
        for (qsizetype n = 0; n < lines.size(); ++n)
            page.items << textItem(elementName::CompaniesNote, font_, lines[n],
                                   QRectF(areaLeft, top + double(n) * lineHeight_, areaRight - areaLeft, lineHeight_));
        return double(lines.size()) * lineHeight_;
    }

    double noteHeight() const
    {
        return double(measure_.wrap(font_, note, areaRight - areaLeft).size()) * lineHeight_;
    }

private:
    PageMeasure measure_;
    QFont font_, bold_;
    double lineHeight_;
    double widths_[columnCount] = {};
    double lefts_[columnCount] = {};
};

Page emptyPage(const QString& period)
{
    Page page = titledPage(elementName::CompaniesHeading, title);
    page.items << textItem(elementName::CompaniesPeriod, reportFont(10), period,
                           QRectF(areaLeft, periodTop, areaRight - areaLeft, 4.5));
    page.items << pageNumber(elementName::CompaniesPageNumber);
    return page;
}

PageItem rule(double top)
{
    PageItem line;
    line.kind = PageItem::Box;
    line.element = elementName::CompaniesRule;
    line.colour = Qt::black;
    line.rect = QRectF(areaLeft, top, areaRight - areaLeft, ruleHeight);
    return line;
}

} // namespace

QStringList rowTexts(const CompanyRow& row, qint64 practiceNum, const RegionalSettings& regional)
{
    return texts(QString::number(row.number), row.name, row.figures, practiceNum, regional);
}

QStringList totalTexts(const CompanyTable& table, const RegionalSettings& regional)
{
    return texts(QString(), figuretable::totalRow, table.total, table.practiceNum, regional);
}

void append(const CompanyTable& table, const QDate& periodStart, const QDate& periodEnd,
            const RegionalSettings& regional, reporting::PageStore& store, const QPaintDevice& device)
{
    namespace column = figuretable::column;
    const QStringList header{column::number, column::name,  column::treatments, column::patients,
                             column::average, column::value, column::share};
    QList<QStringList> rows;
    for (const CompanyRow& row : table.rows)
        rows << rowTexts(row, table.practiceNum, regional);
    const QStringList total = totalTexts(table, regional);
    const Layout layout(device, header, QList<QStringList>(rows) << total);
    const QString period = QStringLiteral("Period: ") + formatShortDate(periodStart, regional) + QStringLiteral(" to ")
                           + formatShortDate(periodEnd, regional);

    double y = 0;
    // Each new page gets the title, period and page number, then the heading row and a rule, and
    // leaves `y` just below them.
    auto newPage = [&] {
        store.pages << emptyPage(period);
        y = tableTop;
        y += layout.addRow(store.pages.last(), header, y, true, elementName::CompaniesHeader);
        store.pages.last().items << rule(y);
        y += ruleHeight + 0.5;
    };
    newPage();
    for (const QStringList& row : rows) {
        // A row is moved to a new page only if it would cross footerTop. A row taller than a whole
        // page is still placed on the fresh page.
        if (y + layout.rowHeight(row, false) > footerTop)
            newPage();
        y += layout.addRow(store.pages.last(), row, y, false, elementName::CompaniesRow);
    }
    // The gap, rule, gap and total row are measured together, so the total never sits apart from
    // its rule.
    const double totalHeight = 0.5 + ruleHeight + 0.5 + layout.rowHeight(total, true);
    if (y + totalHeight > footerTop)
        newPage();
    y += 0.5;
    store.pages.last().items << rule(y);
    y += ruleHeight + 0.5;
    y += layout.addRow(store.pages.last(), total, y, true, elementName::CompaniesTotal);

    const StatisticsRow sum = table.rowsSum();
    // The note appears only when the company rows do not add up to the practice total. For
    // example, rows of 4 and 3 treatments against a total of 6 need it.
    if (sum.num != table.total.num || sum.numAccounts != table.total.numAccounts) {
        // Leaves one blank line between the total and the note.
        y += layout.lineHeight();
        if (y + layout.noteHeight() > footerTop)
            newPage();
        layout.addNote(store.pages.last(), y);
    }
    // Runs after the last page is added, so every page knows the page count.
    reporting::numberPages(store);
}

} // namespace quorvel::companiespage
