#pragma once

#include "platform/reporting/DisplayList.h"
#include "platform/reporting/ErrorReporter.h"
#include "platform/reporting/Report.h"

#include <QMainWindow>
#include <QPointer>
#include <QPrinter>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrintPreviewWidget;
class QProgressDialog;
class QToolBar;

namespace quorvel::reporting {

// The window that shows a report's pages. It shows what is in its page store and never
// lays the report out again for the screen; only printing generates anew, for the printer.
// It is not modal: the rest of the application stays usable while it is open. Nothing in it
// waits: a before-print step that runs apart is started, and the window goes on when it is
// done.
class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    enum Command {
        FirstPage,
        PreviousPage,
        NextPage,
        LastPage,
        ZoomToFit,
        ZoomToWidth,
        ZoomActualSize,
        ZoomIn,
        ZoomOut,
        Print,
        PrinterSetup,
        SaveAsPdf,
        Close,
        Export // only with a report that has an exporter; null otherwise
    };

    // A command's failure goes to reportError.
    PreviewWindow(Report& report, ErrorReporter reportError, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    PageStore& store() { return store_; }
    // What holds the report: freed when the window goes, or at once by closeNow().
    void keep(std::shared_ptr<void> owner) { owner_ = std::move(owner); }
    // Generates the report into the window: the before-print step (apart, with its progress
    // window modal to `asking`, when the report runs it so), then the bands. A failure closes
    // the window and goes to reportError; the window's close stops the generation.
    void generate(QWidget* asking = nullptr);
    bool generating() const { return generating_; }
    bool printing() const { return printing_; }
    // Closes the window and frees what holds the report now, stopping its work, rather than
    // when the window goes (the connection the report reads is about to close).
    void closeNow();
    // The store has more or other pages: show them.
    void pagesChanged();
    // From now on the window does not touch the report again; it can still show, page,
    // zoom and save the pages it has, but no longer print.
    void detachReport();
    // Printing goes to this printer (not owned) instead of the installed ones.
    void setPrinterForTesting(QPrinter* printer);

    QAction* action(Command command) const { return actions_[command]; }
    // The toolbar's toggle of the report's appendix `index`, or of the one with that caption;
    // null when the report has no such appendix.
    QAction* appendixAction(int index = 0) const { return appendices_.value(index); }
    QAction* appendixAction(const QString& caption) const;
    // Adds or removes the appendix's pages after the report's own, without generating the
    // report again; during a generation, only the choice changes and the generation follows it.
    void showAppendix(bool on, int index = 0);
    QPrintPreviewWidget* previewWidget() const { return preview_; }
    QString statusText() const; // "Page N of M", empty while there is no page
    // What the last print or save says it did ("Sent to <printer>: 1 page", "Saved to <file>"),
    // empty until one of them ends.
    QString messageText() const;
    // The name Save as PDF proposes: the report's own name (or "Report") with ".pdf", in the
    // folder the user saved a PDF to last, else the documents folder.
    QString proposedPdfName() const;
    // Where the user's choice of that folder is kept (a file of this program's own settings).
    static QString settingsFileName();

    // The commands, as the toolbar and the keys run them.
    void print();
    void printerSetup();
    void saveAsPdf();
    // Writes the pages to `fileName` as the dialog's answer would: ".pdf" added to a name
    // without it, an existing file replaced only when the user says so; remembers the folder.
    // False when nothing was written.
    bool saveAsPdfTo(QString fileName);
    // Asks for a file and writes the report's export of the type chosen there.
    void exportFile();
    // Writes the export of the type that the file's suffix names (.xlsx, .csv) into the
    // file, replacing it only once the whole content is written.
    void exportTo(const QString& fileName);

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildCommands();
    void addAppendixToggles(QMenu& menu, QToolBar& bar);
    void announce(const QString& message);
    void previewStepDone(std::exception_ptr failure, bool beforePrintDone);
    void printStepDone(QPrinter& printer, std::exception_ptr failure, bool beforePrintDone);
    void paintPreview(QPrinter* printer);
    void goToPage(int page);
    void updateStatus();
    // The printer prints go to, or null when there is none to print on.
    QPrinter* printPrinter();
    // Sends the pages to the printer, stopping between pages once `cancelled` holds; the
    // number of pages sent.
    int printTo(QPrinter& printer, const PageStore& pages, const std::function<bool()>& cancelled = {});

    void reportFailure(std::exception_ptr failure) noexcept;

    Report* report_;
    ErrorReporter reportError_;
    QString suggestedFileName_; // kept: saving still works once the report is detached
    std::shared_ptr<void> owner_;
    bool generating_ = false;
    bool closed_ = false;
    QPointer<QProgressDialog> printProgress_;
    PageStore store_;
    QPrinter previewPrinter_{QPrinter::HighResolution};
    QPrinter ownPrinter_{QPrinter::HighResolution};
    QPrinter* testPrinter_ = nullptr;
    bool printing_ = false;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* actions_[Export + 1] = {};
    QList<QAction*> appendices_;
};

} // namespace quorvel::reporting
