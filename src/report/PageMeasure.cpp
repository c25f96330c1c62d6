/*
 * Measures text in millimetres on a given paint device by converting Qt's font metrics from device
 * pixels with the device's logical DPI. It also wraps text into lines that fit a width given in
 * millimetres.
 */
#include "report/PageMeasure.h"

#include <QFontMetricsF>
#include <QPaintDevice>

namespace quorvel {

double PageMeasure::width(const QFont& font, const QString& text) const
{
    // Pixels times 25.4 over DPI: 96 px at 96 dpi is 25.4 mm.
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
        // An empty word at the start of a line adds nothing, so it is accepted even when room is
        // below zero.
        if (width(font, candidate) <= room || (line.isEmpty() && word.isEmpty())) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        // Each line takes at least one character, even one that is wider than room alone, so the
        // loop always advances.
        for (const QChar c : word) {
            if (!line.isEmpty() && width(font, line + c) > room) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    // The last line is kept even when empty, so empty text gives one empty line.
    lines << line;
    return lines;
}

} // namespace quorvel
