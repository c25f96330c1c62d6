#include "platform/reporting/PreviewWindow.h"

#include "platform/core/Error.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"
#include "platform/reporting/PreviewIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <functional>

namespace quorvel::reporting {
namespace {

// The suffix a file dialog's type names: "xlsx" of "Excel workbook (*.xlsx)".
QString suffixOf(const QString& filter)
{
    const qsizetype star = filter.lastIndexOf(QStringLiteral("*."));
    const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
    return star < 0 ? QString() : filter.mid(star + 2, end < 0 ? -1 : end - star - 2).toLower();
}

} // namespace

PreviewWindow::PreviewWindow(Report& report, ErrorReporter reportError, QWidget* parent)
    : QMainWindow(parent), report_(&report), reportError_(std::move(reportError))
{
    setWindowTitle(QStringLiteral("Report Preview : ") + report.title);
    const QPageSize paper(report.paperSize, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    for (QPrinter* printer : {&previewPrinter_, &ownPrinter_}) {
        // The print job's name in the queue (and the file's, for a printer that writes files).
        printer->setDocName(report.title.isEmpty() ? QStringLiteral("Quorvel Insurance Statistics") : report.title);
        printer->setPageSize(paper);
        // The display list is laid out from the paper's corner, not from the printable area.
        printer->setFullPage(true);
    }

    preview_ = new QPrintPreviewWidget(&previewPrinter_, this);
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    setCentralWidget(preview_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &PreviewWindow::paintPreview);
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::updateStatus);
    buildToolBar();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pageStatus"));
    statusBar()->addWidget(status_);
    resize(900, 700);
}

void PreviewWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(tr("Preview"));
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setMovable(false);
    // Icons on the buttons; the command's name and its keys in the tooltip, so the bar fits a
    // small window and still says what each button does.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    auto add = [&](Command command, const QString& text, const char* icon, const QList<QKeySequence>& keys,
                   std::function<void()> run) {
        auto* action = new QAction(previewIcon(icon), text, this);
        action->setShortcuts(keys);
        action->setToolTip(keys.isEmpty() ? text
                                          : QStringLiteral("%1 (%2)").arg(text, keys.first().toString(QKeySequence::NativeText)));
        // Each command runs as an event handler: nothing it throws crosses the event loop.
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            try {
                run();
            } catch (...) {
                reportFailure(std::current_exception());
            }
        });
        bar->addAction(action);
        actions_[command] = action;
    };
    add(FirstPage, tr("First page"), "first-page", {QKeySequence(Qt::Key_Home)}, [this] { goToPage(1); });
    add(PreviousPage, tr("Previous page"), "previous-page", {QKeySequence(Qt::Key_PageUp)},
        [this] { goToPage(preview_->currentPage() - 1); });
    add(NextPage, tr("Next page"), "next-page", {QKeySequence(Qt::Key_PageDown)},
        [this] { goToPage(preview_->currentPage() + 1); });
    add(LastPage, tr("Last page"), "last-page", {QKeySequence(Qt::Key_End)},
        [this] { goToPage(preview_->pageCount()); });
    bar->addSeparator();
    add(ZoomToFit, tr("Zoom to fit"), "zoom-fit", {}, [this] { preview_->fitInView(); });
    add(ZoomToWidth, tr("Page width"), "page-width", {}, [this] { preview_->fitToWidth(); });
    add(ZoomActualSize, tr("100 %"), "actual-size", {}, [this] { preview_->setZoomFactor(1.0); });
    add(ZoomIn, tr("Zoom in"), "zoom-in",
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { preview_->zoomIn(); });
    add(ZoomOut, tr("Zoom out"), "zoom-out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        [this] { preview_->zoomOut(); });
    bar->addSeparator();
    add(Print, tr("Print"), "print", {QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { print(); });
    add(PrinterSetup, tr("Printer setup"), "printer-setup", {}, [this] { printerSetup(); });
    add(SaveAsPdf, tr("Save as PDF"), "save-pdf", {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { saveAsPdf(); });
    if (report_->exporter)
        add(Export, tr("Export to a spreadsheet"), "export", {QKeySequence(Qt::CTRL | Qt::Key_E)},
            [this] { exportFile(); });
    addAppendixToggle(*bar);
    bar->addSeparator();
    add(Close, tr("Close"), "close", {QKeySequence(Qt::Key_Escape)}, [this] { close(); });
}

// Each of the report's appendices is a toggle beside the commands that write.
void PreviewWindow::addAppendixToggle(QToolBar& bar)
{
    for (qsizetype index = 0; index < report_->appendices.size(); ++index) {
        const Appendix& appendix = report_->appendices[index];
        auto* toggle = new QAction(previewIcon(appendix.icon.toLatin1().constData()), appendix.caption, this);
        toggle->setObjectName(QStringLiteral("appendixToggle"));
        toggle->setCheckable(true);
        toggle->setChecked(appendix.on);
        toggle->setToolTip(appendix.caption);
        connect(toggle, &QAction::toggled, this, [this, index](bool on) {
            try {
                showAppendix(on, int(index));
            } catch (...) {
                reportFailure(std::current_exception());
            }
        });
        bar.addAction(toggle);
        appendices_ << toggle;
    }
}

QAction* PreviewWindow::appendixAction(const QString& caption) const
{
    for (QAction* toggle : appendices_)
        if (toggle->text() == caption)
            return toggle;
    return nullptr;
}

// The report's holder goes first, while the window's own widgets (a progress window of its
// work among them) are still there for it to put away.
PreviewWindow::~PreviewWindow()
{
    report_ = nullptr;
    owner_.reset();
}

void PreviewWindow::generate(QWidget* asking)
{
    if (!report_ || generating_)
        return;
    generating_ = true;
    if (!report_->startBeforePrint) {
        previewStepDone(nullptr, /*beforePrintDone=*/false);
        return;
    }
    report_->startBeforePrint(asking, [self = QPointer<PreviewWindow>(this)](std::exception_ptr failure) {
        if (self)
            self->previewStepDone(std::move(failure), /*beforePrintDone=*/true);
    });
}

void PreviewWindow::previewStepDone(std::exception_ptr failure, bool beforePrintDone)
{
    if (!report_ || closed_) { // closed meanwhile: what the step brought is of no use now
        generating_ = false;
        return;
    }
    if (!failure) {
        GenerationHooks hooks;
        hooks.beforePrintDone = beforePrintDone;
        hooks.cancelled = [this] { return closed_; };
        hooks.pageFinished = [this](int) { pagesChanged(); };
        try {
            reporting::generate(*report_, store_, paperMetrics(), hooks);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    generating_ = false;
    if (!failure)
        return;
    detachReport();
    if (!closed_)
        close();
    reportFailure(failure);
}

void PreviewWindow::closeNow()
{
    if (report_ && (generating_ || printing_) && report_->stopBeforePrint)
        report_->stopBeforePrint();
    detachReport();
    owner_.reset();
    close();
}

void PreviewWindow::pagesChanged()
{
    preview_->updatePreview();
    updateStatus();
}

void PreviewWindow::showAppendix(bool on, int index)
{
    if (!report_ || index < 0 || index >= report_->appendices.size())
        return;
    Appendix& appendix = report_->appendices[index];
    appendix.on = on;
    if (appendix.toggled)
        appendix.toggled(on);
    if (!store_.complete)
        return; // the generation still running lays it out, or not, at its end
    if (store_.appendixStart >= 0) {
        store_.pages.resize(store_.appendixStart);
        store_.appendixStart = -1;
    }
    // The appendices that are on follow the report again, in their order.
    const int start = store_.pageCount();
    for (const Appendix& shown : report_->appendices)
        if (shown.on && shown.append)
            shown.append(store_, paperMetrics());
    if (store_.pageCount() > start)
        store_.appendixStart = start;
    numberPages(store_); // "of M" counts the pages as they now are
    pagesChanged();
}

void PreviewWindow::detachReport()
{
    report_ = nullptr;
    actions_[Print]->setEnabled(false);
    actions_[PrinterSetup]->setEnabled(false);
    if (actions_[Export])
        actions_[Export]->setEnabled(false);
    for (QAction* toggle : appendices_)
        toggle->setEnabled(false);
}

void PreviewWindow::setPrinterForTesting(QPrinter* printer)
{
    testPrinter_ = printer;
}

QString PreviewWindow::statusText() const
{
    return status_->text();
}

// The window takes the keyboard as it opens, so that its keys (Esc first of all) work at once
// without a click into it.
void PreviewWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    activateWindow();
    raise();
    preview_->setFocus(Qt::ActiveWindowFocusReason);
}

// Closing stops the work in flight: a before-print step still running is asked to stop, and
// whatever it brings afterwards is dropped.
void PreviewWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || closed_)
        return;
    closed_ = true;
    if (report_ && (generating_ || printing_) && report_->stopBeforePrint)
        report_->stopBeforePrint();
    emit closed();
}

// The preview widget asks for its pages whenever it likes (showing, updating, turning the
// paper): it gets the stored pages again, never a new generation.
void PreviewWindow::paintPreview(QPrinter* printer)
{
    if (store_.pageCount() == 0)
        return;
    QPainter painter;
    if (!painter.begin(printer) || !painter.isActive())
        return;
    for (int i = 0; i < store_.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        paintPage(store_.pages[i], painter);
    }
    painter.end();
}

void PreviewWindow::goToPage(int page)
{
    if (page >= 1 && page <= preview_->pageCount())
        preview_->setCurrentPage(page);
    updateStatus();
}

void PreviewWindow::updateStatus()
{
    const int count = preview_->pageCount();
    status_->setText(count == 0 ? QString()
                                : QStringLiteral("Page %1 of %2").arg(preview_->currentPage()).arg(count));
}

QPrinter* PreviewWindow::printPrinter()
{
    if (testPrinter_)
        return testPrinter_;
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return nullptr;
    return &ownPrinter_;
}

void PreviewWindow::print()
{
    if (!report_ || printing_ || generating_)
        return;
    QPrinter* printer = printPrinter();
    if (!printer)
        return; // no printer installed: nothing to do and nothing to say
    printing_ = true;
    auto* progress = new QProgressDialog(tr("Printing the report..."), tr("Cancel"), 0, 0, this);
    printProgress_ = progress;
    progress->setWindowTitle(tr("Printing"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->show();
    // Cancel also stops a before-print step that is still waiting for its data.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (report_ && report_->stopBeforePrint)
            report_->stopBeforePrint();
    });
    if (!report_->startBeforePrint) {
        printStepDone(*printer, nullptr, /*beforePrintDone=*/false);
        return;
    }
    report_->startBeforePrint(this, [self = QPointer<PreviewWindow>(this), printer](std::exception_ptr failure) {
        if (self)
            self->printStepDone(*printer, std::move(failure), /*beforePrintDone=*/true);
    });
}

// The print is generated anew, measured on the printer, into a store of its own: the preview
// goes on showing the pages it had.
void PreviewWindow::printStepDone(QPrinter& printer, std::exception_ptr failure, bool beforePrintDone)
{
    auto cancelled = [this] { return !report_ || closed_ || !printProgress_ || printProgress_->wasCanceled(); };
    if (!failure && !cancelled()) {
        PageStore printed;
        GenerationHooks hooks;
        hooks.beforePrintDone = beforePrintDone;
        hooks.cancelled = cancelled;
        try {
            reporting::generate(*report_, printed, printer, hooks);
        } catch (...) {
            failure = std::current_exception(); // what was drawn until then still goes out
        }
        if (!cancelled()) {
            try {
                printTo(printer, printed);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    const bool quiet = cancelled(); // a cancelled print ends quietly, whatever the step it stopped threw
    delete printProgress_.data();
    printing_ = false;
    if (failure && !quiet)
        reportFailure(failure);
}

// The owner hears of it once the present event is handled: no box of its opens on top of a
// step of this window's still in progress.
void PreviewWindow::reportFailure(std::exception_ptr failure) noexcept
{
    if (!reportError_)
        return;
    // Posted, so it comes before the window's own deletion if that follows.
    QMetaObject::invokeMethod(
        qApp, [report = reportError_, failure = std::move(failure)] { report(failure); }, Qt::QueuedConnection);
}

void PreviewWindow::printTo(QPrinter& printer, const PageStore& pages)
{
    int first = 1;
    int last = pages.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        if (printer.toPage() > 0)
            last = std::min(last, printer.toPage());
    }
    if (first > last)
        return;
    // A printer that cannot make copies itself gets each page as often as asked.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    printer.setFullPage(true);
    // The job's name in the queue and, printed to a file, the PDF's title and creator.
    if (!pages.info.title.isEmpty())
        printer.setDocName(pages.info.title);
    if (!pages.info.creator.isEmpty())
        printer.setCreator(pages.info.creator);
    QPainter painter;
    if (!painter.begin(&printer) || !painter.isActive())
        throw Error(tr("The printer could not be started"));
    // A sheet smaller than the page in either way (turned to landscape in the printer setup,
    // or Letter paper) gets the whole page scaled down and centred, not cut at its edge.
    const QSizeF sheet = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double dotsPerMmX = printer.logicalDpiX() / 25.4;
    const double dotsPerMmY = printer.logicalDpiY() / 25.4;
    bool firstSheet = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = first; page <= last; ++page) {
            if (!firstSheet)
                printer.newPage();
            firstSheet = false;
            const Page& stored = pages.pages[page - 1];
            const double scale = std::min({1.0, sheet.width() / stored.paperSize.width(),
                                           sheet.height() / stored.paperSize.height()});
            painter.save();
            if (scale < 1.0) {
                painter.translate((sheet.width() - stored.paperSize.width() * scale) / 2 * dotsPerMmX,
                                  (sheet.height() - stored.paperSize.height() * scale) / 2 * dotsPerMmY);
                painter.scale(scale, scale);
            }
            paintPage(stored, painter);
            painter.restore();
        }
    }
    painter.end();
    // Printed to a file: the PDF also names the database it counts, as a saved one does.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        addPdfSubject(printer.outputFileName(), pages.info);
}

void PreviewWindow::printerSetup()
{
    if (!report_)
        return;
    QPrinter* printer = printPrinter();
    if (!printer)
        return;
    // The dialog writes its choices into the printer, which lives as long as this window:
    // they hold for the following prints of this preview.
    QPrintDialog dialog(printer, this);
    dialog.setWindowTitle(tr("Printer Setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, std::max(1, store_.pageCount()));
    dialog.exec();
}

void PreviewWindow::saveAsPdf()
{
    QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save as PDF"), QString(), tr("PDF files (*.pdf)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    writePdf(store_, fileName);
}

void PreviewWindow::exportFile()
{
    if (!report_ || !report_->exporter)
        return;
    const QStringList& filters = report_->exporter->filters;
    QString chosen = filters.value(0);
    QString fileName = QFileDialog::getSaveFileName(this, tr("Export to a spreadsheet"), QString(),
                                                    filters.join(QStringLiteral(";;")), &chosen);
    if (fileName.isEmpty())
        return;
    // A name without a suffix takes the chosen type's; a suffix of one of the types decides.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + suffixOf(chosen);
    exportTo(fileName);
}

void PreviewWindow::exportTo(const QString& fileName)
{
    if (!report_ || !report_->exporter)
        return;
    const QStringList& filters = report_->exporter->filters;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const auto type = std::find_if(filters.cbegin(), filters.cend(),
                                   [&](const QString& filter) { return suffixOf(filter) == suffix; });
    if (type == filters.cend())
        throw Error(QStringLiteral("\"%1\" is not a file type the report exports to: give a name ending in %2")
                        .arg(QFileInfo(fileName).fileName(),
                             [&] {
                                 QStringList suffixes;
                                 for (const QString& filter : filters)
                                     suffixes << QLatin1Char('.') + suffixOf(filter);
                                 return suffixes.join(QStringLiteral(" or "));
                             }()));
    replaceFile(fileName, report_->exporter->content(int(type - filters.cbegin())));
}

} // namespace quorvel::reporting
