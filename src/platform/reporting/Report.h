#pragma once

#include "platform/reporting/DisplayList.h"

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class QPaintDevice;
class QWidget;

namespace quorvel::reporting {

// The rows that drive the detail band. Only the report's own dataset is stepped; a
// data-bound text reads its text through its own callback.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;
    virtual void first() = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
};

// A printed element: a label with a fixed caption, or a data-bound text. Positions and
// sizes are millimetres from the band's top-left corner.
struct Element {
    // A page number prints "Page N of M", right-aligned in its box, and only in a report that
    // runs to more than one page: a one-page report stays as it is.
    enum Kind { Label, DataText, PageNumber };
    enum SizeRule {
        AutoSize,     // one unwrapped line; the box takes the text's width, growing to the right
        Fixed,        // wrapped within the box; lines beyond its height are dropped
        FixedStretch, // wrapped, and the box grows downward as far as the text needs
        // A figure: one unwrapped, unclipped line whose right edge stays at the box's right
        // edge. Wider than its box, it takes the free room to its left up to its label
        // (`labelledBy`), a space apart; wider still, its font shrinks just enough, down to a
        // smallest size. A figure is never cut, wrapped or painted over.
        Figure
    };

    QString name;
    Kind kind = Label;
    double left = 0, top = 0, width = 0, height = 0;
    QString caption;
    std::function<QString()> dataText; // an exception here prints an empty text, silently
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    SizeRule sizeRule = Fixed;
    QString labelledBy; // a figure's label in the same band, which it never reaches
    // Called each time the element prints, with the text it would print; what it leaves
    // is printed. The caption itself never changes. Exceptions pass out.
    std::function<void(QString& value)> onPrint;
    // The parts of the printed text that wrapping never breaks (a money text: its currency
    // symbol stays on the line of its amount). Every occurrence of each part is kept whole.
    std::function<QStringList(const QString& text)> unbreakable;
};

struct Band {
    // A page header prints at the top of every page after the first (the title band heads the
    // first); the page footer at the foot of every page.
    enum Type { Title, PageHeader, Detail, PageFooter };
    QString name;
    Type type = Detail;
    double height = 0;       // mm
    QList<Element> elements; // printed in this order
};

// Pages after the report's own, which the preview's toolbar turns on and off: while `on`,
// every generation lays them out after the report's pages (the report's appendices in their
// order), and the preview adds or removes them without generating the report again.
struct Appendix {
    QString caption; // the toolbar's toggle
    QString icon;    // a preview icon's name
    bool on = false;
    std::function<void(PageStore& store, const QPaintDevice& device)> append;
    std::function<void(bool on)> toggled; // the user turned it on or off
};

// The preview's Export command: a file of the report's figures, of one of several types.
struct Export {
    QStringList filters; // the file dialog's types, "Excel workbook (*.xlsx)"; each names one suffix
    // The file's whole content for the type `filter` (an index into filters); raises on failure.
    std::function<QByteArray(int filter)> content;
};

class Report {
public:
    QString title;
    QSizeF paperSize{210, 297};        // mm, portrait A4
    QMarginsF margins{10, 10, 10, 10}; // mm
    ReportDataset* dataset = nullptr;
    bool printIfEmpty = true;
    // Called at the start of every generation, before any band prints and before the
    // dataset is read. Clearing the flag generates nothing.
    std::function<void(bool& printReport)> beforePrint;
    // The same step as work that runs apart from the user-interface thread (statements that
    // may take the server a while): starts it and returns at once; `done` follows later on
    // the user-interface thread with the step's failure, or null once it has run. `window` is
    // the window a progress window of the step's may be modal to. When set, the preview and
    // printing use it and go on with the bands in `done`; beforePrint stays what a generation
    // in one go (a PDF made without a window) calls.
    std::function<void(QWidget* window, std::function<void(std::exception_ptr failure)> done)> startBeforePrint;
    // Asks a before-print step that is still running to stop (Cancel, or its window closed);
    // the step then ends with an exception of its own. Empty when the step cannot be stopped.
    std::function<void()> stopBeforePrint;
    QList<Band> bands; // any order: the type decides where a band prints
    QList<Appendix> appendices; // in the order of their pages and of their toggles
    std::optional<Export> exporter; // no Export command without one
    DocumentInfo document; // what the PDF made of it says about itself
    // The name a saved file of the report is proposed under, without its suffix: what the
    // report is and the period it covers ("Insurance statistics 2026-11"). Empty: "Report".
    QString suggestedFileName;

    const Band* band(Band::Type type) const;
};

} // namespace quorvel::reporting
