#pragma once

#include "platform/reporting/ErrorReporter.h"
#include "platform/reporting/Report.h"

#include <memory>

class QWidget;

namespace quorvel::reporting {

class PreviewWindow;

// Opens a preview window for the report and returns at once. The window opens before the
// report is generated and shows the pages once they are laid out; a before-print step that
// runs apart (Report::startBeforePrint) runs first, with its progress window modal to
// `asking`. The window keeps `owner` (what holds the report) and frees it when it closes; it
// deletes itself on closing. A failure of the generation closes the window and then goes to
// reportError, as does a failure of a command of the window (printing, saving). Previews are
// independent of each other: closing one frees its report whatever the others do.
PreviewWindow* preview(Report& report, ErrorReporter reportError, std::shared_ptr<void> owner = {},
                       QWidget* asking = nullptr);

} // namespace quorvel::reporting
