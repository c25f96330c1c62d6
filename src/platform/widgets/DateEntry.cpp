/*
 * Turns a date display format into three typed sections (day, month, year) with the separator text
 * before each, and types digits into them one at a time. The constructor parses the format;
 * start() loads a date and must come before typing. typeDigit, typeSeparator, erase and moveTo
 * change the current section. text() and sectionStart()/sectionAt() map between sections and
 * character positions, and date() reads the result back.
 */
#include "platform/widgets/DateEntry.h"

#include <algorithm>

namespace quorvel {

DateEntry::DateEntry(const QString& format)
{
    // Text before the first section is dropped, and text after the last becomes after_.
    QString pending; // separator text waiting for the next section
    bool skippingWeekDay = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') { // quoted text stands as it is
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            if (!skippingWeekDay)
                pending += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c != u'd' && c != u'M' && c != u'y') {
            if (!skippingWeekDay)
                pending += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        i += run;
        skippingWeekDay = false;
        // A week-day run is skipped together with every separator up to the next section.
        if (c == u'd' && run >= 3) { // a week day's name is not typed; nor is what follows it
            skippingWeekDay = true;
            continue;
        }
        // A year run of two letters is two wide; any other year run is four wide. Day and month
        // are always two wide.
        Section s{c == u'd' ? Kind::Day : c == u'M' ? Kind::Month : Kind::Year,
                  c == u'y' && run != 2 ? 4 : 2, 1, QString(), sections_.isEmpty() ? QString() : pending};
        pending.clear();
        sections_ << s;
    }
    after_ = pending;
    // Any format that does not yield exactly three sections falls back to day/month/year.
    if (sections_.size() != 3) { // not a date format we can type: the day, month, year order
        sections_ = {{Kind::Day, 2, 1, {}, {}}, {Kind::Month, 2, 1, {}, QStringLiteral("/")},
                     {Kind::Year, 4, 2000, {}, QStringLiteral("/")}};
        after_.clear();
    }
}

void DateEntry::start(const QDate& date)
{
    for (Section& s : sections_) {
        s.typed.clear();
        s.value = s.kind == Kind::Day ? date.day() : s.kind == Kind::Month ? date.month() : date.year();
    }
    current_ = 0;
    edited_ = false;
    movedByDigit_ = false;
}

QString DateEntry::text() const
{
    QString out;
    for (const Section& s : sections_) {
        out += s.before;
        if (!s.typed.isEmpty())
            out += s.typed.rightJustified(s.width, u'0');
        else
            out += QString::number(s.width == 2 && s.kind == Kind::Year ? s.value % 100 : s.value)
                       .rightJustified(s.width, u'0');
    }
    return out + after_;
}

int DateEntry::sectionStart(int section) const
{
    int position = 0;
    for (int i = 0; i < section; ++i)
        position += int(sections_[i].before.size()) + sections_[i].width;
    // Each section before this one adds its separator and its width; sectionAt relies on text()
    // keeping those widths.
    return position + int(sections_[section].before.size());
}

int DateEntry::sectionAt(int position) const
{
    // A position inside a separator belongs to the section that follows it.
    for (int i = sectionCount() - 1; i > 0; --i)
        if (position >= sectionStart(i) - int(sections_[i].before.size()))
            return i;
    return 0;
}

void DateEntry::moveTo(int section)
{
    current_ = std::clamp(section, 0, sectionCount() - 1);
    movedByDigit_ = false;
}

bool DateEntry::full(const Section& s) const
{
    if (s.typed.size() >= s.width)
        return true;
    // A first digit that no second one could follow: 4 for a day, 2 for a month.
    const int first = s.typed.size() == 1 ? s.typed[0].digitValue() : 0;
    // Typing 4 into a day or 2 into a month fills the section at once. The first digit of a year
    // never fills it early.
    return (s.kind == Kind::Day && first > 3) || (s.kind == Kind::Month && first > 1);
}

bool DateEntry::typeDigit(int digit)
{
    edited_ = true;
    Section& s = sections_[current_];
    if (full(s)) // a full section typed into again starts over
        s.typed.clear();
    s.typed += QChar(u'0' + digit);
    movedByDigit_ = false;
    if (!full(s))
        return false;
    const bool finished = typeSeparator();
    // After a digit moves on by itself, the next separator is swallowed, so "5/" moves from day to
    // month only once.
    movedByDigit_ = !finished;
    return finished;
}

bool DateEntry::typeSeparator()
{
    edited_ = true;
    if (movedByDigit_) {
        movedByDigit_ = false;
        return false;
    }
    if (current_ + 1 < sectionCount()) {
        ++current_;
        sections_[current_].typed.clear();
        return false;
    }
    // A separator in the last section ends the entry.
    return true;
}

void DateEntry::erase()
{
    sections_[current_].typed.clear();
    movedByDigit_ = false;
}

std::optional<QDate> DateEntry::date() const
{
    int day = 0, month = 0, year = 0;
    for (const Section& s : sections_) {
        int value = s.typed.isEmpty() ? s.value : s.typed.toInt();
        if (s.kind == Kind::Year && !s.typed.isEmpty()) {
            // A four-wide year typed as 49 becomes 2049 and as 50 becomes 1950. A two-wide year
            // keeps the century of the started date.
            if (s.width == 2 || s.typed.size() <= 2) // two digits: this century or the last
                value = s.width == 2 ? s.value / 100 * 100 + value : (value < 50 ? 2000 : 1900) + value;
            else if (s.typed.size() == 3)
                return std::nullopt;
        }
        (s.kind == Kind::Day ? day : s.kind == Kind::Month ? month : year) = value;
    }
    const QDate date(year, month, day);
    // A year below 100 is rejected even when written out in full.
    if (!date.isValid() || year < 100)
        return std::nullopt;
    return date;
}

} // namespace quorvel
