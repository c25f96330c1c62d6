#include "platform/reporting/PreviewWindow.h"

#include "platform/core/Error.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"
#include "platform/reporting/PreviewIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QDir>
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

// Where a print went, for the status line: "Sent to Office: 2 pages".
QString sentText(const QPrinter& printer, int pages)
{
    const QString where = printer.printerName().isEmpty() ? QDir::toNativeSeparators(printer.outputFileName())
                                                          : printer.printerName();
    QString text = QStringLiteral("Sent to %1: %2").arg(where, pages == 1 ? QStringLiteral("1 page")
                                                                          : QStringLiteral("%1 pages").arg(pages));
    if (printer.copyCount() > 1)
        text += QStringLiteral(", %1 copies").arg(printer.copyCount());
    return text;
}

// A command's name as it is read out: without the menu's letter mark.
QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

PreviewWindow::PreviewWindow(Report& report, ErrorReporter reportError, QWidget* parent)
    : QMainWindow(parent), report_(&report), reportError_(std::move(reportError)),
      suggestedFileName_(report.suggestedFileName)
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
    preview_->setAccessibleName(tr("Report pages"));
    preview_->setAccessibleDescription(tr("The report's pages: Page Up and Page Down turn them, Ctrl+Plus and Ctrl+Minus zoom"));
    // The view inside takes the focus: it says the same.
    for (QWidget* inner : preview_->findChildren<QWidget*>())
        if (inner->focusPolicy() != Qt::NoFocus) {
            inner->setAccessibleName(preview_->accessibleName());
            inner->setAccessibleDescription(preview_->accessibleDescription());
        }
    setCentralWidget(preview_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &PreviewWindow::paintPreview);
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::updateStatus);
    buildCommands();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pageStatus"));
    status_->setAccessibleName(tr("Page shown"));
    // The page stays on the right; what a print or a save did shows on the left.
    statusBar()->addPermanentWidget(status_);
    resize(900, 700);
}

// Every command is in the menu bar (F10, or Alt with the menu's letter) with a letter of its
// own, has a key, and most have a button on the toolbar, whose buttons take the focus with Tab.
void PreviewWindow::buildCommands()
{
    QToolBar* bar = addToolBar(tr("Preview"));
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setMovable(false);
    bar->setAccessibleName(tr("Preview commands"));
    // Icons on the buttons; the command's name and its keys in the tooltip, so the bar fits a
    // small window and still says what each button does.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QMenu* view = menuBar()->addMenu(tr("&View"));
    QMenu* go = menuBar()->addMenu(tr("&Go"));
    file->setObjectName(QStringLiteral("fileMenu"));
    view->setObjectName(QStringLiteral("viewMenu"));
    go->setObjectName(QStringLiteral("goMenu"));
    auto add = [&](Command command, QMenu* menu, const QString& text, const char* icon,
                   const QList<QKeySequence>& keys, std::function<void()> run) {
        auto* action = new QAction(previewIcon(icon), text, this);
        action->setShortcuts(keys);
        const QString name = plainText(text);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(name, keys.first().toString(QKeySequence::NativeText)));
        // Each command runs as an event handler: nothing it throws crosses the event loop.
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            try {
                run();
            } catch (...) {
                reportFailure(std::current_exception());
            }
        });
        menu->addAction(action);
        bar->addAction(action);
        actions_[command] = action;
    };
    add(FirstPage, go, tr("&First page"), "first-page", {QKeySequence(Qt::Key_Home)}, [this] { goToPage(1); });
    add(PreviousPage, go, tr("&Previous page"), "previous-page", {QKeySequence(Qt::Key_PageUp)},
        [this] { goToPage(preview_->currentPage() - 1); });
    add(NextPage, go, tr("&Next page"), "next-page", {QKeySequence(Qt::Key_PageDown)},
        [this] { goToPage(preview_->currentPage() + 1); });
    add(LastPage, go, tr("&Last page"), "last-page", {QKeySequence(Qt::Key_End)},
        [this] { goToPage(preview_->pageCount()); });
    bar->addSeparator();
    add(ZoomToFit, view, tr("Zoom to &fit"), "zoom-fit", {QKeySequence(Qt::CTRL | Qt::Key_0)},
        [this] { preview_->fitInView(); });
    add(ZoomToWidth, view, tr("Page &width"), "page-width", {QKeySequence(Qt::CTRL | Qt::Key_2)},
        [this] { preview_->fitToWidth(); });
    add(ZoomActualSize, view, tr("&100 %"), "actual-size", {QKeySequence(Qt::CTRL | Qt::Key_1)},
        [this] { preview_->setZoomFactor(1.0); });
    add(ZoomIn, view, tr("Zoom &in"), "zoom-in",
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { preview_->zoomIn(); });
    add(ZoomOut, view, tr("Zoom &out"), "zoom-out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        [this] { preview_->zoomOut(); });
    bar->addSeparator();
    add(Print, file, tr("&Print"), "print", {QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { print(); });
    add(PrinterSetup, file, tr("Printer se&tup"), "printer-setup", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        [this] { printerSetup(); });
    add(SaveAsPdf, file, tr("&Save as PDF"), "save-pdf", {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { saveAsPdf(); });
    if (report_->exporter)
        add(Export, file, tr("&Export to a spreadsheet"), "export", {QKeySequence(Qt::CTRL | Qt::Key_E)},
            [this] { exportFile(); });
    view->addSeparator();
    addAppendixToggles(*view, *bar);
    bar->addSeparator();
    file->addSeparator();
    add(Close, file, tr("&Close"), "close", {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)},
        [this] { close(); });

    // The buttons take the focus with Tab (a toolbar's do not, by default) and name themselves.
    for (QAction* action : bar->actions())
        if (QWidget* button = bar->widgetForAction(action); button && !action->isSeparator()) {
            button->setFocusPolicy(Qt::TabFocus);
            button->setAccessibleName(plainText(action->text()));
            button->setAccessibleDescription(action->toolTip());
        }
    // F10 opens the first menu, as in the desktop's other programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this, file] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(file->menuAction());
    });
}

// Each of the report's appendices is a toggle in the View menu and beside the commands that
// write, with a key (Ctrl+3 for the first, on) and a letter not taken in its menu.
void PreviewWindow::addAppendixToggles(QMenu& menu, QToolBar& bar)
{
    QString taken;
    for (const QAction* action : menu.actions())
        if (const qsizetype amp = action->text().indexOf(QLatin1Char('&')); amp >= 0)
            taken += action->text().at(amp + 1).toLower();
    for (qsizetype index = 0; index < report_->appendices.size(); ++index) {
        const Appendix& appendix = report_->appendices[index];
        QString text = appendix.caption;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i).isLetterOrNumber() && !taken.contains(text.at(i).toLower())) {
                taken += text.at(i).toLower();
                text.insert(i, QLatin1Char('&'));
                break;
            }
        auto* toggle = new QAction(previewIcon(appendix.icon.toLatin1().constData()), text, this);
        toggle->setObjectName(QStringLiteral("appendixToggle"));
        toggle->setCheckable(true);
        toggle->setChecked(appendix.on);
        if (index < 7) {
            const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_3 + index));
            toggle->setShortcut(key);
            toggle->setToolTip(QStringLiteral("%1 (%2)").arg(appendix.caption, key.toString(QKeySequence::NativeText)));
        } else {
            toggle->setToolTip(appendix.caption);
        }
        connect(toggle, &QAction::toggled, this, [this, index](bool on) {
            try {
                showAppendix(on, int(index));
            } catch (...) {
                reportFailure(std::current_exception());
            }
        });
        menu.addAction(toggle);
        bar.addAction(toggle);
        appendices_ << toggle;
    }
}

QAction* PreviewWindow::appendixAction(const QString& caption) const
{
    for (QAction* toggle : appendices_)
        if (plainText(toggle->text()) == caption)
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
    // Esc in it is Cancel (the dialog's own key), seen between the rows and the pages below.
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
        // The progress window's Cancel and Esc are seen between the rows.
        hooks.processEvents = [] { QCoreApplication::processEvents(); };
        try {
            reporting::generate(*report_, printed, printer, hooks);
        } catch (...) {
            failure = std::current_exception(); // what was drawn until then still goes out
        }
        if (!cancelled()) {
            try {
                const int sent = printTo(printer, printed, cancelled);
                if (sent > 0 && !failure) // a print that failed on the way is not announced as sent
                    announce(sentText(printer, sent));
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

int PreviewWindow::printTo(QPrinter& printer, const PageStore& pages, const std::function<bool()>& cancelled)
{
    int first = 1;
    int last = pages.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        if (printer.toPage() > 0)
            last = std::min(last, printer.toPage());
    }
    if (first > last)
        return 0;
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
            // Cancelled between pages: the job is dropped, so nothing of it reaches the printer.
            if (cancelled) {
                QCoreApplication::processEvents();
                if (cancelled()) {
                    printer.abort();
                    painter.end();
                    // Printed to a file: what it was given so far is no document, so it goes.
                    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
                        QFile::remove(printer.outputFileName());
                    return 0;
                }
            }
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
    if (!painter.end())
        throw Error(tr("The printer did not take the report"));
    // Printed to a file: the PDF also names the database it counts, as a saved one does.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        addPdfSubject(printer.outputFileName(), pages.info);
    return last - first + 1;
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

QString PreviewWindow::settingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quorvel/preview.conf");
}

QString PreviewWindow::proposedPdfName() const
{
    const QSettings settings(settingsFileName(), QSettings::IniFormat);
    QString folder = settings.value(QStringLiteral("pdfFolder")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QString name = suggestedFileName_.isEmpty() ? QStringLiteral("Report") : suggestedFileName_;
    // Not every character may stand in a file's name.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void PreviewWindow::saveAsPdf()
{
    QFileDialog dialog(this, tr("Save as PDF"), QString(), tr("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The question comes once ".pdf" is added, about the file that would really be replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString proposed = proposedPdfName();
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        if (saveAsPdfTo(dialog.selectedFiles().constFirst()))
            return;
        // Not to be replaced: the user picks another name.
    }
}

bool PreviewWindow::saveAsPdfTo(QString fileName)
{
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        fileName += QStringLiteral(".pdf");
    const QFileInfo target(fileName);
    if (target.exists()
        && QMessageBox::question(this, tr("Save as PDF"),
                                 tr("%1 already exists.\nDo you want to replace it?").arg(target.fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    writePdf(store_, fileName);
    QSettings settings(settingsFileName(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("pdfFolder"), target.absolutePath());
    settings.sync();
    announce(tr("Saved to %1").arg(QDir::toNativeSeparators(target.absoluteFilePath())));
    return true;
}

QString PreviewWindow::messageText() const
{
    return statusBar()->currentMessage();
}

void PreviewWindow::announce(const QString& message)
{
    statusBar()->showMessage(message);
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
