// The period presets counted from an injected today, and the drop-down on page 4: a preset
// sets both dates, editing a date chooses Custom.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "WizardSupport.h"
#include "main/PeriodPresets.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

// Lets the PeriodPreset enum travel in QTest's data columns: addColumn<PeriodPreset> and QFETCH
// need it registered as a metatype.
Q_DECLARE_METATYPE(quorvel::PeriodPreset)

class PeriodPresetsTest : public QObject {
    Q_OBJECT
private slots:
    // Each test ends with no top-level window left open.
    void cleanup() { test::verifyNoWindowLeft(); }

    // Each row gives a preset, the injected today and the expected first and last day. Last 365
    // days counts today as one of the 365 days, so first is today minus 364 days: from 1 Jan 2025
    // that is 3 Jan 2024, because 2024 has 366 days.
    void periodOf_data()
    {
        QTest::addColumn<PeriodPreset>("preset");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        using P = PeriodPreset;
        // Takes dates in brace form, {year, month, day}, so each case stays on one line.
        auto row = [](const char* name, P p, QDate today, QDate first, QDate last) {
            QTest::newRow(name) << p << today << first << last;
        };
        // 29 February of a leap year
        row("last 365 days from 29 Feb 2024", P::Last365Days, {2024, 2, 29}, {2023, 3, 2}, {2024, 2, 29});
        row("this month from 29 Feb 2024", P::ThisMonth, {2024, 2, 29}, {2024, 2, 1}, {2024, 2, 29});
        row("last month from 29 Feb 2024", P::LastMonth, {2024, 2, 29}, {2024, 1, 1}, {2024, 1, 31});
        // The quarter comes from today's month: February lies in January to March.
        row("this quarter from 29 Feb 2024", P::ThisQuarter, {2024, 2, 29}, {2024, 1, 1}, {2024, 3, 31});
        // The quarter before January to March is October to December of the year before.
        row("last quarter from 29 Feb 2024", P::LastQuarter, {2024, 2, 29}, {2023, 10, 1}, {2023, 12, 31});
        row("this year from 29 Feb 2024", P::ThisYear, {2024, 2, 29}, {2024, 1, 1}, {2024, 12, 31});
        row("last year from 29 Feb 2024", P::LastYear, {2024, 2, 29}, {2023, 1, 1}, {2023, 12, 31});
        // 1 January: every "last" preset reaches into the year before
        row("last 365 days from 1 Jan 2025", P::Last365Days, {2025, 1, 1}, {2024, 1, 3}, {2025, 1, 1});
        row("this month from 1 Jan 2025", P::ThisMonth, {2025, 1, 1}, {2025, 1, 1}, {2025, 1, 31});
        row("last month from 1 Jan 2025", P::LastMonth, {2025, 1, 1}, {2024, 12, 1}, {2024, 12, 31});
        row("this quarter from 1 Jan 2025", P::ThisQuarter, {2025, 1, 1}, {2025, 1, 1}, {2025, 3, 31});
        row("last quarter from 1 Jan 2025", P::LastQuarter, {2025, 1, 1}, {2024, 10, 1}, {2024, 12, 31});
        row("this year from 1 Jan 2025", P::ThisYear, {2025, 1, 1}, {2025, 1, 1}, {2025, 12, 31});
        row("last year from 1 Jan 2025", P::LastYear, {2025, 1, 1}, {2024, 1, 1}, {2024, 12, 31});
        // 31 December
        row("last 365 days from 31 Dec 2024 (leap year)", P::Last365Days, {2024, 12, 31}, {2024, 1, 2}, {2024, 12, 31});
        row("this month from 31 Dec 2023", P::ThisMonth, {2023, 12, 31}, {2023, 12, 1}, {2023, 12, 31});
        // November has 30 days, so last month ends on the 30th and not the 31st.
        row("last month from 31 Dec 2023", P::LastMonth, {2023, 12, 31}, {2023, 11, 1}, {2023, 11, 30});
        row("this quarter from 31 Dec 2023", P::ThisQuarter, {2023, 12, 31}, {2023, 10, 1}, {2023, 12, 31});
        row("last quarter from 31 Dec 2023", P::LastQuarter, {2023, 12, 31}, {2023, 7, 1}, {2023, 9, 30});
        row("this year from 31 Dec 2023", P::ThisYear, {2023, 12, 31}, {2023, 1, 1}, {2023, 12, 31});
        row("last year from 31 Dec 2023", P::LastYear, {2023, 12, 31}, {2022, 1, 1}, {2022, 12, 31});
        // Months of other lengths
        row("last month from 31 Mar 2024 is February of a leap year", P::LastMonth, {2024, 3, 31}, {2024, 2, 1},
            {2024, 2, 29});
        // 2023 is not a leap year, so February ends on the 28th.
        row("last month from 31 Mar 2023 is February of 28 days", P::LastMonth, {2023, 3, 31}, {2023, 2, 1},
            {2023, 2, 28});
        row("last quarter from 1 Jul 2024", P::LastQuarter, {2024, 7, 1}, {2024, 4, 1}, {2024, 6, 30});
        row("this quarter from 30 Jun 2024", P::ThisQuarter, {2024, 6, 30}, {2024, 4, 1}, {2024, 6, 30});
        // Custom has no period: both ends are invalid QDates.
        row("custom has no period", P::Custom, {2024, 6, 30}, QDate(), QDate());
    }

    void periodOf()
    {
        QFETCH(PeriodPreset, preset);
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // Today is passed in rather than read from a clock, so each row gives the same result on
        // any day.
        const Period period = presets::periodOf(preset, today);
        QCOMPARE(period.first, first);
        QCOMPARE(period.last, last);
    }

    void keysRoundTrip()
    {
        // Walks every enumerator from 0 to Custom, so Custom must be the last value and the values
        // must have no gaps.
        for (int p = 0; p <= int(PeriodPreset::Custom); ++p)
            QCOMPARE(presets::fromKey(presets::key(PeriodPreset(p))), PeriodPreset(p));
        // An unknown key falls back to Custom.
        QCOMPARE(presets::fromKey(QStringLiteral("next-decade")), PeriodPreset::Custom);
    }

    // On page 4: a new run starts on "Last 365 days" with its dates; a preset sets both dates
    // from the clock's today; typing a date chooses Custom and keeps the dates.
    void theDropDownOnPage4()
    {
        // Today is fixed at 29 Feb 2024, so the wizard's default dates match the first data row.
        test::FakeSeams fakes(QDate(2024, 2, 29));
        // Settings go to an empty folder of the test's own, so nothing saved earlier chooses the
        // starting preset.
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        TfrmMain w;
        const test::WizardParts ui(w);
        QCOMPARE(ui.PeriodPreset->currentText(), QStringLiteral("Last 365 days"));
        QCOMPARE(ui.StartDate->date(), QDate(2023, 3, 2));
        QCOMPARE(ui.Enddate->date(), QDate(2024, 2, 29));
        // Seven presets plus Custom.
        QCOMPARE(ui.PeriodPreset->count(), 8);

        test::choose(ui.PeriodPreset, QStringLiteral("Last quarter"));
        QCOMPARE(ui.StartDate->date(), QDate(2023, 10, 1));
        QCOMPARE(ui.Enddate->date(), QDate(2023, 12, 31));
        QCOMPARE(ui.PeriodPreset->currentText(), QStringLiteral("Last quarter"));

        // Editing a date switches the drop-down to Custom without touching the other date.
        ui.Enddate->setDate(QDate(2024, 1, 15));
        QCOMPARE(ui.PeriodPreset->currentText(), QStringLiteral("Custom"));
        QCOMPARE(ui.StartDate->date(), QDate(2023, 10, 1));
        // Choosing Custom again leaves both dates as they are.
        test::choose(ui.PeriodPreset, QStringLiteral("Custom")); // Custom again changes nothing
        QCOMPARE(ui.Enddate->date(), QDate(2024, 1, 15));
    }
};

// Creates the application and runs each private slot in turn.
QTEST_MAIN(PeriodPresetsTest)
#include "tst_periodpresets.moc"
