#pragma once

#include "platform/reporting/DisplayList.h"

#include <QFont>
#include <QLatin1StringView>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace quorvel {

// The frame the pages after the report share with it, in millimetres from the paper's corner:
// its margins, the inset of its texts, the place of its title and of its footer.
namespace appendixpage {

inline constexpr double paperWidth = 210, paperHeight = 297, margin = 10, inset = 2.91;
inline constexpr double areaLeft = margin + inset, areaRight = paperWidth - margin - inset;
inline constexpr double titleTop = margin + 6.61;
inline constexpr double footerTop = paperHeight - margin - 10.58; // where the report's footer begins

reporting::PageItem textItem(QLatin1StringView element, const QFont& font, const QString& text, const QRectF& rect,
                             Qt::Alignment alignment = Qt::AlignLeft);
// An A4 page with its title at the head.
reporting::Page titledPage(QLatin1StringView element, const QString& title);
// "Page N of M" at the foot, where the report has its own.
reporting::PageItem pageNumber(QLatin1StringView element);

} // namespace appendixpage

// Texts measured in millimetres on the device a page is laid out for, as the pages after the
// report (the selection's and the companies') place their columns.
class PageMeasure {
public:
    explicit PageMeasure(const QPaintDevice& device) : device_(device) {}
    double width(const QFont& font, const QString& text) const;
    double lineHeight(const QFont& font) const;
    // Wrapped at spaces within `room`; a word wider than that is broken between characters,
    // so nothing runs into the next column.
    QStringList wrap(const QFont& font, const QString& text, double room) const;

private:
    const QPaintDevice& device_;
};

} // namespace quorvel
