#include "report/SelectionPage.h"
#include "report/AppendixPage.h"

#include "platform/widgets/TickGrid.h"
#include "platform/reporting/DisplayList.h"
#include "report/ReportElements.h"
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>

namespace quorvel::selectionpage {
namespace {

using reporting::Page;
using reporting::PageItem;

// The page: the report's frame, below its title the columns.
using namespace appendixpage;
constexpr double contentTop = margin + 16;
constexpr double columnGap = 6;                            // between two columns
constexpr double entryIndent = 3;                          // an entry below its heading
constexpr double numberGap = 2;                            // a company's number and its name
constexpr double headingSpace = 1.5;                       // above a heading that does not start its column
constexpr int mostColumns = 4, fewestColumns = 2;

const QString continued = QStringLiteral(" (continued)");

// As the lists show a null or an empty value.
QString shown(const QString& value)
{
    if (value.isNull())
        return TickListModel::nullMark();
    if (value.isEmpty())
        return TickListModel::blankMark();
    return value;
}

// One page's worth of columns, filled from a given line on.
struct Filled {
    QList<PageItem> items;
    qsizetype next = 0;   // the first line not on the page
    bool wrapped = false; // an entry needed more than one line
};

class Layout {
public:
    Layout(const QList<Line>& lines, const QPaintDevice& device)
        : lines_(lines), measure_(device), entryFont_(reportFont(10)), headingFont_(reportFont(10, true)),
          lineHeight_(std::max(measure_.lineHeight(entryFont_), measure_.lineHeight(headingFont_)))
    {
        for (const Line& line : lines_)
            if (!line.number.isEmpty())
                numberWidth_ = std::max(numberWidth_, measure_.width(entryFont_, line.number));
    }

    // The page with as many columns as the widest of its entries allows.
    Filled page(qsizetype from) const
    {
        for (int columns = mostColumns; columns > fewestColumns; --columns) {
            Filled filled = fill(from, columns);
            if (!filled.wrapped)
                return filled;
        }
        return fill(from, fewestColumns);
    }

private:
    Filled fill(qsizetype from, int columns) const
    {
        const double columnWidth = (areaRight - areaLeft - (columns - 1) * columnGap) / columns;
        Filled out;
        QString section = sectionOf(from);
        int column = 0;
        double y = contentTop;
        bool fresh = true;     // no line of the selection in this column yet
        bool labelled = false; // the column's continued heading is printed
        qsizetype i = from;
        auto x = [&] { return areaLeft + column * (columnWidth + columnGap); };
        while (i < lines_.size()) {
            const Line& line = lines_[i];
            if (fresh && !labelled && !line.heading && !section.isEmpty()) {
                // A list carried on from the column before says which it is.
                y += text(out, elementName::SelectionGroup, headingFont_, section + continued, x(), y,
                          columnWidth);
                labelled = true;
            }
            const double space = line.heading && !fresh ? headingSpace : 0;
            double needed = space + (line.heading ? headingHeight(line.text, columnWidth)
                                                  : entryHeight(line, columnWidth));
            // A heading never ends a column: its first entry comes with it.
            if (line.heading && i + 1 < lines_.size() && !lines_[i + 1].heading)
                needed += entryHeight(lines_[i + 1], columnWidth);
            // The first line of a column goes in whatever its height.
            if (!fresh && y + needed > footerTop) {
                if (++column == columns)
                    break;
                y = contentTop;
                fresh = true;
                labelled = false;
                continue;
            }
            y += space;
            if (line.heading) {
                y += text(out, elementName::SelectionGroup, headingFont_, line.text, x(), y, columnWidth);
                section = line.text;
            } else {
                double left = x() + entryIndent;
                if (!line.number.isEmpty()) {
                    PageItem number = textItem(elementName::SelectionNumber, entryFont_, line.number,
                                           QRectF(left, y, numberWidth_, lineHeight_));
                    number.alignment = Qt::AlignRight;
                    out.items << number;
                    left += numberWidth_ + numberGap;
                }
                const double height = text(out, elementName::SelectionEntry, entryFont_, line.text, left, y,
                                           x() + columnWidth - left);
                out.wrapped = out.wrapped || height > lineHeight_ * 1.5;
                y += height;
            }
            fresh = false;
            ++i;
        }
        out.next = i;
        return out;
    }

    // The heading of the list that line `at` belongs to.
    QString sectionOf(qsizetype at) const
    {
        for (qsizetype i = std::min(at, lines_.size()) - 1; i >= 0; --i)
            if (lines_[i].heading)
                return lines_[i].text;
        return {};
    }

    double headingHeight(const QString& heading, double width) const
    {
        return double(measure_.wrap(headingFont_, heading, width).size()) * lineHeight_;
    }

    double entryHeight(const Line& line, double columnWidth) const
    {
        const double room =
            columnWidth - entryIndent - (line.number.isEmpty() ? 0 : numberWidth_ + numberGap);
        return double(measure_.wrap(entryFont_, line.text, room).size()) * lineHeight_;
    }

    // Adds the text wrapped within `width` from (left, top); returns the height it took.
    double text(Filled& out, QLatin1StringView element, const QFont& font, const QString& text, double left,
                double top, double width) const
    {
        const QStringList wrapped = measure_.wrap(font, text, width);
        for (qsizetype n = 0; n < wrapped.size(); ++n)
            out.items << textItem(element, font, wrapped[n],
                              QRectF(left, top + double(n) * lineHeight_, width, lineHeight_));
        return double(wrapped.size()) * lineHeight_;
    }

    const QList<Line>& lines_;
    PageMeasure measure_;
    QFont entryFont_, headingFont_;
    double lineHeight_;
    double numberWidth_ = 0;
};

// The title at the head of every page.
Page emptyPage()
{
    return titledPage(elementName::SelectionHeading, QStringLiteral("Selection"));
}

} // namespace

QList<Line> lines(const Selection& selection, const RegionalSettings& regional)
{
    QList<Line> out;
    out << Line{true, QStringLiteral("Period"), {}}
        << Line{false,
                formatShortDate(selection.periodStart, regional) + QStringLiteral(" to ") +
                    formatShortDate(selection.periodEnd, regional),
                {}};
    out << Line{true, QStringLiteral("Insurance companies (%1)").arg(selection.companyNumbers.size()), {}};
    for (qsizetype i = 0; i < selection.companyNumbers.size(); ++i)
        out << Line{false, shown(selection.companyNames.value(i)),
                    QString::number(selection.companyNumbers[i])};
    out << Line{true, QStringLiteral("GP referrals (%1)").arg(selection.gpReferrals.size()), {}};
    for (const QString& value : selection.gpReferrals)
        out << Line{false, shown(value), {}};
    out << Line{
        true, QStringLiteral("Consultant referrals (%1)").arg(selection.consultantReferrals.size()), {}};
    for (const QString& value : selection.consultantReferrals)
        out << Line{false, shown(value), {}};
    return out;
}

void append(const Selection& selection, const RegionalSettings& regional, reporting::PageStore& store,
            const QPaintDevice& device)
{
    const QList<Line> all = lines(selection, regional);
    const Layout layout(all, device);
    qsizetype next = 0;
    do {
        Filled filled = layout.page(next);
        // A page that takes no line would never end the appendix; a column always takes one.
        next = std::max(filled.next, next + 1);
        Page page = emptyPage();
        page.items << filled.items << pageNumber(elementName::SelectionPageNumber);
        store.pages << page;
    } while (next < all.size());
    reporting::numberPages(store);
}

} // namespace quorvel::selectionpage
