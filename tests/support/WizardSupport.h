#pragma once

#include "platform/reporting/DisplayList.h"

#include <QMap>
#include <QString>
#include <QVariant>

namespace quorvel {
class TickGrid;
namespace reporting {
class PreviewWindow;
}
} // namespace quorvel

namespace quorvel::test {

// The preview window on the screen, or null.
reporting::PreviewWindow* shownPreview();

// The first record of the grid whose `column` holds `value`, or -1.
int recordOf(const TickGrid* grid, const QString& column, const QVariant& value);

// Closes, when it goes out of scope, whatever modal window a failed check inside a timer's
// lambda would leave open (its exec() would never return).
struct CloseLeftovers {
    ~CloseLeftovers();
};

// The texts printed on a page by element name ("QRLabel12"); the lines of one element joined
// by a space.
QMap<QString, QString> printedTexts(const reporting::Page& page);

// Makes the tiny practice database afresh as FOLDER/PRACTICE.GDB on the local server and a
// settings file in `configFolder` that offers it under "Local"; XDG_CONFIG_HOME points at
// `configFolder` from then on. Returns the database's path.
QString makeLocalPractice(const QString& folder, const QString& configFolder);

} // namespace quorvel::test
