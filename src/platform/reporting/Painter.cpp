#include "platform/reporting/Painter.h"

#include "platform/core/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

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
            const double x = item.alignment & Qt::AlignRight
                                 ? box.right() - metrics.horizontalAdvance(item.text)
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
    writer.setTitle(store.info.title);
    writer.setCreator(store.info.creator.isEmpty() ? QStringLiteral("Quorvel Insurance Statistics")
                                                   : store.info.creator);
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

// A text string of PDF that holds any character: UTF-16BE after its byte-order mark, in hex.
QByteArray pdfTextString(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode() + 0x10000, 16).right(4).toUpper();
    return hex + '>';
}

// Qt's PDF writer has no subject to set. It is added as an incremental update: a new
// revision of the document's information dictionary, with a cross-reference section and a
// trailer that point back to Qt's own, appended after Qt's bytes, which stay as they are.
// Empty when the document is not laid out as Qt writes it.
QByteArray withSubject(const QByteArray& pdf, const QString& subject)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer", startxref);
    if (startxref < 0 || trailerAt < 0)
        return {};
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxref - trailerAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto info = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(trailer);
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailer);
    const auto previous = QRegularExpression(QStringLiteral("^startxref\\s+(\\d+)"))
                              .match(QString::fromLatin1(pdf.mid(startxref, 40)));
    if (!size.hasMatch() || !root.hasMatch() || !info.hasMatch() || !previous.hasMatch())
        return {};
    // The information dictionary as Qt wrote it, to be written again with the subject added.
    const QByteArray objectHead = info.captured(1).toLatin1() + ' ' + info.captured(2).toLatin1() + " obj";
    const qsizetype objectAt = pdf.indexOf("\n" + objectHead);
    const qsizetype open = pdf.indexOf("<<", objectAt);
    const qsizetype end = pdf.indexOf("endobj", objectAt);
    const qsizetype close = pdf.lastIndexOf(">>", end);
    if (objectAt < 0 || open < 0 || end < 0 || close < open)
        return {};
    const QByteArray entries = pdf.mid(open + 2, close - open - 2);
    if (entries.contains("/Subject"))
        return {};

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objectOffset = out.size();
    out += objectHead + "\n<<" + entries + "/Subject " + pdfTextString(subject) + "\n>>\nendobj\n";
    const qsizetype xrefOffset = out.size();
    out += "xref\n" + info.captured(1).toLatin1() + " 1\n";
    out += QByteArray::number(objectOffset).rightJustified(10, '0') + ' ' +
           info.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " + root.captured(1).toLatin1() +
           "\n/Info " + info.captured(1).toLatin1() + ' ' + info.captured(2).toLatin1() + " R\n";
    if (id.hasMatch())
        out += "/ID " + id.captured(1).toLatin1() + '\n';
    out += "/Prev " + previous.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) +
           "\n%%EOF\n";
    return out;
}

QByteArray withDocumentInfo(const QByteArray& pdf, const DocumentInfo& info)
{
    if (info.subject.isEmpty())
        return pdf;
    QByteArray out = withSubject(pdf, info.subject);
    if (out.isEmpty())
        throw Error(QStringLiteral("The report could not be made into a PDF"));
    return out;
}

} // namespace

void replaceFile(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}

// Made whole in memory first: a file already there is replaced only by a complete document.
void writePdf(const PageStore& store, const QString& fileName)
{
    replaceFile(fileName, pdfBytes(store));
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
    return withDocumentInfo(bytes, store.info);
}

void addPdfSubject(const QString& fileName, const DocumentInfo& info)
{
    if (info.subject.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    replaceFile(fileName, withDocumentInfo(bytes, info));
}

} // namespace quorvel::reporting
