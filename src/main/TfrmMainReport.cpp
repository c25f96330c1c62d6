// Report: the ticked records become the selection criteria, and one report holder
// previews the statistics for them.
#include "main/TfrmMain.h"

#include "main/GridColumns.h"
#include "platform/app/BusyCursor.h"
#include "platform/app/ErrorHandler.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/app/Seams.h"
#include "platform/widgets/TickGrid.h"
#include "platform/firebird/Database.h"
#include "report/Selection.h"
#include "report/SelectionCriteria.h"
#include "report/StatementRunner.h"
#include "report/TfrmReport.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>

#include <functional>

namespace quorvel {
namespace {

bool anyTicked(const TickGrid& grid)
{
    for (int r = 0; r < grid.recordCount(); ++r)
        if (grid.isTicked(r))
            return true;
    return false;
}

// A record counts when its tick is true: null (never touched) and false do not.
void gatherReferrals(const TickGrid& grid, QStringList& into)
{
    const int referral = grid.model()->columnIndex(QStringLiteral("Referral"));
    for (int r = 0; r < grid.recordCount(); ++r)
        if (grid.isTicked(r)) {
            const QVariant value = grid.model()->value(r, referral);
            into << (value.isNull() ? QString() : value.toString()); // null: "(none)", asked for by name
        }
}

// One report holder, created without an owner and handed to its preview window, which frees
// it when it closes; the hourglass is back to the default pointer once the statements start
// (or the setting up failed).
void previewReport(QWidget* asking, fb::Database& db, const Selection& selection,
                   const std::function<void(TfrmReport&)>& prepare, std::function<void(std::exception_ptr)> failed)
{
    const BusyCursor busy;
    auto holder = std::make_unique<TfrmReport>(db, seams().regional->settings());
    holder->setSelection(selection);
    if (auto* window = qobject_cast<QMainWindow*>(asking)) // a refused extra attachment: one line, no box
        holder->setNoteTaker([bar = QPointer<QStatusBar>(window->statusBar())](const QString& note) {
            if (bar)
                bar->showMessage(note);
        });
    prepare(*holder);
    TfrmReport::preview(std::move(holder), asking, std::move(failed));
}

} // namespace

// What stops a report before any statement is sent, in plain words: the user is taken to the
// page where it can be put right, with its list or date focused.
bool TfrmMain::selectionReady()
{
    if (connection_.endedByServer()) {
        seams().messages->information(this, QStringLiteral("The database server closed the connection: use \"Log "
                                                           "in...\" in the status bar to log in again."),
                                      {});
        return false;
    }
    if (!connection_.connected()) {
        seams().messages->information(this, QStringLiteral("There is no connection to a database: use \"Log in...\" "
                                                           "in the status bar to log in."),
                                      {});
        return false;
    }
    const struct {
        TickGrid* grid;
        const char* message;
    } pages[] = {{Ins, "Tick at least one insurance company on page 1."},
                 {GPGrid, "Tick at least one GP referral value on page 2."},
                 {ConsGrid, "Tick at least one consultant referral value on page 3."}};
    for (int page = 0; page < 3; ++page) {
        if (anyTicked(*pages[page].grid))
            continue;
        seams().messages->information(this, QString::fromLatin1(pages[page].message), {});
        cxPageControl1->setActivePageIndex(page);
        pages[page].grid->view()->setFocus();
        return false;
    }
    if (!periodProblem().isEmpty()) {
        seams().messages->information(this, QStringLiteral("The end date on page 4 is before the start date."), {});
        cxPageControl1->setActivePageIndex(3);
        Enddate->setFocus();
        return false;
    }
    return true;
}

void TfrmMain::cxButton1Click()
{
    if (StatementRunner::busy())
        return; // a report is being prepared: its progress window has the user's attention
    if (!selectionReady())
        return;
    QList<qint32> CompanyNumbers;
    QStringList GPReferrals, ConsultantReferrals;
    Selection selection;

    const TickListModel& companies = *Ins->model();
    const int number = companies.columnIndex(grid::comnumber);
    const int name = companies.columnIndex(grid::field::name);
    for (int r = 0; r < companies.recordCount(); ++r) {
        if (!Ins->isTicked(r))
            continue;
        CompanyNumbers.append(companies.value(r, number).toInt());
        selection.companyNames << criteria::companyName(companies.value(r, name), CompanyNumbers.last());
    }
    gatherReferrals(*GPGrid, GPReferrals);
    gatherReferrals(*ConsGrid, ConsultantReferrals);
    selection.companyNumbers = CompanyNumbers;
    selection.gpReferrals = GPReferrals;
    selection.consultantReferrals = ConsultantReferrals;
    selection.periodStart = StartDate->date();
    selection.periodEnd = Enddate->date();

    rememberSelection();
    // How the report's run and its prints end when they fail: in the error box, as a failure of
    // Report itself.
    auto failed = [wizard = QPointer<TfrmMain>(this)](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RunCancelled&) {
            // Cancelled by the user: as if Report had not been pressed.
        } catch (...) {
            // The status bar must not go on saying "Connected to" a server that has dropped us.
            if (wizard)
                wizard->connection_.endedByServer();
            handleException(std::current_exception());
        }
    };
    try {
        previewReport(this, connection_.database(), selection, [this](TfrmReport& holder) { prepareSelectionPage(holder); },
                      failed);
    } catch (...) {
        failed(std::current_exception());
    }
}

// The previews read the connection: they close, and their holders go, before it does.
void TfrmMain::closeReports()
{
    TfrmReport::closePreviews(connection_.database());
}

} // namespace quorvel
