#include "report/SelectionPage.h"

#include "platform/app/TickGrid.h"
#include "platform/reporting/DisplayList.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Report.h"
#include "report/ReportLayout.h"

namespace quorvel::selectionpage {
namespace {

using reporting::Band;
using reporting::Element;

const QString pageNumberElement = QStringLiteral("SelectionPageNumber");

// Steps through the lines; the detail band's two texts read the current one.
class LineDataset final : public reporting::ReportDataset {
public:
    explicit LineDataset(QList<Line> lines) : lines_(std::move(lines)) {}
    void first() override { at_ = 0; }
    bool eof() const override { return at_ >= lines_.size(); }
    void next() override { ++at_; }
    const Line& current() const { return lines_[at_]; }

private:
    QList<Line> lines_;
    qsizetype at_ = 0;
};

Element text(const char* name, double left, double top, double width, double height, const QFont& font,
             Qt::Alignment alignment = Qt::AlignLeft)
{
    Element e;
    e.name = QString::fromLatin1(name);
    e.kind = Element::DataText;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.font = font;
    e.alignment = alignment;
    e.sizeRule = Element::Fixed;
    return e;
}

// As the lists show a null or an empty value.
QString shown(const QString& value)
{
    if (value.isNull())
        return TickListModel::nullMark();
    if (value.isEmpty())
        return TickListModel::blankMark();
    return value;
}

} // namespace

QList<Line> lines(const Selection& selection, const RegionalSettings& regional)
{
    QList<Line> out;
    out << Line{true, QStringLiteral("Period")}
        << Line{false, formatShortDate(selection.periodStart, regional) + QStringLiteral(" to ")
                           + formatShortDate(selection.periodEnd, regional)};
    out << Line{true, QStringLiteral("Insurance companies (%1)").arg(selection.companyNumbers.size())};
    for (qsizetype i = 0; i < selection.companyNumbers.size(); ++i)
        out << Line{false, QString::number(selection.companyNumbers[i]) + QStringLiteral("  ")
                               + shown(selection.companyNames.value(i))};
    out << Line{true, QStringLiteral("GP referrals (%1)").arg(selection.gpReferrals.size())};
    for (const QString& value : selection.gpReferrals)
        out << Line{false, shown(value)};
    out << Line{true, QStringLiteral("Consultant referrals (%1)").arg(selection.consultantReferrals.size())};
    for (const QString& value : selection.consultantReferrals)
        out << Line{false, shown(value)};
    return out;
}

void append(const Selection& selection, const RegionalSettings& regional, reporting::PageStore& store,
            const QPaintDevice& device)
{
    LineDataset data(lines(selection, regional));
    reporting::Report report;
    report.title = QStringLiteral("Selection");
    report.dataset = &data;

    Band title{QStringLiteral("SelectionTitle"), Band::Title, 16, {}};
    Element heading = text("SelectionHeading", 2.91, 6.61, 120, 6.09, reportFont(14));
    heading.kind = Element::Label;
    heading.caption = QStringLiteral("Selection");
    title.elements << heading;

    // A heading line leaves a little room above it; an entry is indented below its heading.
    Band detail{QStringLiteral("SelectionLine"), Band::Detail, 5.5, {}};
    Element group = text("SelectionGroup", 2.91, 1.0, 178, 4.5, reportFont(10, true));
    group.dataText = [&data] { return data.current().heading ? data.current().text : QString(); };
    Element entry = text("SelectionEntry", 10.0, 1.0, 171, 4.5, reportFont(10));
    entry.dataText = [&data] { return data.current().heading ? QString() : data.current().text; };
    // Each as wide as its text: the empty one of a line covers nothing of the other.
    group.sizeRule = Element::AutoSize;
    entry.sizeRule = Element::AutoSize;
    detail.elements << group << entry;

    Band footer{QStringLiteral("SelectionFooter"), Band::PageFooter, 8, {}};
    Element number = text("SelectionPageNumber", 0, 2, 190, 4.5, reportFont(9), Qt::AlignRight);
    number.dataText = [] { return QStringLiteral("Page"); }; // numbered once the page count is known
    footer.elements << number;
    report.bands = {title, detail, footer};

    reporting::PageStore added;
    reporting::generate(report, added, device);
    const int total = store.pageCount() + added.pageCount();
    for (int i = 0; i < added.pageCount(); ++i) {
        for (reporting::PageItem& item : added.pages[i].items)
            if (item.kind == reporting::PageItem::Text && item.element == pageNumberElement)
                item.text = QStringLiteral("Page %1 of %2").arg(store.pageCount() + i + 1).arg(total);
    }
    store.pages << added.pages;
}

} // namespace quorvel::selectionpage
