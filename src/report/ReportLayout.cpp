// One row per element, as the layout is drawn up.
#include "report/ReportLayout.h"

#include "report/ReportElements.h"

namespace quorvel {
namespace {

using reporting::Band;
using reporting::Element;

// Stands in for a bare bool so the layout tables read Regular or Bold in their weight column.
enum Weight { Regular, Bold };

// Gives every element the height of one report line (4.50 mm) and the report's font; callers
// change the height or the kind afterwards where they differ.
Element label(QLatin1StringView name, double left, double top, double width, const char* caption,
              Qt::Alignment align, Element::SizeRule rule, Weight weight = Regular, int points = 10)
{
    Element e;
    e.name = name;
    e.kind = Element::Label;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = 4.50;
    e.caption = QString::fromUtf8(caption);
    e.alignment = align;
    e.sizeRule = rule;
    e.font = reportFont(points, weight == Bold);
    return e;
}

// A figure of the grid, right-aligned in its 18.52 mm box; it never reaches its label.
Element figure(QLatin1StringView name, double left, double top, QLatin1StringView labelledBy,
               Element::Kind kind, Weight weight = Regular)
{
    // A figure is a label with no caption and the Figure size rule, then given its own kind; its
    // box ends at left + 18.52, e.g. 41.28 + 18.52 = 59.80 mm for the first group.
    Element e = label(name, left, top, 18.52, "", Qt::AlignRight, Element::Figure, weight);
    e.kind = kind;
    e.labelledBy = labelledBy;
    return e;
}

// Short names for the layout tables: Left, Auto and Stretch fill the align and size columns, Data
// and Composed the kind column of figures, where Composed is the plain Label kind.
constexpr auto Left = Qt::AlignLeft;
constexpr auto Auto = Element::AutoSize;
constexpr auto Stretch = Element::FixedStretch;
constexpr auto Data = Element::DataText;
constexpr auto Composed = Element::Label;

} // namespace

QFont reportFont(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"), points);
    // setFamilies replaces the family list, so Arial comes first and the other two follow in the
    // listed order.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Droid Sans Fallback")});
    font.setBold(bold);
    return font;
}

reporting::Band titleBandLayout()
{
    // The band is 87.31 mm high; its two composed lines, QRLabel12 and QRLabel13, carry their own
    // names as captions and stretch almost the full width.
    Band title{QStringLiteral("TitleBand1"), Band::Title, 87.31, {}};
    title.elements = {
        //    name         left  top    width   caption                                   align size  weight
        //    pt
        label(elementName::QRLabel10, 2.91, 6.61, 86.78, "Quorvel Report for Insurance Activity", Left, Auto,
              Regular, 14),
        label(elementName::QRLabel11, 2.91, 25.14, 11.11, "Period:", Left, Auto),
        label(elementName::QRLabel12, 2.91, 37.31, 178.59, elementName::QRLabel12.data(), Left, Stretch),
        label(elementName::QRLabel13, 2.91, 64.82, 177.80, elementName::QRLabel13.data(), Left, Stretch),
    };
    // Index 0 is the 14-point title, raised from the 4.50 mm that label() gives every element;
    // this depends on the title staying first in the list.
    title.elements[0].height = 6.09;
    return title;
}

reporting::Band detailBandLayout()
{
    // Three groups side by side, each a label column and a figure column (2.91/41.28,
    // 76.46/103.98, 132.82/165.10 mm), in rows near 6, 14, 22 and 30 mm, the value row bold.
    Band detail{QStringLiteral("DetailBand1"), Band::Detail, 42.60, {}};
    detail.elements = {
        //     name         left    top    its label    kind      weight
        figure(elementName::QRDBText1, 41.28, 6.09, elementName::QRLabel1, Data),
        figure(elementName::QRDBText2, 41.28, 13.76, elementName::QRLabel2, Data),
        figure(elementName::QRDBText3, 41.28, 30.43, elementName::QRLabel3, Data, Bold),
        //    name        left    top    width  caption                   align size weight
        label(elementName::QRLabel1, 2.91, 6.09, 34.40, "Number of treatments:", Left, Auto),
        label(elementName::QRLabel2, 2.91, 13.76, 31.49, "Number Of Patients:", Left, Auto),
        label(elementName::QRLabel3, 2.91, 30.43, 34.13, "Value of treatments:", Left, Auto, Bold),
        label(elementName::QRLabel4, 76.46, 6.09, 23.55, "GP Treatments", Left, Auto),
        label(elementName::QRLabel5, 76.46, 14.02, 19.84, "GP Referrals", Left, Auto),
        label(elementName::QRLabel6, 76.46, 30.43, 11.11, "Value:", Left, Auto, Bold),
        figure(elementName::QRDBText4, 103.98, 6.09, elementName::QRLabel4, Data),
        figure(elementName::QRDBText5, 103.98, 14.02, elementName::QRLabel5, Data),
        figure(elementName::QRDBText6, 103.98, 30.43, elementName::QRLabel6, Data, Bold),
        label(elementName::QRLabel7, 132.82, 6.09, 28.58, "Cons. Treatments:", Left, Auto),
        label(elementName::QRLabel8, 132.82, 14.02, 23.81, "Cons. Referrals", Left, Auto),
        label(elementName::QRLabel9, 132.82, 30.43, 11.11, "Value:", Left, Auto, Bold),
        figure(elementName::QRDBText7, 165.10, 6.09, elementName::QRLabel7, Data),
        figure(elementName::QRDBText8, 165.10, 14.02, elementName::QRLabel8, Data),
        figure(elementName::QRDBText9, 165.10, 30.43, elementName::QRLabel9, Data, Bold),
        label(elementName::QRLabel14, 2.91, 22.23, 25.14, "Avg Treatments:", Left, Auto),
        figure(elementName::QRLabel15, 41.28, 22.23, elementName::QRLabel14, Composed),
        label(elementName::QRLabel16, 76.46, 22.23, 24.08, "Avg Treatments", Left, Auto),
        figure(elementName::QRLabel17, 103.98, 22.23, elementName::QRLabel16, Composed),
        label(elementName::QRLabel18, 132.82, 22.23, 24.08, "Avg Treatments", Left, Auto),
        figure(elementName::QRLabel19, 165.10, 22.23, elementName::QRLabel18, Composed),
    };
    return detail;
}

reporting::Band pageHeaderBandLayout()
{
    // Repeats the title band's heading at the same place and size, with the period line moved up
    // to 14.82 mm so the band needs only 25.40 mm.
    Band header{QStringLiteral("PageHeaderBand1"), Band::PageHeader, 25.40, {}};
    header.elements = {
        //    name               left  top    width   caption                                   align size
        //    weight   pt
        label(elementName::PageHeaderTitle, 2.91, 6.61, 86.78, "Quorvel Report for Insurance Activity", Left,
              Auto, Regular, 14),
        label(elementName::PageHeaderPeriod, 2.91, 14.82, 11.11, "Period:", Left, Auto),
    };
    // The same height change as the title band, again relying on the heading being first.
    header.elements[0].height = 6.09;
    return header;
}

reporting::Band pageFooterBandLayout()
{
    Band footer{QStringLiteral("PageFooterBand1"), Band::PageFooter, 10.58, {}};
    // The shared constants place it as on the Selection pages: 2.91 + 180.71 = 183.62 mm, the
    // right edge of the third group's figures (165.10 + 18.52).
    Element number = label(elementName::PageNumber, pageNumberLeft, pageNumberTop, pageNumberWidth, "",
                           Qt::AlignRight, Element::Fixed);
    // label() always sets Label, so the kind is switched afterwards.
    number.kind = Element::PageNumber;
    footer.elements = {number};
    return footer;
}

} // namespace quorvel
