#include "platform/reporting/Painter.h"

#include "platform/core/Error.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace quorvel::reporting {

void paintPage(const Page& page, QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& mm) {
        return QRectF(mm.left() * sx, mm.top() * sy, mm.width() * sx, mm.height() * sy);
    };
    painter.save();
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Box) {
            painter.fillRect(toDevice(item.rect), item.colour);
        } else {
            painter.setFont(item.font);
            painter.setPen(Qt::black);
            // On the baseline of the item's own font: a character drawn from a fallback font
            // with a taller ascent must not push its line down.
            const QFontMetricsF metrics(item.font, device);
            const QRectF box = toDevice(item.rect);
            const double x = item.alignment & Qt::AlignRight ? box.right() - metrics.horizontalAdvance(item.text)
                             : item.alignment & Qt::AlignHCenter
                                 ? box.center().x() - metrics.horizontalAdvance(item.text) / 2
                                 : box.left();
            painter.drawText(QPointF(x, box.top() + metrics.ascent()), item.text);
        }
    }
    painter.restore();
}

namespace {

// The pages as PDF on a device; false when the painter could not start or finish.
bool paintPdf(const PageStore& store, QPdfWriter& writer)
{
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Quorvel Insurance Statistics"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < store.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(store.pages[i], painter);
    }
    return painter.end();
}

} // namespace

void writePdf(const PageStore& store, const QString& fileName)
{
    QPdfWriter writer(fileName);
    if (!paintPdf(store, writer))
        throw Error(QStringLiteral("Cannot write the file \"%1\"").arg(fileName));
}

QByteArray pdfBytes(const PageStore& store)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        if (!paintPdf(store, writer))
            throw Error(QStringLiteral("The report could not be made into a PDF"));
    } // the writer finishes the document when it goes
    if (!bytes.startsWith("%PDF") || !bytes.trimmed().endsWith("%%EOF"))
        throw Error(QStringLiteral("The report could not be made into a PDF"));
    return bytes;
}

} // namespace quorvel::reporting
