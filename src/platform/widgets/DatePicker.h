#pragma once

#include "platform/widgets/DateEntry.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

namespace quorvel {

// A date picker holding one whole calendar date, with no empty state and no limits. It shows
// the date in the short date format its owner hands it; focused, it shows each section
// zero-padded and takes typed digits section by section (see DateEntry), wherever focus came
// from: a click selects the section under the pointer, Tab the first one. A separator moves to
// the next section, Left and Right move between them, Up and Down step the selected one, and
// Tab leaves the picker. The typed date counts when its last section is full, on Enter or when
// focus leaves; a date that does not exist is refused: the picker keeps its date, frames
// itself in red and says why. Alt+Down, F4 or the arrow button drop a month calendar down.
class DatePicker : public QLineEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    ~DatePicker() override;

    QDate date() const { return date_; }
    void setDate(const QDate& date);
    // The day of a date-time at midnight: the picker keeps no time of day.
    QDateTime dateTime() const { return QDateTime(date_, QTime(0, 0)); }
    void setDateTime(const QDateTime& value) { setDate(value.date()); }

    // A Qt date format ("dd/MM/yyyy" until the owner hands another).
    QString displayFormat() const { return format_; }
    void setDisplayFormat(const QString& format);

    // The drop-down month calendar; it exists from the first drop-down on.
    QFrame* calendarPopup() const { return popup_; }
    QCalendarWidget* calendarWidget() const { return calendar_; }
    void showCalendar();

    // Why the last typed date was refused; empty once a date is accepted.
    QString rejection() const { return rejection_; }

    // A problem its owner finds with the date it holds (an end before the start): shown with
    // the same red frame and, as the tooltip, the text; empty clears it.
    void setProblem(const QString& problem);
    QString problem() const { return problem_; }

signals:
    void dateChanged(const QDate& date);
    // A typed date was refused; the message says what was typed and what the picker kept.
    void entryRejected(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes the typed entry if there is one: true when the picker now holds it.
    bool commit();
    void showDate();          // the date alone, in the display format
    void showEntry();         // the entry, its current section selected
    void step(int delta);     // Up and Down on the current section
    // The keys that move between the sections, step the date or open the calendar; and the
    // keys that erase, take or undo the entry. False for any other key.
    bool moveByKey(QKeyEvent* event);
    bool editByKey(QKeyEvent* event);
    void reject(const QString& typed);
    void clearRejection();
    QString problem_;

    QDate date_;
    QString format_;
    DateEntry entry_;
    bool entering_ = false; // focused: the text is the entry's
    QString rejection_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace quorvel
