// Report: the ticked records become the selection criteria, and one report holder
// previews the statistics for them.
#include "main/TfrmMain.h"

#include "platform/app/BusyCursor.h"
#include "platform/app/DatePicker.h"
#include "platform/app/Seams.h"
#include "platform/app/TickGrid.h"
#include "platform/firebird/Database.h"
#include "report/Selection.h"
#include "report/SelectionCriteria.h"
#include "report/TfrmReport.h"

#include <QCoreApplication>

#include <functional>

namespace quorvel {
namespace {

bool ticked(const TickGrid& grid, int record, int tickColumn)
{
    const QVariant tick = grid.model()->value(record, tickColumn);
    return tick.isValid() && tick.toBool(); // null (never touched) and false do not count
}

void gatherReferrals(const TickGrid& grid, const QString& tickColumnName, QStringList& into)
{
    const int tick = grid.model()->columnIndex(tickColumnName);
    const int referral = grid.model()->columnIndex(QStringLiteral("Referral"));
    for (int r = 0; r < grid.recordCount(); ++r)
        if (ticked(grid, r, tick))
            into << criteria::textOf(grid.model()->value(r, referral));
}

// One report holder, created without an owner and released here, whatever happens; the
// hourglass is back to the default pointer before the holder goes.
void previewReport(fb::Database& db, const Selection& selection, const std::function<void(TfrmReport&)>& prepare)
{
    std::unique_ptr<TfrmReport> holder;
    const BusyCursor busy;
    holder = std::make_unique<TfrmReport>(db, seams().regional->settings());
    holder->setSelection(selection);
    prepare(*holder);
    holder->preview();
}

} // namespace

void TfrmMain::cxButton1Click()
{
    CompanyNumbers->clear();
    GPReferrals->clear();
    ConsultantReferrals->clear();
    Selection selection;

    const TickListModel& companies = *Ins->model();
    const int selected = companies.columnIndex(QStringLiteral("Selected"));
    const int number = companies.columnIndex(QStringLiteral("Comnumber"));
    const int name = companies.columnIndex(QStringLiteral("Name"));
    for (int r = 0; r < companies.recordCount(); ++r) {
        if (!ticked(*Ins, r, selected))
            continue;
        CompanyNumbers->append(companies.value(r, number).toInt());
        selection.companyNames << criteria::textOf(companies.value(r, name));
    }
    gatherReferrals(*GPGrid, QStringLiteral("SelectedGP"), *GPReferrals);
    gatherReferrals(*ConsGrid, QStringLiteral("SelectedCons"), *ConsultantReferrals);
    selection.companyNumbers = *CompanyNumbers;
    selection.gpReferrals = *GPReferrals;
    selection.consultantReferrals = *ConsultantReferrals;
    selection.periodStart = StartDate->date();
    selection.periodEnd = Enddate->date();

    rememberSelection();
    try {
        previewReport(*DB, selection, [this](TfrmReport& holder) { prepareSelectionPage(holder); });
    } catch (...) {
        // The status bar must not go on saying "Connected to" a server that has dropped us.
        if (DB->connectionLost()) {
            setStatusText(QStringLiteral("Not Connected"));
            offerLoginAgain(true);
        }
        throw;
    }
}

} // namespace quorvel
