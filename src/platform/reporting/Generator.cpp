#include "platform/reporting/Generator.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvel::reporting {

const Band* Report::band(Band::Type type) const
{
    for (const Band& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

QList<PageItem> Page::texts(const QString& element) const
{
    QList<PageItem> found;
    for (const PageItem& item : items)
        if (item.kind == PageItem::Text && (element.isEmpty() || item.element == element))
            found << item;
    return found;
}

void numberPages(PageStore& store)
{
    for (int p = 0; p < store.pageCount(); ++p)
        for (PageItem& item : store.pages[p].items)
            if (item.kind == PageItem::Text && item.pageNumber)
                item.text = QStringLiteral("Page %1 of %2").arg(p + 1).arg(store.pageCount());
}

QString Page::plainText() const
{
    QStringList lines;
    for (const PageItem& item : texts())
        lines << item.text;
    return lines.join(QLatin1Char('\n'));
}

const QPaintDevice& paperMetrics()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = int(std::lround(1200 / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

namespace {

constexpr double tolerance = 1e-6; // mm: positions are sums of tabled values

// Measures text in millimetres with the metrics of the device it will be painted on.
class Measure {
public:
    explicit Measure(const QPaintDevice& device)
        : device_(device), mmPerDotX_(25.4 / device.logicalDpiX()), mmPerDotY_(25.4 / device.logicalDpiY())
    {
    }
    double width(const QFont& font, const QString& text) const
    {
        return QFontMetricsF(font, &device_).horizontalAdvance(text) * mmPerDotX_;
    }
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &device_).height() * mmPerDotY_; }
    const QPaintDevice& device() const { return device_; }
    double ascent(const QFont& font) const { return QFontMetricsF(font, &device_).ascent() * mmPerDotY_; }

    // Greedy wrapping at spaces. Spaces inside a line are kept as they are; the spaces
    // where a line breaks are dropped. A word wider than the box stays whole on its line. A
    // space inside one of the unbreakable parts is no place to break: the part is one word.
    QStringList wrap(const QFont& font, const QString& text, double maxWidth,
                     const QStringList& unbreakable = {}) const
    {
        QStringList lines;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            const QList<bool> joined = joinedSpaces(paragraph, unbreakable);
            QString line;
            qsizetype at = 0;
            while (at < paragraph.size()) {
                // A token: the spaces before a word, then the word.
                const qsizetype spacesFrom = at;
                while (at < paragraph.size() && paragraph.at(at) == u' ' && !joined[at])
                    ++at;
                const QString spaces = paragraph.mid(spacesFrom, at - spacesFrom);
                const qsizetype wordFrom = at;
                while (at < paragraph.size() && (paragraph.at(at) != u' ' || joined[at]))
                    ++at;
                if (wordFrom == at)
                    break; // spaces at the end of the paragraph
                const QString word = paragraph.mid(wordFrom, at - wordFrom);
                const QString candidate = line + spaces + word;
                if (line.isEmpty() || width(font, candidate) <= maxWidth + tolerance) {
                    line = line.isEmpty() && !lines.isEmpty() ? word : candidate;
                } else {
                    lines << line;
                    line = word;
                }
            }
            lines << line;
        }
        return lines;
    }

private:
    // For each character of `paragraph`: a space inside an occurrence of an unbreakable part.
    static QList<bool> joinedSpaces(const QString& paragraph, const QStringList& unbreakable)
    {
        QList<bool> joined(paragraph.size(), false);
        for (const QString& part : unbreakable) {
            if (part.isEmpty())
                continue;
            for (qsizetype from = paragraph.indexOf(part); from >= 0;
                 from = paragraph.indexOf(part, from + 1))
                for (qsizetype i = from; i < from + part.size(); ++i)
                    joined[i] = joined[i] || paragraph.at(i) == u' ';
        }
        return joined;
    }

    const QPaintDevice& device_;
    double mmPerDotX_, mmPerDotY_;
};

// Leading spaces of a right-aligned figure (an average is padded to eight characters) take
// no room that anyone sees.
QString visiblePart(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    return text.mid(start);
}

// The largest font size, in tenths of a point, at most the font's own and at least the
// smallest figure size, at which `text` takes no more than `room` millimetres; the smallest
// size when even that is too wide.
QFont fittedFont(const Measure& measure, const QFont& font, const QString& text, double room)
{
    QFont fitted = font;
    const auto widthAt = [&](int tenths) {
        fitted.setPointSizeF(tenths / 10.0);
        return measure.width(fitted, text);
    };
    const int largest = int(std::floor(font.pointSizeF() * 10 + tolerance));
    const int smallest = int(std::ceil(smallestFigurePoints * 10 - tolerance));
    // Widths grow almost in proportion to the size: start from that guess, then step.
    const double full = measure.width(font, text);
    int tenths = full > 0 ? int(std::floor(largest * room / full)) : largest;
    tenths = std::clamp(tenths, smallest, largest);
    while (tenths < largest && widthAt(tenths + 1) <= room + tolerance)
        ++tenths;
    while (tenths > smallest && widthAt(tenths) > room + tolerance)
        --tenths;
    fitted.setPointSizeF(tenths / 10.0);
    return fitted;
}

// A figure laid out at its box, to be fitted once the band's labels are all printed: a
// label may print after its figure.
struct PendingFigure {
    const Element* element;
    qsizetype boxItem; // its box and, right after it, its text line in the page's items
    double top;        // the band's top on the page
};

// A stretching label whose lines did not all fit on the page.
struct Unfinished {
    const Element* element;
    QStringList lines;
    int nextLine;
};

class Generation {
public:
    Generation(Report& report, PageStore& store, const QPaintDevice& device, const GenerationHooks& hooks)
        : report_(report), store_(store), measure_(device), hooks_(hooks)
    {
        footer_ = report.band(Band::PageFooter);
        header_ = report.band(Band::PageHeader);
        const double footerHeight = footer_ ? footer_->height : 0;
        pageTop_ = report.margins.top();
        footerTop_ = report.paperSize.height() - report.margins.bottom() - footerHeight;
    }

    void run()
    {
        store_.info = report_.document;
        bool printReport = true;
        if (report_.beforePrint && !hooks_.beforePrintDone)
            report_.beforePrint(printReport);
        if (!printReport)
            return;
        startPage();
        ReportDataset* data = report_.dataset;
        if (data)
            data->first();
        if (stopped())
            return;
        if (const Band* title = report_.band(Band::Title))
            printBand(*title);
        if (const Band* detail = report_.band(Band::Detail)) {
            bool printed = false;
            while (data && !data->eof()) {
                if (stopped())
                    return;
                printBand(*detail);
                printed = true;
                data->next();
            }
            if (!printed && report_.printIfEmpty) {
                if (stopped())
                    return;
                printBand(*detail);
            }
        }
        // The last page is reported once every page carries its number.
        const int lastPage = store_.pageCount() - 1;
        finishPage(/*last=*/true);
        appendAppendix();
        numberPages(store_);
        if (hooks_.pageFinished)
            for (int page = lastPage; page < store_.pageCount(); ++page)
                hooks_.pageFinished(page);
        store_.complete = true;
    }

private:
    void appendAppendix()
    {
        const int start = store_.pageCount();
        for (const Appendix& appendix : report_.appendices) {
            if (!appendix.on || !appendix.append)
                continue;
            if (stopped())
                return;
            appendix.append(store_, measure_.device());
        }
        if (store_.pageCount() > start)
            store_.appendixStart = start;
    }

    bool stopped()
    {
        if (hooks_.processEvents)
            hooks_.processEvents();
        return hooks_.cancelled && hooks_.cancelled();
    }

    Page& page() { return store_.pages.last(); }

    void startPage()
    {
        Page p;
        p.paperSize = report_.paperSize;
        store_.pages << p;
        y_ = pageTop_;
        // Every page after the first says again what the report is.
        if (header_ && store_.pageCount() > 1)
            printElements(*header_, pageTop_, /*paginate=*/false);
        contentTop_ = y_;
    }

    // A page that is not the last is known to have a next; the last one, whether it had a
    // previous: so a page number prints on every page of a report of several, and on none of
    // a report of one.
    void finishPage(bool last = false)
    {
        numbered_ = !last || store_.pageCount() > 1;
        if (footer_) {
            y_ = footerTop_;
            printElements(*footer_, footerTop_, /*paginate=*/false);
        }
        if (hooks_.pageFinished && !last)
            hooks_.pageFinished(store_.pageCount() - 1);
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    QString textOf(const Element& e) const
    {
        if (e.kind == Element::Label)
            return e.caption;
        try {
            return e.dataText ? e.dataText() : QString();
        } catch (...) {
            return {}; // a display text that cannot be produced prints empty
        }
    }

    void addBox(const QRectF& rect, const QString& name)
    {
        PageItem box;
        box.kind = PageItem::Box;
        box.rect = rect;
        box.element = name;
        page().items << box;
    }

    void addLine(const Element& e, const QRectF& rect, const QString& text)
    {
        PageItem line;
        line.kind = PageItem::Text;
        line.rect = rect;
        line.element = e.name;
        line.text = text;
        line.font = e.font;
        line.alignment = e.alignment;
        page().items << line;
    }

    void printBand(const Band& band)
    {
        // A band is moved to a new page whole; one too tall for any page starts where it is.
        const double printable = footerTop_ - pageTop_ - (header_ ? header_->height : 0);
        if (y_ + band.height > footerTop_ + tolerance && band.height <= printable + tolerance &&
            y_ > contentTop_ + tolerance)
            newPage();
        QList<Unfinished> unfinished = printElements(band, y_, /*paginate=*/true);
        while (!unfinished.isEmpty()) {
            newPage();
            unfinished = continueLabels(band, unfinished);
        }
    }

    // Prints the band's elements with its top at `top`; returns the stretching labels
    // that ran out of page. Moves y_ below the band as printed, growth included.
    QList<Unfinished> printElements(const Band& band, double top, bool paginate)
    {
        const qsizetype bandBox = page().items.size();
        addBox(QRectF(report_.margins.left(), top,
                      report_.paperSize.width() - report_.margins.left() - report_.margins.right(),
                      band.height),
               band.name);
        double growth = 0;
        QList<Unfinished> unfinished;
        QList<PendingFigure> figures;
        for (const Element& e : band.elements) {
            const double left = report_.margins.left() + e.left;
            const double lineHeight = measure_.lineHeight(e.font);
            if (e.kind == Element::PageNumber) {
                if (numbered_) {
                    addLine(e, QRectF(left, top + e.top, e.width, lineHeight),
                            QStringLiteral("Page %1").arg(store_.pageCount()));
                    page().items.last().alignment = Qt::AlignRight;
                    page().items.last().pageNumber = true;
                }
                continue;
            }
            QString text = textOf(e);
            if (e.onPrint)
                e.onPrint(text);
            const QStringList unbreakable = e.unbreakable ? e.unbreakable(text) : QStringList();
            switch (e.sizeRule) {
            case Element::AutoSize: {
                const double width = measure_.width(e.font, text);
                addBox(QRectF(left, top + e.top, width, e.height), e.name);
                addLine(e, QRectF(left, top + e.top, width, lineHeight), text);
                break;
            }
            case Element::Fixed: {
                addBox(QRectF(left, top + e.top, e.width, e.height), e.name);
                const QStringList lines = measure_.wrap(e.font, text, e.width, unbreakable);
                for (int i = 0; i < lines.size() && (i + 1) * lineHeight <= e.height + tolerance; ++i)
                    addLine(e, QRectF(left, top + e.top + i * lineHeight, e.width, lineHeight), lines[i]);
                break;
            }
            case Element::Figure: {
                figures << PendingFigure{&e, page().items.size(), top};
                addBox(QRectF(left, top + e.top, e.width, e.height), e.name);
                addLine(e, QRectF(left, top + e.top, e.width, lineHeight), text);
                break;
            }
            case Element::FixedStretch: {
                const QStringList lines = measure_.wrap(e.font, text, e.width, unbreakable);
                const int stoppedAt = stretch(band, e, lines, 0, top, paginate, growth);
                if (stoppedAt < lines.size())
                    unfinished << Unfinished{&e, lines, stoppedAt};
                break;
            }
            }
        }
        // Last to first: a figure moved to the end of the page leaves the earlier ones' places.
        for (auto figure = figures.crbegin(); figure != figures.crend(); ++figure)
            fitFigure(*figure, bandBox);
        page().items[bandBox].rect.setHeight(band.height + growth);
        y_ = top + band.height + growth;
        return unfinished;
    }

    // Where the text of `label`, printed in the band whose items begin at `from`, ends on
    // the page; none when the label printed nothing there.
    std::optional<double> labelEnd(const QString& label, qsizetype from)
    {
        std::optional<double> end;
        const QList<PageItem>& items = page().items;
        for (qsizetype i = from; i < items.size(); ++i) {
            const PageItem& item = items[i];
            if (item.kind != PageItem::Text || item.element != label || item.text.isEmpty())
                continue;
            const double right = item.alignment & Qt::AlignRight
                                     ? item.rect.right()
                                     : item.rect.left() + measure_.width(item.font, item.text);
            end = std::max(end.value_or(right), right);
        }
        return end;
    }

    // A figure keeps its right edge. It keeps its font when it fits with at least a space
    // of that font between its label's end and itself (its box's room or more), else the font
    // shrinks until it does. Even the smallest font too wide (a figure of many more digits
    // than any practice has), it is still printed whole over its label's end, painted last so
    // that nothing covers it. A figure without a label keeps its font and grows to the left.
    void fitFigure(const PendingFigure& figure, qsizetype bandFrom)
    {
        const Element& e = *figure.element;
        QList<PageItem>& items = page().items;
        const double right = report_.margins.left() + e.left + e.width;
        const double boxLeft = report_.margins.left() + e.left;
        const QString visible = visiblePart(items[figure.boxItem + 1].text);
        const std::optional<double> end =
            e.labelledBy.isEmpty() ? std::nullopt : labelEnd(e.labelledBy, bandFrom);
        // What must fit between the label's end and the right edge.
        const QString spaced = QLatin1Char(' ') + visible;
        QFont font = e.font;
        bool overLabel = false;
        if (end && measure_.width(font, spaced) > right - *end + tolerance) {
            font = fittedFont(measure_, e.font, spaced, right - *end);
            overLabel = measure_.width(font, spaced) > right - *end + tolerance;
        }
        const double width = measure_.width(font, visible);
        const double textLeft = right - width;
        // The white box reaches as far left as the text, never into the label unless the
        // figure itself has to.
        double fillLeft = std::min(boxLeft, textLeft);
        if (end && !overLabel)
            fillLeft = std::max(fillLeft, *end);
        const double top = figure.top + e.top;
        PageItem box = items[figure.boxItem];
        PageItem line = items[figure.boxItem + 1];
        box.rect = QRectF(fillLeft, top, right - fillLeft, e.height);
        // A smaller font stands on the same baseline as the row's labels.
        const double lineTop = top + measure_.ascent(e.font) - measure_.ascent(font);
        line.rect = QRectF(fillLeft, lineTop, right - fillLeft, measure_.lineHeight(font));
        line.font = font;
        line.alignment = Qt::AlignRight;
        if (overLabel) {
            items.remove(figure.boxItem, 2);
            items << box << line;
        } else {
            items[figure.boxItem] = box;
            items[figure.boxItem + 1] = line;
        }
    }

    // Lays out a stretching label's lines from `first` on. The band keeps one growth
    // figure for all its labels; each label has a limit, at first its box's bottom. A line
    // that would end below the limit grows the band by one line height, except the first
    // time for a label when the band has already grown by more than one line: then the
    // limit moves to the box's bottom plus that growth. Returns the index of the first line
    // not printed (all printed: lines.size()).
    int stretch(const Band& band, const Element& e, const QStringList& lines, int first, double top,
                bool paginate, double& growth)
    {
        const double left = report_.margins.left() + e.left;
        const double lineHeight = measure_.lineHeight(e.font);
        const double boxBottom = e.top + e.height;
        double limit = boxBottom;
        bool firstTime = true;
        const qsizetype box = page().items.size();
        addBox(QRectF(left, top + e.top, e.width, e.height), e.name);
        int i = first;
        for (; i < lines.size(); ++i) {
            const double lineTop = e.top + (i - first) * lineHeight;
            bool fits = true;
            while (lineTop + lineHeight > limit + tolerance) {
                double newGrowth = growth;
                if (!(firstTime && growth > lineHeight + tolerance))
                    newGrowth = growth + lineHeight;
                if (paginate && top + band.height + newGrowth > footerTop_ + tolerance) {
                    fits = false;
                    break;
                }
                growth = newGrowth;
                limit = boxBottom + growth;
                firstTime = false;
            }
            if (!fits)
                break;
            addLine(e, QRectF(left, top + lineTop, e.width, lineHeight), lines[i]);
        }
        page().items[box].rect.setHeight(std::max(e.height, limit - e.top));
        return i;
    }

    // The band again at the top of a new page, with only its unfinished labels.
    QList<Unfinished> continueLabels(const Band& band, const QList<Unfinished>& labels)
    {
        const double top = y_;
        const qsizetype bandBox = page().items.size();
        addBox(QRectF(report_.margins.left(), top,
                      report_.paperSize.width() - report_.margins.left() - report_.margins.right(),
                      band.height),
               band.name);
        double growth = 0;
        QList<Unfinished> still;
        for (const Unfinished& u : labels) {
            const int stoppedAt = stretch(band, *u.element, u.lines, u.nextLine, top, true, growth);
            if (stoppedAt < u.lines.size() && stoppedAt > u.nextLine)
                still << Unfinished{u.element, u.lines, stoppedAt};
        }
        page().items[bandBox].rect.setHeight(band.height + growth);
        y_ = top + band.height + growth;
        return still;
    }

    Report& report_;
    PageStore& store_;
    Measure measure_;
    const GenerationHooks& hooks_;
    const Band* footer_ = nullptr;
    const Band* header_ = nullptr;
    bool numbered_ = false; // the page being finished carries its number
    double contentTop_ = 0; // where the page's bands begin, below its header
    double pageTop_ = 0;
    double footerTop_ = 0;
    double y_ = 0;
};

} // namespace

void generate(Report& report, PageStore& store, const QPaintDevice& device, const GenerationHooks& hooks)
{
    store.clear();
    try {
        Generation(report, store, device, hooks).run();
    } catch (...) {
        numberPages(store); // what was drawn before the failure may still be printed
        throw;
    }
}

} // namespace quorvel::reporting
