#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace quorvel {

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
