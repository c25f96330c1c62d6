#include "platform/regional/RegionalSettings.h"

#include <QLocale>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <langinfo.h>
#include <locale.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace quorvel {

namespace {

// Patterns of the currency format: '$' stands for the symbol, '1' for the amount.
constexpr std::array<const char*, 4> positivePatterns{"$1", "1$", "$ 1", "1 $"};
constexpr std::array<const char*, 16> negativePatterns{"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                       "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                       "$ -1", "1- $", "($ 1)", "(1 $)"};

// A finite value rounded to a number of decimals, as digits around a decimal point.
struct RoundedDecimal {
    bool negative = false;
    QString integerDigits;  // at least "0"
    QString fractionDigits; // exactly the decimals asked for
};

// The value is first written with 18 significant digits; that digit string is then cut at
// `decimals` places after the point (and at `maxSignificant` digits, when fewer), a half
// rounded away from zero. Rounding twice this way is what the report has always printed:
// 2.675, which binary cannot hold exactly, still prints as 2.68.
RoundedDecimal roundDecimal(long double value, int decimals, int maxSignificant = 18)
{
    // The digits come from std::to_chars, which no locale changes: printf's "%Le" writes the
    // decimal point of the process's LC_NUMERIC, which the application sets from the
    // environment at start-up ("1,10007367920000000e+08" under de_DE).
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
    const QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    RoundedDecimal result;
    result.negative = text.startsWith(u'-');
    const qsizetype e = text.indexOf(u'e');
    QString digits = text.left(e);
    digits.remove(u'-');
    digits.remove(u'.');
    int pointPos = text.mid(e + 1).toInt() + 1; // digits before the decimal point

    const int keep = std::min(pointPos + decimals, maxSignificant);
    QString kept;
    bool roundUp = false;
    if (keep >= 0) {
        kept = digits.left(keep);
        roundUp = keep < digits.size() && digits.at(keep) >= u'5';
    }
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == u'9') {
            kept[i] = u'0';
            --i;
        }
        if (i >= 0) {
            kept[i] = QChar(kept.at(i).unicode() + 1);
        } else {
            kept.prepend(u'1');
            ++pointPos;
        }
    }

    const auto digitAt = [&](int index) {
        return index >= 0 && index < kept.size() ? kept.at(index) : QChar(u'0');
    };
    for (int i = 0; i < pointPos; ++i)
        result.integerDigits += digitAt(i);
    if (result.integerDigits.isEmpty())
        result.integerDigits = QStringLiteral("0");
    for (int i = 0; i < decimals; ++i)
        result.fractionDigits += digitAt(pointPos + i);

    // A value that rounds to zero carries no sign.
    const auto isZeroDigit = [](QChar c) { return c == u'0'; };
    if (std::all_of(result.integerDigits.begin(), result.integerDigits.end(), isZeroDigit) &&
        std::all_of(result.fractionDigits.begin(), result.fractionDigits.end(), isZeroDigit))
        result.negative = false;
    return result;
}

QString nonFiniteText(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString grouped(const QString& integerDigits, QChar separator)
{
    if (separator.isNull())
        return integerDigits;
    QString out;
    const qsizetype n = integerDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integerDigits.at(i);
    }
    return out;
}

QString applyPattern(const char* pattern, const QString& symbol, const QString& amount)
{
    QString out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            out += symbol;
        else if (*p == '1')
            out += amount;
        else
            out += QLatin1Char(*p);
    }
    return out;
}

QString moneyText(long double value, const RegionalSettings& settings, int maxSignificant)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const int decimals = std::max(0, settings.currencyDecimals);
    const RoundedDecimal rounded = roundDecimal(value, decimals, maxSignificant);
    QString amount = grouped(rounded.integerDigits, settings.thousandSeparator);
    if (decimals > 0)
        amount += settings.decimalSeparator + rounded.fractionDigits;
    // Patterns out of range fall back to the defaults rather than failing a report.
    if (rounded.negative) {
        const int index = settings.negativeCurrencyFormat;
        const bool valid = index >= 0 && index < int(negativePatterns.size());
        return applyPattern(negativePatterns[valid ? index : 1], settings.currencySymbol, amount);
    }
    const int index = settings.positiveCurrencyFormat;
    const bool valid = index >= 0 && index < int(positivePatterns.size());
    return applyPattern(positivePatterns[valid ? index : 0], settings.currencySymbol, amount);
}

// Reads the symbol's placement from how the locale writes one unit of its currency:
// the symbol becomes '$', the amount '1', any kind of space ' ' and any minus '-', so the
// text can be looked up among the patterns. Bidirectional marks are dropped.
QString normalisedCurrencyText(const QLocale& locale, const QString& symbol, double amount)
{
    static constexpr QChar symbolMark(0xE000);
    static constexpr QChar oneMark(0xE001);
    QString marked = locale.toCurrencyString(amount, symbol, 0);
    marked.replace(symbol, QString(symbolMark));
    // A locale may write its digits in a script of its own.
    marked.replace(locale.toString(1), QString(oneMark));
    QString out;
    for (const QChar c : std::as_const(marked)) {
        if (c == symbolMark)
            out += u'$';
        else if (c == oneMark)
            out += u'1';
        else if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F))
            out += u' ';
        else if (c == u'-' || c == QChar(0x2212) || locale.negativeSign() == QString(c))
            out += u'-';
        else if (c == u'(' || c == u')')
            out += c;
        // Other characters (direction marks) carry no placement.
    }
    return out;
}

template <std::size_t N> int patternIndex(const std::array<const char*, N>& patterns, const QString& text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == QLatin1String(patterns[i]))
            return int(i);
    return -1;
}

// A locale without conventions of its own takes those of RegionalSettings::cLocale().
bool hasConventions(const QLocale& locale)
{
    return locale.language() != QLocale::C;
}

// What a category set to the C locale gives: its share of RegionalSettings::cLocale().
void takeCDateFormat(RegionalSettings& settings)
{
    settings.shortDateFormat = RegionalSettings::cLocale().shortDateFormat;
}

void takeCSeparators(RegionalSettings& settings)
{
    const RegionalSettings c = RegionalSettings::cLocale();
    settings.thousandSeparator = c.thousandSeparator;
    settings.decimalSeparator = c.decimalSeparator;
}

void takeCCurrency(RegionalSettings& settings)
{
    const RegionalSettings c = RegionalSettings::cLocale();
    settings.currencySymbol = c.currencySymbol;
    settings.positiveCurrencyFormat = c.positiveCurrencyFormat;
    settings.negativeCurrencyFormat = c.negativeCurrencyFormat;
    settings.currencyDecimals = c.currencyDecimals;
}

// A report may cover decades: its short dates always show the year with four digits. Every
// run of 'y' outside quoted text becomes "yyyy".
QString withFourDigitYear(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u'y')
            ++i;
        out += QStringLiteral("yyyy");
    }
    return out;
}

void readDateFormat(RegionalSettings& settings, const QLocale& locale)
{
    if (!hasConventions(locale))
        return takeCDateFormat(settings);
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.isEmpty())
        settings.shortDateFormat = withFourDigitYear(format);
}

void readSeparators(RegionalSettings& settings, const QLocale& locale)
{
    if (!hasConventions(locale))
        return takeCSeparators(settings);
    // Both are single characters in every locale Qt knows; a longer one would not fit the
    // settings, so the default stays.
    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    if (group.size() == 1)
        settings.thousandSeparator = group.at(0);
    if (point.size() == 1)
        settings.decimalSeparator = point.at(0);
}

void readCurrency(RegionalSettings& settings, const QLocale& locale)
{
    if (!hasConventions(locale))
        return takeCCurrency(settings);
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (symbol.isEmpty())
        return;
    settings.currencySymbol = symbol;
    const int positive = patternIndex(positivePatterns, normalisedCurrencyText(locale, symbol, 1.0));
    settings.positiveCurrencyFormat = positive >= 0 ? positive : 0;
    // Qt writes a negative amount of some locales in the accountants' parentheses, which are
    // not how the locale writes a negative sum in a sentence: those, and a locale whose
    // negative form matches no pattern, get the locale's minus before their positive form.
    static constexpr std::array<int, 4> minusBefore{1, 5, 9, 8};
    const int negative = patternIndex(negativePatterns, normalisedCurrencyText(locale, symbol, -1.0));
    const bool withMinus = negative >= 0 && QString::fromLatin1(negativePatterns[negative]).contains(u'-');
    settings.negativeCurrencyFormat = withMinus ? negative : minusBefore[settings.positiveCurrencyFormat];

    // The locale's own number of currency decimals shows in how it writes one unit.
    // (The symbol is taken out first: some symbols hold a point of their own.)
    QString unit = locale.toCurrencyString(1.0, symbol);
    unit.remove(symbol);
    const qsizetype pointAt = unit.lastIndexOf(locale.decimalPoint());
    int decimals = 0;
    if (pointAt >= 0)
        for (qsizetype i = pointAt + locale.decimalPoint().size(); i < unit.size() && unit.at(i).isDigit();
             ++i)
            ++decimals;
    settings.currencyDecimals = decimals;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The name of the locale a category is written in, by the variables and in the order the C
// library reads them.
QByteArray categoryName(const char* category)
{
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return QByteArrayLiteral("C");
}

// The C and POSIX locales (C.UTF-8 too) have no conventions of their own.
bool isCLocale(const QByteArray& name)
{
    return name == "C" || name == "POSIX" || name.startsWith("C.");
}

// One category of a locale as the C library has it installed, with the character set its
// texts are written in. Empty when the machine has no such locale.
class CLibraryLocale {
public:
    CLibraryLocale(int categoryMask, const QByteArray& name)
        : locale_(newlocale(categoryMask | LC_CTYPE_MASK, name.constData(), locale_t(nullptr)))
    {
    }
    ~CLibraryLocale()
    {
        if (locale_)
            freelocale(locale_);
    }
    CLibraryLocale(const CLibraryLocale&) = delete;
    CLibraryLocale& operator=(const CLibraryLocale&) = delete;

    explicit operator bool() const { return locale_ != locale_t(nullptr); }

    QString text(const char* bytes) const
    {
        QStringDecoder decode(nl_langinfo_l(CODESET, locale_));
        return decode.isValid() ? QString(decode(QByteArray(bytes))) : QString::fromLocal8Bit(bytes);
    }
    QString item(nl_item item) const { return text(nl_langinfo_l(item, locale_)); }

    // The numeric and monetary conventions; `read` runs with this locale current on this
    // thread, which localeconv() reads, and the thread's own locale comes back after it.
    template <typename Read> void conventions(Read read) const
    {
        const locale_t previous = uselocale(locale_);
        const auto restore = qScopeGuard([previous] { uselocale(previous); });
        read(*localeconv());
    }

private:
    locale_t locale_;
};

// The strftime conversions a short date may hold, as Qt date format fields; every year
// with four digits.
constexpr std::array<std::pair<char, const char*>, 13> strftimeFields{{
    {'d', "dd"}, {'e', "d"}, {'m', "MM"}, {'y', "yyyy"}, {'Y', "yyyy"}, {'G', "yyyy"}, {'b', "MMM"},
    {'h', "MMM"}, {'B', "MMMM"}, {'a', "ddd"}, {'A', "dddd"}, {'D', "MM/dd/yyyy"}, {'F', "yyyy-MM-dd"},
}};

// A strftime date format as a Qt one: the year always with four digits, literal text quoted.
// Empty when it holds a conversion a short date has no use for.
QString qtDateFormat(const QString& strftime)
{
    QString out;
    QString literal;
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        const bool plain =
            std::all_of(literal.begin(), literal.end(), [](QChar c) { return !c.isLetter() && c != u'\''; });
        out += plain ? literal : u'\'' + QString(literal).replace(u'\'', QStringLiteral("''")) + u'\'';
        literal.clear();
    };
    for (qsizetype i = 0; i < strftime.size(); ++i) {
        const QChar c = strftime.at(i);
        if (c != u'%' || i + 1 == strftime.size()) {
            literal += c;
            continue;
        }
        QChar conversion = strftime.at(++i);
        // Flags and the E and O modifiers change nothing a short date shows.
        while ((conversion == u'E' || conversion == u'O' || conversion == u'-' || conversion == u'_' ||
                conversion == u'0' || conversion == u'^' || conversion == u'#') &&
               i + 1 < strftime.size())
            conversion = strftime.at(++i);
        if (conversion == u'%') {
            literal += u'%';
            continue;
        }
        const auto field = std::find_if(strftimeFields.begin(), strftimeFields.end(),
                                        [&](const auto& f) { return conversion == QLatin1Char(f.first); });
        if (field == strftimeFields.end())
            return {};
        flushLiteral();
        out += QLatin1String(field->second);
    }
    flushLiteral();
    return out;
}

// The C library's single-character numbers of localeconv(); CHAR_MAX means "not given".
std::optional<int> given(char value)
{
    if (value == CHAR_MAX)
        return std::nullopt;
    return int(value);
}

int positivePattern(bool symbolFirst, int separated)
{
    if (symbolFirst)
        return separated == 1 ? 2 : 0;
    return separated == 1 ? 3 : 1;
}

// The C library's negative placement (POSIX: where the symbol stands, whether a space
// separates it, and where the sign goes) as the nearest pattern of the settings.
int negativePattern(bool symbolFirst, int separated, int signPosition)
{
    static constexpr std::array<std::array<int, 5>, 3> before{{
        {0, 1, 3, 1, 2},    // "$1": ($1) -$1 $1- -$1 $-1
        {14, 9, 11, 9, 12}, // "$ 1": ($ 1) -$ 1 $ 1- -$ 1 $ -1
        {0, 9, 3, 1, 12},   // space between sign and symbol where they meet
    }};
    static constexpr std::array<std::array<int, 5>, 3> after{{
        {4, 5, 7, 6, 7},     // "1$": (1$) -1$ 1$- 1-$ 1$-
        {15, 8, 10, 13, 10}, // "1 $": (1 $) -1 $ 1 $- 1- $ 1 $-
        {4, 5, 7, 13, 7},
    }};
    const int space = std::clamp(separated, 0, 2);
    const int position = std::clamp(signPosition, 0, 4);
    return symbolFirst ? before[space][position] : after[space][position];
}

// One category read from the C library's data when the machine has the locale installed,
// else from Qt's data for the locale's name; the C locale gives Qt's C locale, which gives
// the settings of RegionalSettings::cLocale() the category holds.
template <typename FromCLibrary, typename FromQt>
void readCategory(int categoryMask, const char* category, FromCLibrary fromCLibrary, FromQt fromQt)
{
    const QByteArray name = categoryName(category);
    if (isCLocale(name))
        return fromQt(QLocale::c());
    const CLibraryLocale locale(categoryMask, name);
    if (!locale || !fromCLibrary(locale))
        fromQt(QLocale(QString::fromLocal8Bit(name)));
}

// Each returns false when the locale's data has nothing the settings can use.
bool readDateFormat(RegionalSettings& settings, const CLibraryLocale& locale)
{
    const QString format = qtDateFormat(locale.item(D_FMT));
    if (!format.isEmpty())
        settings.shortDateFormat = format;
    return !format.isEmpty();
}

bool readSeparators(RegionalSettings& settings, const CLibraryLocale& locale)
{
    locale.conventions([&](const lconv& c) {
        const QString point = locale.text(c.decimal_point);
        const QString group = locale.text(c.thousands_sep);
        if (point.size() == 1)
            settings.decimalSeparator = point.at(0);
        // A locale that groups no digits has no separator.
        if (group.size() <= 1)
            settings.thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    });
    return true;
}

bool readCurrency(RegionalSettings& settings, const CLibraryLocale& locale)
{
    locale.conventions([&](const lconv& c) {
        const QString symbol = locale.text(c.currency_symbol);
        if (symbol.isEmpty())
            return;
        settings.currencySymbol = symbol;
        const bool positiveFirst = given(c.p_cs_precedes).value_or(1) != 0;
        settings.positiveCurrencyFormat = positivePattern(positiveFirst, given(c.p_sep_by_space).value_or(0));
        settings.negativeCurrencyFormat =
            negativePattern(given(c.n_cs_precedes).value_or(positiveFirst) != 0,
                            given(c.n_sep_by_space).value_or(0), given(c.n_sign_posn).value_or(1));
        settings.currencyDecimals = given(c.frac_digits).value_or(2);
    });
    return true;
}
#endif

} // namespace

RegionalSettings RegionalSettings::fromSystem()
{
    RegionalSettings settings;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt's system locale here takes its formats from its own data for the locale's name (and
    // writes money in LC_NUMERIC's placement); the C library's data for each category is
    // what the session has set, so that is read, category by category.
    readCategory(
        LC_TIME_MASK, "LC_TIME", [&](const CLibraryLocale& l) { return readDateFormat(settings, l); },
        [&](const QLocale& l) { readDateFormat(settings, l); });
    readCategory(
        LC_NUMERIC_MASK, "LC_NUMERIC", [&](const CLibraryLocale& l) { return readSeparators(settings, l); },
        [&](const QLocale& l) { readSeparators(settings, l); });
    readCategory(
        LC_MONETARY_MASK, "LC_MONETARY", [&](const CLibraryLocale& l) { return readCurrency(settings, l); },
        [&](const QLocale& l) { readCurrency(settings, l); });
#else
    const QLocale system = QLocale::system();
    readDateFormat(settings, system);
    readSeparators(settings, system);
    readCurrency(settings, system);
#endif
    return settings;
}

RegionalSettings RegionalSettings::fromLocale(const QLocale& locale)
{
    RegionalSettings settings;
    readDateFormat(settings, locale);
    readSeparators(settings, locale);
    readCurrency(settings, locale);
    return settings;
}

RegionalSettings RegionalSettings::cLocale()
{
    RegionalSettings settings;
    settings.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    settings.currencySymbol.clear();
    return settings;
}

QString formatMoney(long double value, const RegionalSettings& settings)
{
    return moneyText(value, settings, 18);
}

QString formatFixed(long double value, int width, int decimals, const RegionalSettings& settings)
{
    QString text;
    if (!std::isfinite(value)) {
        text = nonFiniteText(value);
    } else {
        decimals = std::max(0, decimals);
        const RoundedDecimal rounded = roundDecimal(value, decimals);
        if (rounded.negative)
            text += u'-';
        text += rounded.integerDigits;
        if (decimals > 0)
            text += settings.decimalSeparator + rounded.fractionDigits;
    }
    return text.rightJustified(width, u' ');
}

QString formatCount(qint64 value)
{
    return QString::number(value);
}

QString formatShortDate(const QDate& date, const RegionalSettings& settings)
{
    return QLocale::c().toString(date, settings.shortDateFormat);
}

QString moneyFieldText(std::optional<long double> value, const RegionalSettings& settings)
{
    if (!value)
        return QString();
    return moneyText(*value, settings, 15);
}

} // namespace quorvel
