#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class QComboBox;

namespace quorvel {

class DatePicker;

// The periods a report is usually run for, each counted back from a given today. The first
// is the period a new run starts with; Custom is whatever the user typed.
enum class PeriodPreset { Last365Days, ThisMonth, LastMonth, ThisQuarter, LastQuarter, ThisYear, LastYear, Custom };

struct Period {
    QDate first, last; // both days included
    friend bool operator==(const Period&, const Period&) = default;
};

namespace presets {
// "Last 365 days", "This month", ... "Custom", in the order of the enum.
QString caption(PeriodPreset preset);
// A stable name for the settings file: "last-365-days", "this-month", ... "custom".
QString key(PeriodPreset preset);
// The preset of a name that key() gave; Custom for any other.
PeriodPreset fromKey(const QString& key);
// The period of a preset on the day `today`; Custom has none (an invalid period).
Period periodOf(PeriodPreset preset, const QDate& today);
} // namespace presets

// The drop-down of presets beside the two date pickers: choosing a preset sets both dates from
// today (the clock seam's); editing either date chooses Custom by itself.
class PeriodPresetBox : public QObject {
    Q_OBJECT
public:
    PeriodPresetBox(QComboBox& box, DatePicker& first, DatePicker& last);

    PeriodPreset preset() const;
    // Chooses a preset and, unless it is Custom, sets the dates from today.
    void choose(PeriodPreset preset);

private:
    void apply(PeriodPreset preset);
    QComboBox& box_;
    DatePicker& first_;
    DatePicker& last_;
    bool setting_ = false;
};

} // namespace quorvel
