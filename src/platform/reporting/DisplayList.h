#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace quorvel::reporting {

// One thing drawn on a page, in millimetres from the paper's top-left corner: a filled
// box, or one line of text in its line box.
struct PageItem {
    enum Kind { Box, Text };
    Kind kind = Box;
    QRectF rect;
    QString element; // the element (or band) it belongs to
    QColor colour = Qt::white;
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    // The text is the page's number, "Page N of M", written once the page count is known.
    bool pageNumber = false;
};

struct Page {
    QSizeF paperSize{210, 297};
    QList<PageItem> items; // in paint order

    QList<PageItem> texts(const QString& element = {}) const;
    QString plainText() const; // every text line in paint order, one per line
};

// What a PDF made of the pages says about itself (and a printer's job, its title).
struct DocumentInfo {
    QString title;
    QString subject;
    QString creator;
};

// The pages a generation produced; painting replays them without laying anything out again.
class PageStore {
public:
    QList<Page> pages;
    DocumentInfo info;
    int appendixStart = -1; // the first page of the report's appendix; -1 without one
    bool complete = false;  // the generation has finished, its appendix included
    int pageCount() const { return int(pages.size()); }
    void clear()
    {
        pages.clear();
        info = {};
        appendixStart = -1;
        complete = false;
    }
};

// Writes "Page N of M" into every page-number text of the store, M being its page count.
void numberPages(PageStore& store);

} // namespace quorvel::reporting
