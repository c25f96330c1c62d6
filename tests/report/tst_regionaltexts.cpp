// The report's composed texts in the regional formats of the session's locale, as one table:
// locales the machine has installed (read from the C library's data, category by category)
// and locales it has not (read from Qt's data for the name).
#include "platform/regional/RegionalSettings.h"
#include "report/NarrativeTexts.h"

#include <QCoreApplication>
#include <QtTest>

#include <locale.h>

using namespace quorvel;

namespace {

// The figures of the worked example of the report's texts.
const PracticeRow practice{1250, 48230.5L, 830, 30120.0L};
// With the practice row, 312 treatments over 140 patients give the average 2.23 of every row (312
// / 140 = 2.2286), 830 of 1250 give the paragraph's 66.40 %, and 312 of 1250 give the selection's
// 24.96 %.
const StatisticsRow companies{312, 30120.0L, 140};
const QDateTime periodStart(QDate(2008, 3, 1), QTime(0, 0));
// The end's time of day never reaches the expected period lines: only the two dates are printed.
const QDateTime periodEnd(QDate(2008, 3, 31), QTime(17, 45));

// Whether the C library can load the name for every category: newlocale gives a null handle when
// it cannot, and a loaded one is freed at once, since only its existence is asked.
bool installed(const QString& name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (locale)
        freelocale(locale);
    return locale != locale_t(nullptr);
}

// Only the given locale variables set while it lives; the previous ones come back after.
class LocaleEnvironment {
public:
    // All six variables are cleared before the row's own are set, so that a value inherited from
    // the shell, such as LC_ALL, cannot outrank the row's; each assignment is split at its first
    // '='.
    explicit LocaleEnvironment(const QStringList& assignments)
    {
        for (const char* name : names) {
            saved_ << qMakePair(QByteArray(name), qgetenv(name));
            qunsetenv(name);
        }
        for (const QString& assignment : assignments)
            qputenv(assignment.section(u'=', 0, 0).toLatin1(), assignment.section(u'=', 1).toLocal8Bit());
    }
    ~LocaleEnvironment()
    {
        // A variable whose saved value is null is unset again; any other gets its old value back.
        for (const auto& [name, value] : saved_)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

private:
    static constexpr const char* names[] = {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LANG", "LANGUAGE"};
    QList<QPair<QByteArray, QByteArray>> saved_;
};

// The process's C locale set from the environment, as the application object does at
// start-up (setlocale(LC_ALL, "")); the previous environment and C locale come back after.
class ProcessLocale {
public:
    // environment_ is declared before saved_, so the row's variables are in place first; the old C
    // locale is copied before setlocale(LC_ALL, "") can overwrite the string the first call
    // returned.
    explicit ProcessLocale(const QStringList& assignments)
        : environment_(assignments), saved_(setlocale(LC_ALL, nullptr))
    {
        // False when the environment names a locale the C library cannot load; setlocale then
        // leaves the process's locale unchanged.
        set_ = setlocale(LC_ALL, "") != nullptr;
    }
    // The C locale comes back in the body, before environment_ is destroyed and restores the
    // variables.
    ~ProcessLocale() { setlocale(LC_ALL, saved_.constData()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool isSet() const { return set_; }

private:
    LocaleEnvironment environment_;
    QByteArray saved_;
    bool set_ = false;
};

} // namespace

class TestRegionalTexts : public QObject {
    Q_OBJECT
private slots:
    void composedTexts_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("fromCLibrary"); // locales that must be installed
        QTest::addColumn<QStringList>("fromQt");       // locales that must not be
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("money");    // VALUEALL as the whole-practice paragraph writes it
        QTest::addColumn<QString>("negative"); // -1234.5 as a value field shows it
        QTest::addColumn<QString>("percent");  // of the whole-practice paragraph
        QTest::addColumn<QString>("average");

        const QStringList none;
        QTest::newRow("en_GB: two-digit year of the C library made four, minus before the pound")
            << QStringList{"LANG=en_GB.UTF-8"} << QStringList{"en_GB.UTF-8"} << none
            << "Period: 01/03/2008 to 31/03/2008" << "£48,230.50" << "-£1,234.50" << "   66.40 %" << "    2.23";
        QTest::newRow("en_US: month first, as the C library writes it")
            << QStringList{"LC_ALL=en_US.UTF-8"} << QStringList{"en_US.UTF-8"} << none
            << "Period: 03/01/2008 to 03/31/2008" << "$48,230.50" << "-$1,234.50" << "   66.40 %" << "    2.23";
        QTest::newRow("de_DE: points group, comma decimals, euro after with a space")
            << QStringList{"LANG=de_DE.UTF-8"} << QStringList{"de_DE.UTF-8"} << none
            << "Period: 01.03.2008 to 31.03.2008" << "48.230,50 €" << "-1.234,50 €" << "   66,40 %" << "    2,23";
        QTest::newRow("fr_FR: narrow no-break spaces group")
            << QStringList{"LANG=fr_FR.UTF-8"} << QStringList{"fr_FR.UTF-8"} << none
            << "Period: 01/03/2008 to 31/03/2008" << "48\u202F230,50 €" << "-1\u202F234,50 €" << "   66,40 %"
            << "    2,23";
        QTest::newRow("nl_NL: euro before with a space, minus between")
            << QStringList{"LANG=nl_NL.UTF-8"} << QStringList{"nl_NL.UTF-8"} << none
            << "Period: 01-03-2008 to 31-03-2008" << "€ 48.230,50" << "€ -1.234,50" << "   66,40 %" << "    2,23";
        QTest::newRow("ja_JP: no decimals, minus after the yen")
            << QStringList{"LANG=ja_JP.UTF-8"} << QStringList{"ja_JP.UTF-8"} << none
            << "Period: 2008年03月01日 to 2008年03月31日" << "￥48,231" << "￥-1,235" << "   66.40 %" << "    2.23";
        // Each category is read from its own variable: dates from de_DE, the money's symbol and
        // its place from nl_NL, yet its grouping from fr_FR's numeric category; en_GB is not in
        // the list that must be installed.
        QTest::newRow("each category from its own locale")
            << QStringList{"LANG=en_GB.UTF-8", "LC_TIME=de_DE.UTF-8", "LC_NUMERIC=fr_FR.UTF-8",
                           "LC_MONETARY=nl_NL.UTF-8"}
            << QStringList{"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8"} << none
            << "Period: 01.03.2008 to 31.03.2008" << "€ 48\u202F230,50" << "€ -1\u202F234,50" << "   66,40 %"
            << "    2,23";
        // Rows whose locales are listed in fromQt fail if the machine has the locale, since the C
        // library's data would then be read instead.
        QTest::newRow("it_IT not installed: Qt's data, four-digit year, minus not parentheses")
            << QStringList{"LANG=it_IT.UTF-8"} << none << QStringList{"it_IT.UTF-8"}
            << "Period: 01/03/2008 to 31/03/2008" << "48.230,50 €" << "-1.234,50 €" << "   66,40 %" << "    2,23";
        QTest::newRow("en_AU not installed: Qt's accountants' parentheses become a minus")
            << QStringList{"LANG=en_AU.UTF-8"} << none << QStringList{"en_AU.UTF-8"}
            << "Period: 1/3/2008 to 31/3/2008" << "$48,230.50" << "-$1,234.50" << "   66.40 %" << "    2.23";
        // Both lists are empty: C.UTF-8 is checked neither as installed nor as absent.
        QTest::newRow("C.UTF-8, as under cron: ISO dates, no currency symbol")
            << QStringList{"LC_ALL=C.UTF-8"} << none << none << "Period: 2008-03-01 to 2008-03-31" << "48,230.50"
            << "-1,234.50" << "   66.40 %" << "    2.23";
    }

    // Every figure with decimals, formatted while the process's own C locale is the user's:
    // the digits must not take the C library's decimal point.
    void figuresUnderTheProcessLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("money");   // 110007367.92 in a paragraph
        QTest::addColumn<QString>("field");   // 1130.37 in a value box
        QTest::addColumn<QString>("decimal"); // the decimal separator of the percentages and averages

        QTest::newRow("de_DE") << "de_DE.UTF-8" << "110.007.367,92 €" << "1.130,37 €" << ",";
        QTest::newRow("fr_FR") << "fr_FR.UTF-8" << "110\u202F007\u202F367,92 €" << "1\u202F130,37 €" << ",";
        QTest::newRow("nl_NL") << "nl_NL.UTF-8" << "€ 110.007.367,92" << "€ 1.130,37" << ",";
        QTest::newRow("en_GB") << "en_GB.UTF-8" << "£110,007,367.92" << "£1,130.37" << ".";
        QTest::newRow("ja_JP") << "ja_JP.UTF-8" << "￥110,007,368" << "￥1,130" << ".";
    }

    void figuresUnderTheProcessLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, money);
        QFETCH(QString, field);
        QFETCH(QString, decimal);
        // Without the locale setlocale fails, and the figures would be formatted under the C
        // locale instead of the row's.
        QVERIFY2(installed(locale), qPrintable(locale + QStringLiteral(" is not installed")));
        const ProcessLocale process({QStringLiteral("LANG=") + locale});
        QVERIFY(process.isSet());
        // Confirms the C library now uses the row's decimal point, so every figure below is
        // formatted in exactly that state.
        QCOMPARE(QString::fromLocal8Bit(localeconv()->decimal_point), decimal); // the fault's condition
        const RegionalSettings r = RegionalSettings::fromSystem();

        // ja_JP shows no decimals, so 110007367.92 rounds to 110,007,368 and 1130.37 to 1,130.
        QCOMPARE(formatMoney(110007367.92L, r), money);
        QCOMPARE(moneyFieldText(1130.37L, r), field);
        // Only its money is checked, inside the paragraph: 110007367.92 as the whole-practice
        // value.
        const PracticeRow large{1000, 110007367.92L, 600, 1.0L};
        // Eight wide with two decimals: 60.57 takes five characters, so three spaces go before it.
        QCOMPARE(formatFixed(60.57L, 8, 2, r), QStringLiteral("   60") + decimal + QStringLiteral("57"));
        // The average divides the first figure by the third: 107 / 40 = 2.675 shows as 2.68, and 5
        // / 8 = 0.625 as 0.63 with its leading zero.
        QCOMPARE(averageText(StatisticsRow{107, 0.0L, 40}, r), QStringLiteral("    2") + decimal + QStringLiteral("68"));
        QCOMPARE(averageText(StatisticsRow{5, 0.0L, 8}, r), QStringLiteral("    0") + decimal + QStringLiteral("63"));
        // A number wider than eight, here nine characters, is printed whole rather than cut.
        QCOMPARE(formatFixed(123456.75L, 8, 2, r), QStringLiteral("123456") + decimal + QStringLiteral("75"));
        // One of 32 treatments is 3.125 %, shown as 3.13 in the eight-wide field; the names are
        // used as given, so their trailing space stands before the full stop.
        QCOMPARE(selectionParagraph(QStringLiteral("Alpha "), 1, PracticeRow{32, 0.0L, 32, 0.0L}, r),
                 QStringLiteral("Report specific details for Alpha . This selection represents     3") + decimal +
                     QStringLiteral("13% of your total number of treatments."));
        QVERIFY(practiceParagraph(large, r).contains(QStringLiteral("value of ") + money + u'.'));
    }

    void composedTexts()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, fromCLibrary);
        QFETCH(QStringList, fromQt);
        QFETCH(QString, period);
        QFETCH(QString, money);
        QFETCH(QString, negative);
        QFETCH(QString, percent);
        QFETCH(QString, average);
        // scripts/install-deps generates these; without them the row would test Qt's data.
        for (const QString& name : fromCLibrary)
            QVERIFY2(installed(name), qPrintable(name + QStringLiteral(" is not installed")));
        for (const QString& name : fromQt)
            QVERIFY2(!installed(name), qPrintable(name + QStringLiteral(" is installed")));

        // The settings are read while the row's variables are set and kept after the scope
        // restores them, so every text below depends on r alone; the process's C locale is not
        // touched here.
        RegionalSettings r;
        {
            LocaleEnvironment env(environment);
            r = RegionalSettings::fromSystem();
        }
        QCOMPARE(periodLine(periodStart, periodEnd, r), period);
        // The paragraph's second figure is expected exactly as the value field writes 30120.0, so
        // only the first has its own column.
        const QString insured = moneyFieldText(30120.0L, r);
        QCOMPARE(practiceParagraph(practice, r),
                 QStringLiteral("During this period, this clinic performed a total of 1250 treatments. These came to "
                                "the value of %1. Out of this number there were 830 treatments (for ALL insurance "
                                "companies) and they were valued at %2. This represents a percentage of %3")
                     .arg(money, insured, percent));
        // 312 of the 1250 treatments is 24.96 %, expected through formatFixed with the same width
        // and decimals.
        QCOMPARE(selectionParagraph(QStringLiteral("Alpha Health Beta Care "), companies.num, practice, r),
                 QStringLiteral("Report specific details for Alpha Health Beta Care . This selection represents "
                                "%1% of your total number of treatments.")
                     .arg(formatFixed(24.96L, 8, 2, r)));
        QCOMPARE(averageText(companies, r), QString(average).rightJustified(8));
        QCOMPARE(moneyFieldText(-1234.5L, r), negative);
        // No value gives an empty field, not a zero.
        QCOMPARE(moneyFieldText(std::nullopt, r), QString());
        // Every row's short date format has a four-digit year, including those whose C library
        // data gives two digits.
        QVERIFY(r.shortDateFormat.contains(QStringLiteral("yyyy")));
    }
};

QTEST_GUILESS_MAIN(TestRegionalTexts)
#include "tst_regionaltexts.moc"
