/*
 * Builds the display-list pieces that the pages after the report share: a text item, an A4 page
 * with its title, and the page-number item at the foot. It also measures text in millimetres on a
 * paint device, so those pages can size their columns and wrap their texts. The free functions
 * place items in the millimetre frame set by the appendixpage constants. PageMeasure converts the
 * font's device-pixel metrics through the device's logical DPI.
 */
#include "report/AppendixPage.h"

#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>

namespace quorvel {

namespace appendixpage {

reporting::PageItem textItem(QLatin1StringView element, const QFont& font, const QString& text, const QRectF& rect,
                             Qt::Alignment alignment)
{
    reporting::PageItem it;
    it.kind = reporting::PageItem::Text;
    it.element = element;
    it.font = font;
    it.text = text;
    it.rect = rect;
    it.alignment = alignment;
    return it;
}

reporting::Page titledPage(QLatin1StringView element, const QString& title)
{
    reporting::Page page;
    page.paperSize = QSizeF(paperWidth, paperHeight);
    page.items << textItem(element, reportFont(14), title, QRectF(areaLeft, titleTop, 120, 6.09));
    return page;
}

reporting::PageItem pageNumber(QLatin1StringView element)
{
    reporting::PageItem number =
        textItem(element, reportFont(10), QStringLiteral("Page"),
                 QRectF(margin + pageNumberLeft, footerTop + pageNumberTop, pageNumberWidth, 4.5), Qt::AlignRight);
    // The flag, not the "Page" text, is what marks this item as the page number.
    number.pageNumber = true;
    return number;
}

} // namespace appendixpage

double PageMeasure::width(const QFont& font, const QString& text) const
{
    // Pixels over DPI gives inches, and times 25.4 gives millimetres; for example, 96 px at 96 dpi
    // is 25.4 mm.
    return QFontMetricsF(font, &device_).horizontalAdvance(text) * 25.4 / device_.logicalDpiX();
}

double PageMeasure::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font, &device_).height() * 25.4 / device_.logicalDpiY();
}

QStringList PageMeasure::wrap(const QFont& font, const QString& text, double room) const
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A candidate that fits is kept. An empty word on an empty line is also kept, so a leading
        // or doubled space never starts a new line.
        if (width(font, candidate) <= room || (line.isEmpty() && word.isEmpty())) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        // A word too wide for a line of its own is split between characters. Each line takes at
        // least one character, even one that alone is wider than `room`.
        for (const QChar c : word) {
            if (!line.isEmpty() && width(font, line + c) > room) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    // The last line is always added, so empty text yields one empty line and the result is never
    // empty.
    lines << line;
    return lines;
}

} // namespace quorvel
