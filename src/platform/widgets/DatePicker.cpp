/*
 * Drives a line edit whose text is either the held date in the display format or, while focused,
 * the DateEntry's zero-padded sections with the current one selected. Keys, clicks and focus
 * changes feed the entry. commit() either turns the entry into date_ through setDate, or refuses
 * it through reject, which keeps date_ and restarts the entry. entering_ decides which text shows,
 * so setDate and setDisplayFormat redraw whichever is current. The calendar popup is built on
 * first use and hands its picked day back through setDate.
 */
#include "platform/widgets/DatePicker.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// The drop-down arrow of the button at the picker's right end, drawn by the style.
QIcon dropDownIcon(const QWidget* widget)
{
    // Draws the style's down arrow into a transparent 16 x 16 pixmap, inside a 10 x 8 rect at (3,
    // 4), which leaves 3 pixels on each side and 4 above and below.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = QRect(3, 4, 10, 8);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    painter.end();
    return QIcon(pixmap);
}

bool isDigitKey(const QKeyEvent* event, int* digit)
{
    const QString text = event->text();
    // Only a single digit character counts, with no modifier other than keypad or Shift, so Ctrl+1
    // falls through to the other key handlers.
    if (text.size() != 1 || !text[0].isDigit() || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
        return false;
    *digit = text[0].digitValue();
    // A negative digitValue() is refused, so only 0 to 9 reaches the entry.
    return *digit >= 0;
}

bool isSeparatorKey(const QKeyEvent* event)
{
    // Any single printable character that is neither letter nor digit is a separator, whatever the
    // format's own one is: '/', '-', '.' and a space all move on.
    const QString text = event->text();
    return text.size() == 1 && !text[0].isLetterOrNumber() && text[0].isPrint()
        && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
}

} // namespace

// format_ is declared before entry_, so entry_ is built from the format already set.
DatePicker::DatePicker(QWidget* parent) : QLineEdit(parent), format_(QStringLiteral("dd/MM/yyyy")), entry_(format_)
{
    setContextMenuPolicy(Qt::NoContextMenu); // no free text: nothing to cut, paste or undo
    setAcceptDrops(false);
    setDragEnabled(false);
    // The trailing action puts the arrow button inside the edit; triggering it opens the calendar,
    // as Alt+Down does.
    QAction* drop = addAction(dropDownIcon(this), QLineEdit::TrailingPosition);
    drop->setToolTip(tr("Choose the date from a calendar (Alt+Down)"));
    connect(drop, &QAction::triggered, this, &DatePicker::showCalendar);
    // A date to hold until the owner sets one; the owner asks the clock, the picker never does.
    setDate(QDate(2000, 1, 1));
}

DatePicker::~DatePicker() = default;

void DatePicker::setDisplayFormat(const QString& format)
{
    format_ = format;
    // A new format can change the order and widths of the sections, so the entry is rebuilt and
    // restarted from date_, dropping anything typed.
    entry_ = DateEntry(format);
    entry_.start(date_);
    entering_ ? showEntry() : showDate();
}

void DatePicker::setDate(const QDate& date)
{
    // An invalid date is ignored: the picker has no empty state.
    if (!date.isValid())
        return;
    const bool changed = date != date_;
    date_ = date;
    // Restarting puts the entry back on its first section, so callers that must keep the user's
    // section call moveTo afterwards.
    entry_.start(date_);
    entering_ ? showEntry() : showDate();
    // dateChanged fires only on a real change; setting the same date still restarts the entry and
    // redraws.
    if (changed)
        emit dateChanged(date_);
}

void DatePicker::showDate()
{
    setText(date_.toString(format_));
}

void DatePicker::showEntry()
{
    setText(entry_.text());
    const int section = entry_.current();
    // In text such as 05/03/2024 from dd/MM/yyyy, the month starts at 3 and is 2 long.
    setSelection(entry_.sectionStart(section), entry_.sectionLength(section));
}

bool DatePicker::commit()
{
    // With nothing typed since the last start, there is nothing to refuse, so Enter or leaving
    // after mere movement changes nothing.
    if (!entry_.edited())
        return true;
    const std::optional<QDate> typed = entry_.date();
    const int section = entry_.current();
    // An impossible date such as 31/02/2024 is reported as typed. The entry then returns to date_
    // on the same section, so only that part needs retyping.
    if (!typed) {
        reject(entry_.shownText());
        entry_.start(date_);
        entry_.moveTo(section);
        // Unfocused, focusOutEvent shows the formatted date itself after this returns.
        if (entering_)
            showEntry();
        return false;
    }
    // An accepted date clears any earlier refusal before setDate restarts the entry; moveTo then
    // keeps the user's section.
    clearRejection();
    setDate(*typed);
    entry_.moveTo(section);
    if (entering_)
        showEntry();
    return true;
}

void DatePicker::reject(const QString& typed)
{
    // The message names what was kept in the display format and serves as tooltip, popup tip and
    // signal text.
    rejection_ = tr("%1 is not a date. The date stays %2.").arg(typed, date_.toString(format_));
    setToolTip(rejection_);
    // Repaints so paintEvent draws the red frame.
    update();
    QApplication::beep();
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), rejection_, this);
    emit entryRejected(rejection_);
}

void DatePicker::clearRejection()
{
    if (rejection_.isEmpty())
        return;
    rejection_.clear();
    // The owner's problem text, if any, comes back as tooltip once the refusal goes.
    setToolTip(problem_);
    QToolTip::hideText();
    update();
}

void DatePicker::setProblem(const QString& problem)
{
    if (problem == problem_)
        return;
    problem_ = problem;
    // A shown refusal keeps the tooltip; clearRejection puts the problem back later.
    if (rejection_.isEmpty())
        setToolTip(problem_);
    update();
}

void DatePicker::step(int delta)
{
    // A refused entry stops the step, so the refusal stays in view.
    if (!commit())
        return;
    const int section = entry_.current();
    QDate next = date_;
    switch (entry_.section(section).kind) {
    case DateEntry::Kind::Day: { // the day wraps within its month
        const int days = date_.daysInMonth();
        // The day wraps without touching month or year: 31 January Up gives (31 - 1 + 1 + 31) % 31
        // + 1 = 1; 1 March Down gives (1 - 1 - 1 + 31) % 31 + 1 = 31. Adding days keeps the left
        // side of % non-negative for a delta of -1.
        next = QDate(date_.year(), date_.month(), (date_.day() - 1 + delta + days) % days + 1);
        break;
    }
    case DateEntry::Kind::Month:
        // addMonths clamps the day to the new month's end: 31 January 2024 plus one is 29
        // February.
        next = date_.addMonths(delta);
        break;
    case DateEntry::Kind::Year:
        // 29 February 2024 plus one year gives 28 February 2025.
        next = date_.addYears(delta);
        break;
    }
    clearRejection();
    setDate(next);
    // setDate restarted the entry on its first section, so the stepped section is selected again.
    entry_.moveTo(section);
    showEntry();
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    int digit = 0;
    if (isDigitKey(event, &digit)) {
        clearRejection();
        // The last section filling commits at once, so a whole typed date is taken without Enter.
        if (entry_.typeDigit(digit))
            commit();
        showEntry();
        return;
    }
    if (moveByKey(event) || editByKey(event))
        return;
    if (isSeparatorKey(event)) {
        if (entry_.typeSeparator())
            commit();
        showEntry();
        return;
    }
    // Copy and Select All are the only keys handed to QLineEdit; paste, cut and undo fall to the
    // ignore below.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->ignore(); // nothing else edits the date
}

bool DatePicker::moveByKey(QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Moving between sections commits nothing; typed digits stay in their sections.
        entry_.moveTo(entry_.current() + (event->key() == Qt::Key_Left ? -1 : 1));
        showEntry();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        entry_.moveTo(event->key() == Qt::Key_Home ? 0 : entry_.sectionCount() - 1);
        showEntry();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt+Up is consumed but does nothing; plain Up and Down step by one.
        if (alt && event->key() == Qt::Key_Down)
            showCalendar();
        else if (!alt)
            step(event->key() == Qt::Key_Up ? 1 : -1);
        return true;
    case Qt::Key_F4:
        showCalendar();
        return true;
    default:
        return false;
    }
}

bool DatePicker::editByKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        entry_.erase();
        showEntry();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The result is not checked: a refused entry was already restored and reported.
        commit();
        showEntry();
        event->ignore(); // a dialog's default button still hears Enter
        return true;
    case Qt::Key_Escape:
        // Esc first drops an unfinished entry, keeping the section; with nothing typed it is
        // ignored, so a dialog can close.
        if (entry_.edited()) {
            const int section = entry_.current();
            entry_.start(date_);
            entry_.moveTo(section);
            showEntry();
            return true;
        }
        event->ignore();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->ignore(); // focus moves on; leaving takes the entry
        return true;
    default:
        return false;
    }
}

void DatePicker::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Focus back from the calendar or a menu keeps the entry; any other focus-in restarts it from
    // date_.
    if (event->reason() == Qt::PopupFocusReason && entering_)
        return; // back from the calendar or a menu: the entry goes on where it was
    entering_ = true;
    entry_.start(date_);
    // Shift+Tab lands on the last section, such as the year in dd/MM/yyyy.
    if (event->reason() == Qt::BacktabFocusReason)
        entry_.moveTo(entry_.sectionCount() - 1);
    showEntry();
}

void DatePicker::focusOutEvent(QFocusEvent* event)
{
    // Losing focus to a popup keeps the entry going; any other loss commits or refuses it and
    // shows the formatted date.
    if (event->reason() != Qt::PopupFocusReason) {
        commit();
        entering_ = false;
        showDate();
    }
    QLineEdit::focusOutEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (!entering_)
        return;
    // The base class put the cursor under the click; sectionAt turns that position into the
    // section to select.
    entry_.moveTo(entry_.sectionAt(cursorPosition()));
    showEntry();
}

void DatePicker::mouseMoveEvent(QMouseEvent* event)
{
    event->accept(); // a drag selects nothing: the section stays selected
}

void DatePicker::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click acts as a single press, so no word selection spans sections.
    mousePressEvent(event);
}

void DatePicker::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // A refusal or the owner's problem draws a 2-pixel red frame just inside the edge, over the
    // normal look.
    if (rejection_.isEmpty() && problem_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

void DatePicker::showCalendar()
{
    // A refused entry keeps the calendar closed; an accepted one makes date_ the day it opens on.
    if (!commit())
        return;
    if (!popup_) {
        // Built once as a popup frame owned by the picker and reused on every later drop.
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("calendarPopup"));
        popup_->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar_->setGridVisible(false);
        layout->addWidget(calendar_);
        // A click, or activation, on a day hides the popup and takes the day. It returns focus
        // with PopupFocusReason, so focusInEvent does not restart the entry.
        auto pick = [this](QDate day) {
            popup_->hide();
            clearRejection();
            setDate(day);
            setFocus(Qt::PopupFocusReason);
            showEntry();
        };
        connect(calendar_, &QCalendarWidget::clicked, this, pick);
        connect(calendar_, &QCalendarWidget::activated, this, pick);
    }
    calendar_->setSelectedDate(date_);
    // Tall enough that every row of the month, the sixth week included, shows whole in the
    // font the machine has: the calendar's own hint is measured without the look's frames and
    // padding, which set a least height per row that the rows then overflow. Wide enough that
    // every day's column shows whole: where the month's name is short (a Japanese session's
    // "3月"), the hint is narrower than the seven columns, and the view would scroll them.
    auto settle = [this](const QSize& size) {
        popup_->resize(size);
        popup_->layout()->activate();
        calendar_->layout()->activate();
    };
    // The popup first takes its own hint; the inner table is then measured against what its rows
    // and columns need.
    settle(popup_->sizeHint());
    if (auto* view = calendar_->findChild<QTableView*>()) {
        const int rows = view->model()->rowCount();
        const int columns = view->model()->columnCount();
        // A row needs at least the header's minimum section size or the font height plus 4; a
        // column, the width of "00" plus 6.
        const int row = std::max(view->verticalHeader()->minimumSectionSize(), view->fontMetrics().height() + 4);
        const int column = std::max(view->horizontalHeader()->minimumSectionSize(),
                                    view->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 6);
        // For example, 7 model rows of 22 pixels need 154; a 140-pixel viewport adds 14 to the
        // popup's height.
        const int missingHeight = rows * row - view->viewport()->height();
        const int missingWidth = columns * column - view->viewport()->width();
        if (missingHeight > 0 || missingWidth > 0)
            settle(QSize(popup_->width() + std::max(0, missingWidth), popup_->height() + std::max(0, missingHeight)));
    }
    const QSize size = popup_->size();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A popup that would pass the bottom of the available area opens above the picker instead.
        if (at.y() + size.height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        // The outer max keeps the upper bound from falling left of the area when the popup is
        // wider than it.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    popup_->move(at);
    popup_->show();
    // The calendar takes the keys; the picker's focus-out has PopupFocusReason, so its entry is
    // kept.
    calendar_->setFocus(Qt::PopupFocusReason);
}

} // namespace quorvel
