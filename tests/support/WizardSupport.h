#pragma once

#include "platform/reporting/DisplayList.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

namespace quorvel {
class TickGrid;
}
namespace quorvel::reporting {
class PreviewWindow;
}

namespace quorvel::test {

// The index of the first record whose `column` holds `value`; -1 when none does.
int recordOf(const TickGrid* grid, const QString& column, const QVariant& value);

// The preview window on the screen, or null.
reporting::PreviewWindow* shownPreview();

// After Report (which returns at once): waits for the preview to show all its pages and runs
// `use` on it; then, whatever `use` did or failed, closes a dialog left open and the preview
// and waits until the preview window is gone (with it the report's holder). False, with
// nothing run, when no preview came within the deadline (a failed or cancelled run): then
// waits until no report's progress or preview window is left.
bool previewed(const std::function<void(reporting::PreviewWindow&)>& use = {});

// The texts printed on a page by element name ("QRLabel12"); the lines of one element joined
// by a space.
QMap<QString, QString> printedTexts(const reporting::Page& page);

// Makes the tiny practice database afresh as FOLDER/PRACTICE.GDB on the local server and a
// settings file in `configFolder` that offers it under "Local"; XDG_CONFIG_HOME points at
// `configFolder` from then on. Returns the database's path.
QString makeLocalPractice(const QString& folder, const QString& configFolder);

} // namespace quorvel::test
