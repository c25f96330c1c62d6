// The last selection: saved per database when a report is produced, re-ticked on request.
#include "main/TfrmMain.h"

#include "main/LastSelection.h"
#include "main/PeriodPresets.h"
#include "main/RememberedTicks.h"
#include "platform/widgets/DatePicker.h"
#include "platform/app/ErrorHandler.h"
#include "platform/widgets/TickGrid.h"
#include "platform/firebird/Database.h"
#include "platform/reporting/Report.h"
#include "report/TfrmReport.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStatusBar>

namespace quorvel {

// The button sits below the insurance list on page 1 and starts disabled. Only
// updateLastSelectionButton or a successful save turns it on. Clicks run LastSelectionClick
// through guarded.
void TfrmMain::buildLastSelectionButton()
{
    LastSelectionButton = new QPushButton(QStringLiteral("&Last selection"), Ins);
    LastSelectionButton->setObjectName(QStringLiteral("LastSelectionButton"));
    LastSelectionButton->setToolTip(
        QStringLiteral("Tick the companies and referral values of the last report on this database, and set its period"));
    LastSelectionButton->setAccessibleDescription(LastSelectionButton->toolTip());
    LastSelectionButton->setAutoDefault(false);
    LastSelectionButton->setEnabled(false);
    Ins->belowList()->addWidget(LastSelectionButton);
    connect(LastSelectionButton, &QPushButton::clicked, this, [this] { guarded([this] { LastSelectionClick(); }); });
}

// A settings file that cannot be used stays said in the status bar until it can be used again.
void TfrmMain::showSettingsProblem(const QString& problem)
{
    // A non-empty problem stays in the status bar as a lasting message. An empty one clears the
    // bar only if a settings problem was the last shown, so a good read does not wipe another
    // lasting message.
    if (!problem.isEmpty())
        showStatusMessage(problem, /*lasting=*/true);
    else if (settingsProblemShown_)
        showStatusMessage({}, true);
    // The flag records whether the status bar now holds a settings problem.
    settingsProblemShown_ = !problem.isEmpty();
}

void TfrmMain::updateLastSelectionButton()
{
    bool remembered = false;
    // Without a connection no settings file is read and the button stays disabled.
    if (connection_.connected()) {
        SelectionMemory memory;
        // The settings are keyed by server and database path, so each database has its own last
        // selection.
        remembered = !memory.load(connection_.server(), connection_.databasePath()).isEmpty();
        showSettingsProblem(memory.lastError());
    }
    LastSelectionButton->setEnabled(remembered);
}

void TfrmMain::rememberSelection()
{
    // Nothing is remembered without a connection, since the server and database path form the key.
    if (!connection_.connected())
        return;
    RememberedSelection selection;
    remembered::gatherTicks(*Ins, *GPGrid, *ConsGrid, connection_.database(), selection);
    // The preset and both dates are kept, so LastSelectionClick can restore either the preset or
    // an exact custom period.
    selection.preset = Presets->preset();
    selection.first = StartDate->date();
    selection.last = Enddate->date();
    SelectionMemory memory;
    const bool saved = memory.save(connection_.server(), connection_.databasePath(), selection);
    showSettingsProblem(memory.lastError()); // the report goes on: only the memory is lost
    // A failed save leaves the button as it was; a saved empty selection disables it.
    if (saved)
        LastSelectionButton->setEnabled(!selection.isEmpty());
}

void TfrmMain::prepareSelectionPage(TfrmReport& holder)
{
    SelectionMemory memory;
    reporting::Appendix& page = holder.selectionPage();
    // Each appendix starts from the stored choice. Its toggled handler opens a SelectionMemory of
    // its own, because it runs later, after this one is gone.
    page.on = memory.selectionPage();
    // Only an error reaches showSettingsProblem here, so a good read leaves an existing settings
    // message alone.
    if (!memory.lastError().isEmpty())
        showSettingsProblem(memory.lastError());
    page.toggled = [this](bool on) {
        SelectionMemory saving; // read afresh when the box is toggled
        if (!saving.saveSelectionPage(on))
            showSettingsProblem(saving.lastError());
    };
    // The companies page is remembered the same way.
    reporting::Appendix& companies = holder.companiesPage();
    companies.on = memory.companiesPage();
    companies.toggled = [this](bool on) {
        SelectionMemory saving;
        if (!saving.saveCompaniesPage(on))
            showSettingsProblem(saving.lastError());
    };
}

void TfrmMain::LastSelectionClick()
{
    SelectionMemory memory;
    const RememberedSelection selection = memory.load(connection_.server(), connection_.databasePath());
    // A failed read stops here, with no tick or date changed.
    if (!memory.lastError().isEmpty()) {
        showSettingsProblem(memory.lastError());
        return;
    }
    // The count returned is how many remembered values are no longer in the loaded lists.
    const int dropped = remembered::restoreTicks(selection, *Ins, *GPGrid, *ConsGrid, connection_.database());
    // Custom dates are set only when both are valid. Any other preset, or a custom one missing a
    // date, goes through the preset box.
    if (selection.preset == PeriodPreset::Custom && selection.first.isValid() && selection.last.isValid()) {
        StartDate->setDate(selection.first);
        Enddate->setDate(selection.last);
    } else {
        Presets->choose(selection.preset);
    }
    // With dropped = 1 the message reads "1 of its values is no longer in the database and was
    // left out". With 3 it reads "are" and "were". Both messages are passing ones.
    if (dropped == 0)
        showStatusMessage(QStringLiteral("The last selection is ticked again"));
    else
        showStatusMessage(QStringLiteral("The last selection is ticked again; %1 of its values %2 no longer in the "
                                         "database and %3 left out")
                              .arg(dropped)
                              .arg(dropped == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                              .arg(dropped == 1 ? QStringLiteral("was") : QStringLiteral("were")));
}

} // namespace quorvel
