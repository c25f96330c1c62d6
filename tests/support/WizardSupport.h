#pragma once

#include "platform/reporting/DisplayList.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;

namespace quorvel {
class DatePicker;
class PageControl;
class TickGrid;
}
namespace quorvel::reporting {
class PreviewWindow;
}

namespace quorvel::test {

// The wizard window's components that tests drive and read, found by the object names the
// window gives them (its form's names); a name that is missing stops the test at once.
struct WizardParts {
    explicit WizardParts(const QWidget& window);

    TickGrid* Ins;
    TickGrid* GPGrid;
    TickGrid* ConsGrid;
    PageControl* cxPageControl1;
    QPlainTextEdit* Memo1;
    DatePicker* StartDate;
    DatePicker* Enddate;
    QComboBox* PeriodPreset;
    QPushButton* LastSelectionButton;
    QPushButton* back;
    QPushButton* next;
    QPushButton* cxButton1;
    QStatusBar* sb;
    QTimer* ConnectionCheck;
    // "Log in..." in the status bar, made the first time it is offered: null until then.
    QToolButton* sbLogin() const;
    // A grid's "All" button.
    static QPushButton* allButton(const TickGrid* grid);

private:
    const QWidget& window_;
};

// Chooses the item `text` of a drop-down as a user does: opens its list, walks to the item with
// the arrow keys and presses Enter (also when it is the item shown already).
void choose(QComboBox* box, const QString& text);

// A component of `parent` by its object name; a name that is missing stops the test at once.
template <typename T>
T* component(const QObject& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("No component named %s", qPrintable(name));
    return found;
}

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
