/*
 * Maps each period preset to its caption, its settings key and the days it covers from a given
 * today, and ties a combo box to two date pickers. The entries table is read by the enum's value,
 * so its rows must stay in the enum's order. PeriodPresetBox fills the box in that same order, so
 * a box index and a preset value are the same number.
 */
#include "main/PeriodPresets.h"

#include "platform/widgets/DatePicker.h"
#include "platform/app/Seams.h"

#include <QComboBox>

namespace quorvel {
namespace presets {
namespace {

struct Entry {
    PeriodPreset preset;
    const char* caption;
    const char* key;
};

// Row n must hold the preset whose value is n, because entryOf indexes this array directly.
constexpr Entry entries[] = {
    {PeriodPreset::Last365Days, "Last 365 days", "last-365-days"},
    {PeriodPreset::ThisMonth, "This month", "this-month"},
    {PeriodPreset::LastMonth, "Last month", "last-month"},
    {PeriodPreset::ThisQuarter, "This quarter", "this-quarter"},
    {PeriodPreset::LastQuarter, "Last quarter", "last-quarter"},
    {PeriodPreset::ThisYear, "This year", "this-year"},
    {PeriodPreset::LastYear, "Last year", "last-year"},
    {PeriodPreset::Custom, "Custom", "custom"},
};

const Entry& entryOf(PeriodPreset preset) { return entries[int(preset)]; }

// For May, month 5: (5 - 1) / 3 * 3 + 1 = 4, so the quarter starts on 1 April.
QDate quarterStart(const QDate& day) { return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1); }

} // namespace

QString caption(PeriodPreset preset) { return QString::fromLatin1(entryOf(preset).caption); }

QString key(PeriodPreset preset) { return QString::fromLatin1(entryOf(preset).key); }

PeriodPreset fromKey(const QString& key)
{
    for (const Entry& e : entries)
        if (key == QLatin1String(e.key))
            return e.preset;
    // An empty or unknown key falls back to Custom, which leaves the stored from and to dates in
    // charge.
    return PeriodPreset::Custom;
}

Period periodOf(PeriodPreset preset, const QDate& today)
{
    // Months, quarters and years start on their first day whatever the first day of the week.
    const QDate month(today.year(), today.month(), 1);
    const QDate quarter = quarterStart(today);
    const QDate year(today.year(), 1, 1);
    switch (preset) {
    // Today and the 364 days before it make 365 days, both ends included.
    case PeriodPreset::Last365Days: return {today.addDays(-364), today};
    case PeriodPreset::ThisMonth: return {month, month.addMonths(1).addDays(-1)};
    case PeriodPreset::LastMonth: return {month.addMonths(-1), month.addDays(-1)};
    case PeriodPreset::ThisQuarter: return {quarter, quarter.addMonths(3).addDays(-1)};
    case PeriodPreset::LastQuarter: return {quarter.addMonths(-3), quarter.addDays(-1)};
    case PeriodPreset::ThisYear: return {year, year.addYears(1).addDays(-1)};
    case PeriodPreset::LastYear: return {year.addYears(-1), year.addDays(-1)};
    case PeriodPreset::Custom: break;
    }
    return {};
}

} // namespace presets

PeriodPresetBox::PeriodPresetBox(QComboBox& box, DatePicker& first, DatePicker& last)
    : QObject(&box), box_(box), first_(first), last_(last)
{
    for (int p = 0; p <= int(PeriodPreset::Custom); ++p)
        box_.addItem(presets::caption(PeriodPreset(p)));
    box_.setCurrentIndex(int(PeriodPreset::Last365Days));
    // activated fires only when the user chooses an item, not on setCurrentIndex, so choose() has
    // to call apply itself.
    connect(&box_, &QComboBox::activated, this, [this](int index) { apply(PeriodPreset(index)); });
    auto edited = [this] {
        if (!setting_)
            box_.setCurrentIndex(int(PeriodPreset::Custom));
    };
    connect(&first_, &DatePicker::dateChanged, this, edited);
    connect(&last_, &DatePicker::dateChanged, this, edited);
}

PeriodPreset PeriodPresetBox::preset() const { return PeriodPreset(box_.currentIndex()); }

void PeriodPresetBox::choose(PeriodPreset preset)
{
    box_.setCurrentIndex(int(preset));
    apply(preset);
}

void PeriodPresetBox::apply(PeriodPreset preset)
{
    const Period period = presets::periodOf(preset, seams().clock->today());
    if (!period.first.isValid())
        return; // Custom keeps the dates as they are
    // The pickers' dateChanged signals would otherwise run the edited lambda and switch the box to
    // Custom.
    setting_ = true;
    first_.setDate(period.first);
    last_.setDate(period.last);
    setting_ = false;
}

} // namespace quorvel
