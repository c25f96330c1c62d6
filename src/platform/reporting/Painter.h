#pragma once

#include "platform/reporting/DisplayList.h"

class QPainter;
class QPagedPaintDevice;

namespace quorvel::reporting {

// Replays one page of the display list on any painter; millimetres become device units
// of the painter's device, taking its paper corner as the origin.
void paintPage(const Page& page, QPainter& painter);

// Writes the pages to a PDF file (nothing is generated again); a file already there is
// replaced only by the whole new document. Throws Error on failure.
void writePdf(const PageStore& store, const QString& fileName);
// Replaces the file with `bytes` only once they are all written (a file beside it, renamed);
// raises Error naming the file and the reason.
void replaceFile(const QString& fileName, const QByteArray& bytes);

// The pages as the bytes of a whole PDF document, made in memory, with the store's title,
// subject and creator. Throws Error on failure.
QByteArray pdfBytes(const PageStore& store);

// Adds the subject to a PDF that a printer wrote to a file (Qt's printer sets only the title
// and the creator), replacing the file once the new one is whole. Throws Error on failure.
void addPdfSubject(const QString& fileName, const DocumentInfo& info);

} // namespace quorvel::reporting
