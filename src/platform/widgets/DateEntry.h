#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// Typing a date into a date picker, section by section, without a widget: the date page's
// pickers and their tests share it. The sections (day, month, year) come in the order of a
// short date format. Digits fill the current section and move on when it is full; a
// separator moves on at once; the date is checked only as a whole, when the entry is
// finished, so 31 may be typed into the day while the month still says February.
class DateEntry {
public:
    enum class Kind { Day, Month, Year };
    struct Section {
        Kind kind;
        int width;       // digits it takes: 2, or 4 for a four-digit year
        int value;       // what it holds; the start date's until the user types
        QString typed;   // the digits typed into it so far
        QString before;  // the separator text in front of it
    };

    // A Qt date format ("dd/MM/yyyy", "M/d/yy", "yyyy-MM-dd", "d. MMMM yyyy"): the order of
    // day, month and year and the separators between them. Names of months become their
    // numbers and week days are left out, so every section is typed as digits.
    explicit DateEntry(const QString& format = QStringLiteral("dd/MM/yyyy"));

    // Starts afresh from a date, on the first section.
    void start(const QDate& date);
    // The entry as it stands: every section zero-padded to its width.
    QString text() const;
    // Where a section stands in text(): first character and length.
    int sectionStart(int section) const;
    int sectionLength(int section) const { return sections_[section].width; }
    // The section a character position of text() belongs to.
    int sectionAt(int position) const;

    int sectionCount() const { return int(sections_.size()); }
    int current() const { return current_; }
    const Section& section(int index) const { return sections_[index]; }
    void moveTo(int section);
    // Whether anything was typed since start().
    bool edited() const { return edited_; }

    // A digit typed into the current section. True when that finished the entry (the last
    // section is full).
    bool typeDigit(int digit);
    // A separator: the current section is done. True when it was the last one.
    bool typeSeparator();
    // Backspace: forgets the digits typed into the current section.
    void erase();

    // The date the sections make, or nothing when they make none (31 February, month 13,
    // day 0, a year of three digits).
    std::optional<QDate> date() const;
    // The entry in its own form, for a message: "31/02/2024".
    QString shownText() const { return text(); }

private:
    bool full(const Section& s) const;
    QList<Section> sections_;
    QString after_; // text after the last section
    int current_ = 0;
    bool edited_ = false;
    // The last digit filled its section and moved on: a separator typed next belongs to that
    // move ("01/01/2024" typed in full) and does not move again.
    bool movedByDigit_ = false;
};

} // namespace quorvel
