/*
 * Tests a regional-settings value type and the functions that format with it: fixed-point numbers,
 * money with rounding and sign patterns, money field text, counts, short dates, settings taken
 * from a QLocale and settings read from the process environment. Each *_data slot fills a table
 * that QTest runs its matching slot over, one row at a time, through QFETCH. The environment cases
 * start this same executable again with a flag. main sees the flag, prints fromSystem() as seven
 * lines and exits, and the parent parses those lines back and compares them. The metatype
 * declaration and toString let whole settings sit in table columns and print readably when a
 * comparison fails.
 */
#include "platform/regional/RegionalSettings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include <cstdio>

using quorvel::RegionalSettings;

// Registers the type with Qt's metatype system, which QTest::addColumn and QFETCH need to store
// settings in a test table.
Q_DECLARE_METATYPE(RegionalSettings)

namespace quorvel {
// Readable failures when whole settings are compared.
char* toString(const RegionalSettings& r)
{
    // The two-string arg fills %1 and %2 in a single pass, so a '%' inside the date format or
    // symbol is not substituted again. Separators print as four hex digits, so an invisible narrow
    // space is told apart from a plain one, and QChar() shows as U+0000.
    const QString text =
        QStringLiteral("{date \"%1\", symbol \"%2\", positive %3, negative %4, decimals %5, thousands U+%6, "
                       "decimal U+%7}")
            .arg(r.shortDateFormat, r.currencySymbol)
            .arg(r.positiveCurrencyFormat)
            .arg(r.negativeCurrencyFormat)
            .arg(r.currencyDecimals)
            .arg(r.thousandSeparator.unicode(), 4, 16, QChar(u'0'))
            .arg(r.decimalSeparator.unicode(), 4, 16, QChar(u'0'));
    // QTest frees the returned text with delete[], which matches the new[] that qstrdup allocates
    // with.
    return qstrdup(text.toUtf8().constData());
}
} // namespace quorvel

namespace {

// Given as the only argument, the test program prints fromSystem() for its own environment
// and exits: Qt reads the locale environment once per process, so each environment needs a
// process of its own.
constexpr char printSystemSettings[] = "--print-system-settings";

// Seven lines, each ending in '\n', in the same order as the RegionalSettings fields and as
// deserialised reads them back. Each chained arg fills the lowest placeholders still left, so the
// int args take %3 to %5 and the last call fills %6 and %7 with the one-character separators.
QString serialised(const RegionalSettings& r)
{
    return QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6\n%7\n")
        .arg(r.shortDateFormat, r.currencySymbol)
        .arg(r.positiveCurrencyFormat)
        .arg(r.negativeCurrencyFormat)
        .arg(r.currencyDecimals)
        .arg(QString(r.thousandSeparator), QString(r.decimalSeparator));
}

// Because the text ends in '\n', splitting gives eight parts with an empty last one, so seven is
// the minimum. Both separator lines must be exactly one character. Otherwise the result carries
// the raw output in its date format, so the failed comparison shows what the child printed.
RegionalSettings deserialised(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    if (lines.size() < 7 || lines[5].size() != 1 || lines[6].size() != 1)
        return RegionalSettings{.shortDateFormat = QStringLiteral("unreadable: ") + text};
    // toInt yields 0 for a line that is not a number, so bad digits show up as a field mismatch
    // rather than a parse error.
    return RegionalSettings{lines[0],         lines[1],         lines[2].toInt(), lines[3].toInt(),
                            lines[4].toInt(), lines[5].front(), lines[6].front()};
}

// "$" before the amount with no space, "-$1" when negative, two decimals, ',' and '.'.
RegionalSettings dollars()
{
    return RegionalSettings{QStringLiteral("dd/MM/yyyy"), QStringLiteral("$"), 0, 1, 2, u',', u'.'};
}

// The symbol after the amount with a space, '.' for thousands and ',' for decimals.
RegionalSettings euros()
{
    // With pattern 8, the european negative row expects -1234567.891 to be written "-1.234.567,89
    // €".
    return RegionalSettings{QStringLiteral("dd.MM.yyyy"), QStringLiteral("€"), 3, 8, 2, u'.', u','};
}

// Copies dollars() and changes only the negative pattern. The money rows use 0 for parentheses, 12
// for a minus after the symbol and a space, and 10 for a trailing minus.
RegionalSettings withNegative(int pattern)
{
    RegionalSettings r = dollars();
    r.negativeCurrencyFormat = pattern;
    return r;
}

RegionalSettings withDecimals(int decimals)
{
    RegionalSettings r = dollars();
    r.currencyDecimals = decimals;
    return r;
}

// A null QChar as the thousands separator means no grouping: 1234567 is expected as "$1234567.00".
RegionalSettings withoutGrouping()
{
    RegionalSettings r = dollars();
    r.thousandSeparator = QChar();
    return r;
}

// The division is done in long double so rows can name a value as a fraction. 5/8 = 0.625 is exact
// in binary, while 107/40 = 2.675 is not, and both are still expected to round up.
long double quotient(qint64 a, qint64 b)
{
    return static_cast<long double>(a) / static_cast<long double>(b);
}

// Spaces of every kind as plain spaces, for comparing with how Qt writes money.
QString plainSpaces(QString text)
{
    // Qt may separate money with U+00A0 or U+202F. Mapping both to ' ' lets the comparison check
    // only the text and its order. The replacements change the by-value copy.
    return text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}

} // namespace

// QTest runs the private slots in declaration order and calls each foo_data before foo.
class TestRegionalSettings : public QObject {
    Q_OBJECT

private slots:
    // formatFixed is called with 8 and 2. The rows show the result padded with spaces to eight
    // characters ("    0.63"), never cut when wider ("123456.75" is nine), and with two decimals.
    void fixedPoint_data()
    {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<RegionalSettings>("settings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact half 5/8 rounds away from zero")
            << qint64(5) << qint64(8) << dollars() << "    0.63";
        QTest::newRow("inexact half 107/40 still rounds up")
            << qint64(107) << qint64(40) << dollars() << "    2.68";
        QTest::newRow("negative half -5/8 rounds away from zero")
            << qint64(-5) << qint64(8) << dollars() << "   -0.63";
        // 1999/200 = 9.995 rounds up and carries through both nines: "10.00" fills all eight
        // characters with no padding.
        QTest::newRow("carry through nines 1999/200")
            << qint64(1999) << qint64(200) << dollars() << "   10.00";
        QTest::newRow("below the last decimal's half 1/300")
            << qint64(1) << qint64(300) << dollars() << "    0.00";
        QTest::newRow("half of the last decimal 1/200")
            << qint64(1) << qint64(200) << dollars() << "    0.01";
        QTest::newRow("wider than eight printed whole")
            << qint64(493827) << qint64(4) << dollars() << "123456.75";
        // -1/1000 = -0.001 rounds to 0.00, and the expected text has no minus.
        QTest::newRow("rounds to zero without sign") << qint64(-1) << qint64(1000) << dollars() << "    0.00";
        // Even with euros()' '.' as thousands separator, formatFixed groups nothing; only the
        // decimal comma differs.
        QTest::newRow("decimal comma, no thousands separator")
            << qint64(493827) << qint64(4) << euros() << "123456,75";
    }
    void fixedPoint()
    {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(RegionalSettings, settings);
        QFETCH(QString, expected);
        QCOMPARE(quorvel::formatFixed(quotient(numerator, denominator), 8, 2, settings), expected);
    }

    // Expected strings follow the patterns of the settings in each row, so every row checks
    // rounding, grouping and sign placement together.
    void money_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<RegionalSettings>("settings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands and two decimals") << 48230.5L << dollars() << "$48,230.50";
        QTest::newRow("whole sum gets decimals") << 12345.0L << dollars() << "$12,345.00";
        QTest::newRow("zero") << 0.0L << dollars() << "$0.00";
        QTest::newRow("millions") << 1234567.0L << dollars() << "$1,234,567.00";
        QTest::newRow("exact half rounds away from zero") << quotient(5, 8) << dollars() << "$0.63";
        QTest::newRow("inexact half 2.675 rounds up") << quotient(107, 40) << dollars() << "$2.68";
        // 999999.995 rounds to a million, which needs a new digit and a third group:
        // "$1,000,000.00".
        QTest::newRow("rounding carries into a new group") << 999999.995L << dollars() << "$1,000,000.00";
        // A negative that rounds to zero is written with the positive pattern, so no minus or
        // parentheses appear.
        QTest::newRow("tiny negative rounds to zero, positive pattern") << -0.001L << dollars() << "$0.00";
        QTest::newRow("negative, minus before symbol (1)") << -1234.5L << dollars() << "-$1,234.50";
        QTest::newRow("negative in parentheses (0)") << -1234.5L << withNegative(0) << "($1,234.50)";
        QTest::newRow("negative, minus after symbol with space (12)")
            << -1234.5L << withNegative(12) << "$ -1,234.50";
        // -0.625 takes pattern 10: the amount rounds to 0.63, then a space, the symbol and a
        // trailing minus follow.
        QTest::newRow("negative, trailing minus after space (10)")
            << -0.625L << withNegative(10) << "0.63 $-";
        // With no decimals, 1234.5 rounds half away from zero to 1235, still grouped.
        QTest::newRow("no decimals") << 1234.5L << withDecimals(0) << "$1,235";
        QTest::newRow("three decimals") << 1.0005L << withDecimals(3) << "$1.001";
        QTest::newRow("no thousands separator") << 1234567.0L << withoutGrouping() << "$1234567.00";
        QTest::newRow("european positive") << 1234567.891L << euros() << "1.234.567,89 €";
        QTest::newRow("european negative (8)") << -1234567.891L << euros() << "-1.234.567,89 €";
    }
    void money()
    {
        QFETCH(long double, value);
        QFETCH(RegionalSettings, settings);
        QFETCH(QString, expected);
        QCOMPARE(quorvel::formatMoney(value, settings), expected);
    }

    // moneyFieldText turns an absent value into an empty string, but zero into a full amount.
    void moneyFieldText_data()
    {
        QTest::addColumn<std::optional<long double>>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null is empty") << std::optional<long double>() << QString();
        QTest::newRow("zero is not empty") << std::optional<long double>(0.0L) << "$0.00";
        QTest::newRow("value in currency format") << std::optional<long double>(30120.0L) << "$30,120.00";
        // 123456789012345.67 has seventeen significant digits. Keeping fifteen rounds the last
        // whole digit from 5 to 6, and the decimals come out as ".00".
        QTest::newRow("cut to 15 significant digits")
            << std::optional<long double>(123456789012345.67L) << "$123,456,789,012,346.00";
    }
    void moneyFieldText()
    {
        QFETCH(std::optional<long double>, value);
        QFETCH(QString, expected);
        QCOMPARE(quorvel::moneyFieldText(value, dollars()), expected);
    }

    // formatCount adds no grouping (12345 stays "12345"), and formatShortDate writes 1 March 2008
    // through each settings' own pattern.
    void countsAndDates()
    {
        QCOMPARE(quorvel::formatCount(12345), QStringLiteral("12345"));
        QCOMPARE(quorvel::formatCount(-7), QStringLiteral("-7"));
        QCOMPARE(quorvel::formatShortDate(QDate(2008, 3, 1), dollars()), QStringLiteral("01/03/2008"));
        QCOMPARE(quorvel::formatShortDate(QDate(2008, 3, 1), euros()), QStringLiteral("01.03.2008"));
    }

    // Settings read from a locale write money as that locale writes it.
    void fromLocale_data()
    {
        // Each row names a QLocale and the settings fromLocale should derive from it. fromLocale
        // below also checks the derived settings against Qt's own currency strings.
        QTest::addColumn<QString>("name");
        QTest::addColumn<RegionalSettings>("expected");
        // Qt writes negative amounts of en_GB, fr_FR and ja_JP in accountants' parentheses; a
        // report writes them with the locale's minus.
        QTest::newRow("en_GB") << "en_GB"
                               << RegionalSettings{
                                      QStringLiteral("dd/MM/yyyy"), QStringLiteral("£"), 0, 1, 2, u',', u'.'};
        QTest::newRow("de_DE, symbol after with space")
            << "de_DE"
            << RegionalSettings{QStringLiteral("dd.MM.yyyy"), QStringLiteral("€"), 3, 8, 2, u'.', u','};
        QTest::newRow("fr_FR, narrow space groups")
            << "fr_FR"
            << RegionalSettings{
                   QStringLiteral("dd/MM/yyyy"), QStringLiteral("€"), 3, 8, 2, QChar(0x202F), u','};
        QTest::newRow("ja_JP, no decimals")
            << "ja_JP"
            << RegionalSettings{QStringLiteral("yyyy/MM/dd"), QStringLiteral("￥"), 0, 1, 0, u',', u'.'};
        // The expected "M/d/yyyy" has a four-digit year, as the row name says fromLocale widens a
        // two-digit one.
        QTest::newRow("en_US, two-digit year made four")
            << "en_US" << RegionalSettings{QStringLiteral("M/d/yyyy"), QStringLiteral("$"), 0, 1, 2, u',', u'.'};
        QTest::newRow("pt_BR, two-letter symbol, minus after it")
            << "pt_BR"
            << RegionalSettings{QStringLiteral("dd/MM/yyyy"), QStringLiteral("R$"), 2, 12, 2, u'.', u','};
        // Its separators and date marks are not ASCII, and its zero digit is not '0', so
        // fromLocale compares only the settings for this row.
        QTest::newRow("ar_EG, digits of its own")
            << "ar_EG" << RegionalSettings{QStringLiteral("d\u200F/M\u200F/yyyy"),
                                           QStringLiteral("ج.م.\u200F"),
                                           3,
                                           8,
                                           2,
                                           QChar(0x066C),
                                           QChar(0x066B)};
    }
    // The settings are compared first. Then, only for locales that write '0' as their zero digit,
    // formatMoney is checked against toCurrencyString, with every kind of space made plain.
    void fromLocale()
    {
        QFETCH(QString, name);
        QFETCH(RegionalSettings, expected);
        const QLocale locale(name);
        const RegionalSettings r = RegionalSettings::fromLocale(locale);
        QCOMPARE(r, expected);
        if (locale.zeroDigit() == QStringLiteral("0")) {
            QCOMPARE(plainSpaces(quorvel::formatMoney(1234.5, r)), plainSpaces(locale.toCurrencyString(1234.5)));
            const QString negative = locale.toCurrencyString(-1234.5);
            // Negatives are compared only when Qt does not put them in parentheses, because the
            // settings write those locales' negatives with a minus.
            if (!negative.contains(u'('))
                QCOMPARE(plainSpaces(quorvel::formatMoney(-1234.5, r)), plainSpaces(negative));
        }
    }

    // The worked example's settings are the default value; the C locale, as cron runs a
    // program, writes ISO dates and amounts without a symbol it does not have.
    void cLocaleWritesIsoDatesAndNoSymbol()
    {
        // Default-constructed settings must equal the dollars() fixture used throughout.
        QCOMPARE(RegionalSettings{}, dollars());
        // The C locale's settings: ISO date, empty symbol and the same patterns, decimals and
        // separators as dollars().
        const RegionalSettings c{QStringLiteral("yyyy-MM-dd"), QString(), 0, 1, 2, u',', u'.'};
        QCOMPARE(RegionalSettings::cLocale(), c);
        QCOMPARE(RegionalSettings::fromLocale(QLocale::c()), c);
        QCOMPARE(quorvel::formatShortDate(QDate(2024, 3, 31), c), QStringLiteral("2024-03-31"));
        // With an empty symbol, money is still grouped and given two decimals, and pattern 1
        // leaves just a leading minus on negatives.
        QCOMPARE(quorvel::formatMoney(110007367.92L, c), QStringLiteral("110,007,367.92"));
        QCOMPARE(quorvel::formatMoney(-1234.5L, c), QStringLiteral("-1,234.50"));
    }

    // Each case runs this program again with only the given locale variables set.
    void fromSystem_data()
    {
        // Each row lists NAME=value assignments for the child's environment and the settings it
        // must print.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<RegionalSettings>("expected");
        // The German expectation comes from fromLocale itself, so these rows check that the
        // environment path gives the same result as the locale path.
        const RegionalSettings germany = RegionalSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
        QTest::newRow("LANG alone") << QStringList{"LANG=de_DE.UTF-8"} << germany;
        QTest::newRow("LC_ALL over LANG and the categories")
            << QStringList{"LANG=en_GB.UTF-8", "LC_TIME=fr_FR.UTF-8", "LC_NUMERIC=fr_FR.UTF-8",
                           "LC_MONETARY=ja_JP.UTF-8", "LC_ALL=de_DE.UTF-8"}
            << germany;
        // The date comes from LC_TIME, the separators from LC_NUMERIC, and the symbol, patterns
        // and decimals from LC_MONETARY, while LANG supplies nothing here.
        QTest::newRow("each category from its own variable")
            << QStringList{"LANG=en_GB.UTF-8", "LC_TIME=de_DE.UTF-8", "LC_NUMERIC=fr_FR.UTF-8",
                           "LC_MONETARY=ja_JP.UTF-8"}
            << RegionalSettings{
                   QStringLiteral("dd.MM.yyyy"), QStringLiteral("￥"), 0, 2, 0, QChar(0x202F), u','};
        // The symbol and patterns follow LC_MONETARY (de_DE), but the separators stay en_GB's from
        // LANG, so they are taken from the numeric category rather than the monetary one.
        QTest::newRow("money placed as LC_MONETARY places it")
            << QStringList{"LANG=en_GB.UTF-8", "LC_MONETARY=de_DE.UTF-8"}
            << RegionalSettings{QStringLiteral("dd/MM/yyyy"), QStringLiteral("€"), 3, 8, 2, u',', u'.'};
        QTest::newRow("C.UTF-8 with a monetary locale")
            << QStringList{"LANG=C.UTF-8", "LC_MONETARY=en_GB.UTF-8"}
            << RegionalSettings{QStringLiteral("yyyy-MM-dd"), QStringLiteral("£"), 0, 1, 2, u',', u'.'};
        // C and POSIX in single categories give the ISO date and no symbol, while the separators
        // still come from de_DE.
        QTest::newRow("de_DE with the C locale's dates and money")
            << QStringList{"LANG=de_DE.UTF-8", "LC_TIME=C", "LC_MONETARY=POSIX"}
            << RegionalSettings{QStringLiteral("yyyy-MM-dd"), QString(), 0, 1, 2, u'.', u','};
        QTest::newRow("LC_ALL=C") << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=C"} << RegionalSettings::cLocale();
        QTest::newRow("LANG=POSIX") << QStringList{"LANG=POSIX"} << RegionalSettings::cLocale();
        QTest::newRow("no locale variable at all") << QStringList{} << RegionalSettings::cLocale();
    }
    // Builds the child's environment from this process's own, then runs the child and parses what
    // it prints.
    void fromSystem()
    {
        QFETCH(QStringList, environment);
        QFETCH(RegionalSettings, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes LANG, LANGUAGE and every LC_* variable first, so the host's locale cannot leak
        // into a row that leaves a category unset.
        for (const QString& name : env.keys())
            if (name == u"LANG" || name == u"LANGUAGE" || name.startsWith(u"LC_"))
                env.remove(name);
        // The name is the text before the first '=', and the value is everything after it.
        for (const QString& assignment : environment)
            env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
        QProcess helper;
        helper.setProcessEnvironment(env);
        // Passes the flag as the only argument, which is exactly the case main checks for.
        helper.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(printSystemSettings)});
        // -1 waits with no time limit. If the child could not start, the failure message comes
        // from errorString.
        QVERIFY2(helper.waitForFinished(-1), qPrintable(helper.errorString()));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        // Exit status and code are checked first, so the comparison runs only on output from a
        // child that finished normally.
        QCOMPARE(deserialised(QString::fromUtf8(helper.readAllStandardOutput())), expected);
    }
};

// Doubles as the helper process that fromSystem starts, and otherwise runs the test class.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only exactly one argument equal to the flag selects helper mode; any other arguments go to
    // QTest as options.
    if (argc == 2 && qstrcmp(argv[1], printSystemSettings) == 0) {
        const QByteArray text = serialised(RegionalSettings::fromSystem()).toUtf8();
        // Writes the UTF-8 bytes with nothing added and returns 0, so the parent sees a normal
        // exit and exactly seven lines.
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    TestRegionalSettings test;
    // Records this source's folder for QFINDTESTDATA before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_regionalsettings.moc"
