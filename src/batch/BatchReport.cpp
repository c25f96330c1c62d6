/*
 * Runs the insurance statistics report from the command line, with no window. `parse` turns the
 * arguments into a `Request` and throws `UsageError` for any bad argument, which ends the run with
 * status 2. `run` then follows a fixed order: it registers every output destination, connects with
 * the user and the `ISC_PASSWORD` password, and checks the schema and the referral values. It then
 * generates the report through `TfrmReport` while a `StatementWatchdog` watches the server, builds
 * every output in memory, and hands them all to `OutputFiles` at once. `BatchInterruption` is
 * shared by these steps, so a signal can cancel the server's work or stop a wait, and its message
 * replaces the error that results. `runBatchReport` handles `--help` and `--version` first and
 * maps the exceptions to the exit statuses 0, 1 and 2.
 */
#include "batch/BatchReport.h"

#include "platform/app/Seams.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/reporting/DisplayList.h"
#include "platform/reporting/Painter.h"
#include "platform/reporting/Report.h"
#include "batch/BatchInterruption.h"
#include "report/NarrativeTexts.h"
#include "batch/OutputFiles.h"
#include "report/PracticeSchema.h"
#include "report/Selection.h"
#include "report/SelectionCriteria.h"
#include "report/TfrmReport.h"
#include "report/CsvExport.h"
#include "report/FigureTable.h"
#include "report/ReportContent.h"
#include "report/WorkbookExport.h"
#include "quorvel/Version.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// Printed to standard output for `--help`, and to standard error after any `UsageError`.
const char* const usage =
    "Usage: quorvel-insurance-stats --database SERVER:PATH --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "           --company NUMBER ... --gp-referral TEXT ... --consultant-referral TEXT ...\n"
           "           [--gp-referral-none] [--consultant-referral-none]\n"
    "           [--pdf FILE|-] [--json FILE|-] [--xlsx FILE|-] [--csv FILE|-]\n"
    "           [--selection-page] [--companies-page] [--user NAME]\n"
    "           [--connect-timeout SECONDS] [--statement-timeout SECONDS]\n"
    "\n"
    "Writes the insurance statistics report of a practice database without opening a window.\n"
    "\n"
    "  --database SERVER:PATH      the practice database, e.g. localhost:/var/lib/practice/PRACTICE.GDB\n"
    "  --from, --to YYYY-MM-DD     the period, both days included\n"
    "  --company NUMBER            an insurance company by its number; at least one, repeat for more\n"
    "  --gp-referral TEXT          a referral value that counts as a GP referral; at least one\n"
    "  --consultant-referral TEXT  a referral value that counts as a consultant referral; at least one\n"
    "  --gp-referral-none          patients without a referral value (the lists' \"(none)\") count as\n"
    "                              GP referrals; may stand for --gp-referral\n"
    "  --consultant-referral-none  the same for consultant referrals\n"
    "                              (an empty --gp-referral \"\" is the empty value, the lists' \"(blank)\")\n"
    "  --pdf FILE|-                write the one-page report as it would print (- for standard output)\n"
    "  --json FILE|-               write the figures and texts as JSON (- for standard output)\n"
    "  --xlsx FILE|-               write the figures, texts and selection as an .xlsx workbook\n"
    "  --csv FILE|-                write the groups of figures as CSV (separated by ; where the\n"
    "                              decimal mark is a comma, else by ,)\n"
    "  --selection-page            add to the PDF a page listing the period, the companies and the\n"
    "                              referral values the report counts\n"
    "  --companies-page            add the figures of each company: a page after the report in the\n"
    "                              PDF, a sheet \"Companies\" in the workbook, \"bycompany\" in the JSON\n"
    "  --user NAME                 the database user (default: ISC_USER, else SYSDBA)\n"
    "  --connect-timeout SECONDS   give up a server that does not answer (default 15), and a FIFO\n"
    "                              that no program reads after as long\n"
    "  --statement-timeout SECONDS give up a statement the server has not finished after this\n"
    "                              many seconds (default: no limit)\n"
    "  --help                      show this text\n"
    "  --version                   show the program's version\n"
    "\n"
    "The password comes from the environment variable ISC_PASSWORD, never from the command line.\n"
    "A file is replaced only once its whole new content is written; when anything fails, no\n"
    "file is changed. SIGTERM or SIGINT stops a run the same way, within about a second;\n"
    "a closed pipe or a file over the size limit is a failure with its reason.\n"
    "Exit status: 0 success, 1 failure (the message on standard error), 2 bad arguments.\n";

// Thrown for arguments the run cannot use. `runBatchReport` answers it with exit status 2 and the
// usage text, unlike `Error`, which gives status 1 with no usage text. It is also thrown after
// connecting when a referral value cannot be held by the database's character set.
struct UsageError {
    QString message;
};

// Everything `parse` gathers. An empty output path means that output was not asked for. A
// `statementTimeout` of 0 makes `StatementWatchdog` start no thread.
struct Request {
    QString database;
    Selection selection; // the company names are read from the database
    QString pdf, json, xlsx, csv, user;
    int connectTimeout = 15;
    int statementTimeout = 0; // none
    bool selectionPage = false;
    bool companiesPage = false;
};

// Converts to the local 8-bit encoding so the message matches the terminal, then ends the line.
void printErr(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputs("\n", stderr);
}

QDate parseDate(const QString& option, const QString& text)
{
    // Only the exact form is accepted: "2024-02-30" is not a valid date and "24-2-3" does not
    // match the format, so both are usage errors that name the option.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{QStringLiteral("--%1: \"%2\" is not a date of the form YYYY-MM-DD").arg(option, text)};
    return date;
}

qint32 parseCompany(const QString& text)
{
    // The form is checked before conversion, so text such as "12abc" or "" is reported as not a
    // number rather than out of range.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch())
        throw UsageError{QStringLiteral("--company: \"%1\" is not a whole number").arg(text)};
    bool ok = false;
    // Past the pattern, `toInt` fails only on overflow: "3000000000" matches the pattern but
    // exceeds the `int` range, and gets the out-of-range message.
    const int number = text.toInt(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("--company: %1 is out of range (company numbers run from %2 to %3)")
                             .arg(text)
                             .arg(std::numeric_limits<qint32>::min())
                             .arg(std::numeric_limits<qint32>::max())};
    return number;
}

// A connection string names the server: without one, the client would open the file itself,
// past the server's password check.
void checkDatabase(const QString& database)
{
    // `indexOf` gives -1 when there is no colon and 0 for ":path"; both fail `colon <= 0`.
    // "server:" fails because its colon is the last character. "localhost:/x" has its colon at 9
    // and passes.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == database.size() - 1)
        throw UsageError{QStringLiteral("--database: \"%1\" names no server: give SERVER:PATH, for example "
                                        "localhost:/var/lib/practice/PRACTICE.GDB")
                             .arg(database)};
}

// The options of a run, by the names the usage gives.
struct Options {
    // No option has a short name, and each of these takes a value. `parse` and `runBatchReport`
    // both build this set, so the two parsers read the same arguments the same way.
    QCommandLineOption database{QStringLiteral("database"), {}, QStringLiteral("SERVER:PATH")};
    QCommandLineOption from{QStringLiteral("from"), {}, QStringLiteral("DATE")};
    QCommandLineOption to{QStringLiteral("to"), {}, QStringLiteral("DATE")};
    QCommandLineOption company{QStringLiteral("company"), {}, QStringLiteral("NUMBER")};
    QCommandLineOption gp{QStringLiteral("gp-referral"), {}, QStringLiteral("TEXT")};
    QCommandLineOption consultant{QStringLiteral("consultant-referral"), {}, QStringLiteral("TEXT")};
    QCommandLineOption pdf{QStringLiteral("pdf"), {}, QStringLiteral("FILE")};
    QCommandLineOption json{QStringLiteral("json"), {}, QStringLiteral("FILE")};
    QCommandLineOption xlsx{QStringLiteral("xlsx"), {}, QStringLiteral("FILE")};
    QCommandLineOption csv{QStringLiteral("csv"), {}, QStringLiteral("FILE")};
    // Flags like this one take no value; giving the flag is all that counts.
    QCommandLineOption companiesPage{QStringLiteral("companies-page")};
    QCommandLineOption user{QStringLiteral("user"), {}, QStringLiteral("NAME")};
    QCommandLineOption timeout{QStringLiteral("connect-timeout"), {}, QStringLiteral("SECONDS")};
    QCommandLineOption statementTimeout{QStringLiteral("statement-timeout"), {}, QStringLiteral("SECONDS")};
    QCommandLineOption selectionPage{QStringLiteral("selection-page")};
    QCommandLineOption gpNone{QStringLiteral("gp-referral-none")};
    QCommandLineOption consultantNone{QStringLiteral("consultant-referral-none")};

    // The list handed to a `QCommandLineParser`. Any new option must be added here, or the parser
    // rejects it as unknown.
    QList<QCommandLineOption> all() const
    {
        return {database, from,    to,   company, gp, consultant, pdf, json, xlsx, csv, user, timeout, statementTimeout,
                selectionPage, companiesPage, gpNone, consultantNone};
    }
};

Selection parseSelection(const QCommandLineParser& parser, const Options& o)
{
    // Both ends are required, because the period has no default.
    if (!parser.isSet(o.from) || !parser.isSet(o.to))
        throw UsageError{QStringLiteral("--from and --to are both needed")};
    Selection s;
    s.periodStart = parseDate(QStringLiteral("from"), parser.value(o.from));
    s.periodEnd = parseDate(QStringLiteral("to"), parser.value(o.to));
    // Equal dates are allowed and give a period of one day; only an end before the start is
    // refused.
    if (s.periodEnd < s.periodStart)
        throw UsageError{QStringLiteral("--to %1 is before --from %2: the period would hold no day")
                             .arg(parser.value(o.to), parser.value(o.from))};
    // Repeats are dropped and the order of first mention is kept, so "--company 3 --company 5
    // --company 3" gives [3, 5]. `companyNames` later returns the names in this same order.
    for (const QString& text : parser.values(o.company)) {
        const qint32 number = parseCompany(text);
        if (!s.companyNumbers.contains(number)) // a company counts once, however often it is named
            s.companyNumbers << number;
    }
    // `values` is empty when the option is not given. Each repeat adds one entry, including an
    // empty one for `--gp-referral ""`.
    s.gpReferrals = parser.values(o.gp);
    s.consultantReferrals = parser.values(o.consultant);
    // An empty value on the command line is the empty text; the null one is named apart.
    for (QStringList* values : {&s.gpReferrals, &s.consultantReferrals})
        for (QString& value : *values)
            if (value.isNull())
                value = QLatin1String("");
    // A null `QString` stands for patients with no referral value. The loop above made every given
    // value non-null, so a null can come only from this flag.
    if (parser.isSet(o.gpNone))
        s.gpReferrals << QString();
    if (parser.isSet(o.consultantNone))
        s.consultantReferrals << QString();
    // The wizard lets a page stay empty and the server then refuses the statement; a command
    // line says which option is missing instead.
    for (const auto& [option, given] : {std::pair{&o.company, !s.companyNumbers.isEmpty()},
                                        std::pair{&o.gp, !s.gpReferrals.isEmpty()},
                                        std::pair{&o.consultant, !s.consultantReferrals.isEmpty()}})
        if (!given)
            throw UsageError{QStringLiteral("--%1 is missing: give at least one%2")
                                 .arg(option->names().first(),
                                      option == &o.company ? QString()
                                                           : QStringLiteral(" (or --%1-none)").arg(option->names().first()))};
    return s;
}

// An unset option gives an empty value, which is why an empty path below means that output is not
// wanted.
void parseOutputs(const QCommandLineParser& parser, const Options& o, Request& r)
{
    r.pdf = parser.value(o.pdf);
    r.json = parser.value(o.json);
    r.xlsx = parser.value(o.xlsx);
    r.csv = parser.value(o.csv);
    // Pairs each option with its path, so the checks below can name the offending option in their
    // messages.
    const std::pair<const QCommandLineOption*, const QString*> outputs[] = {
        {&o.pdf, &r.pdf}, {&o.json, &r.json}, {&o.xlsx, &r.xlsx}, {&o.csv, &r.csv}};
    // Refuses an option given with an empty value, such as `--pdf ""`; otherwise that output would
    // be silently skipped.
    for (const auto& [option, file] : outputs)
        if (parser.isSet(*option) && file->isEmpty())
            throw UsageError{QStringLiteral("--%1 needs a file name").arg(option->names().first())};
    if (std::all_of(std::begin(outputs), std::end(outputs), [](const auto& output) { return output.second->isEmpty(); }))
        throw UsageError{QStringLiteral("No output asked for: give --pdf FILE, --json FILE, --xlsx FILE or --csv FILE")};
    // Each unordered pair of outputs is compared once, six pairs for four outputs, and the first
    // clash found is reported. Unset outputs are skipped. A clash on "-" is reported as standard
    // output.
    for (size_t a = 0; a < std::size(outputs); ++a)
        for (size_t b = a + 1; b < std::size(outputs); ++b) {
            const QString& first = *outputs[a].second;
            if (!first.isEmpty() && !outputs[b].second->isEmpty() && OutputFiles::sameDestination(first, *outputs[b].second))
                throw UsageError{QStringLiteral("--%1 and --%2 name the same file \"%3\": one would overwrite the other")
                                     .arg(outputs[a].first->names().first(), outputs[b].first->names().first(),
                                          first == QLatin1String("-") ? QStringLiteral("standard output") : first)};
        }
}

QString parseUser(const QCommandLineParser& parser, const Options& o)
{
    // Order of precedence: `--user`, then the `ISC_USER` variable, then SYSDBA. `userSource` names
    // where the value came from, for the message.
    QString user = parser.value(o.user);
    QString userSource = QStringLiteral("--user");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("ISC_USER");
        userSource = QStringLiteral("ISC_USER");
    }
    if (user.isEmpty())
        user = QStringLiteral("SYSDBA");
    // The connection refuses these too; said here, the run ends as bad arguments, before any
    // output is checked or the server is asked anything.
    if (const QString problem = fb::Database::credentialsProblem(user, {}); !problem.isEmpty())
        throw UsageError{QStringLiteral("%1: %2").arg(userSource, problem)};
    if (const QString problem = fb::Database::credentialsProblem({}, qEnvironmentVariable("ISC_PASSWORD"));
        !problem.isEmpty())
        throw UsageError{QStringLiteral("ISC_PASSWORD: %1").arg(problem)};
    return user;
}

int parseSeconds(const QString& option, const QString& text, int most)
{
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // Accepts only 1 to `most`, so "0", "-5", "abc" and any value over the limit are usage errors.
    // A zero timeout is therefore given by leaving the option out.
    if (!ok || seconds < 1 || seconds > most)
        throw UsageError{
            QStringLiteral("--%1: \"%2\" is not a number of seconds from 1 to %3").arg(option, text).arg(most)};
    return seconds;
}

Request parse(const QStringList& arguments)
{
    const Options o;
    QCommandLineParser parser;
    // Makes "-database" read the same as "--database".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(o.all());
    // Fails on unknown options and on a missing option value; the parser's own text becomes the
    // usage message.
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};
    if (!parser.positionalArguments().isEmpty())
        throw UsageError{QStringLiteral("Unexpected argument \"%1\"").arg(parser.positionalArguments().first())};
    // `value` would quietly return the last of several values, so a repeat of any single-valued
    // option is refused instead. `company`, `gp` and `consultant` may repeat.
    for (const auto* single :
         {&o.database, &o.from, &o.to, &o.pdf, &o.json, &o.xlsx, &o.csv, &o.user, &o.timeout, &o.statementTimeout})
        if (parser.values(*single).size() > 1)
            throw UsageError{QStringLiteral("--%1 is given more than once").arg(single->names().first())};

    Request r;
    // The order of these steps decides which problem is reported first when several are present:
    // database, then the selection, then outputs, then the user, then the timeouts.
    r.database = parser.value(o.database);
    if (r.database.isEmpty())
        throw UsageError{QStringLiteral("--database is missing")};
    checkDatabase(r.database);
    r.selection = parseSelection(parser, o);
    r.selectionPage = parser.isSet(o.selectionPage);
    r.companiesPage = parser.isSet(o.companiesPage);
    parseOutputs(parser, o, r);
    r.user = parseUser(parser, o);
    if (parser.isSet(o.timeout))
        r.connectTimeout = parseSeconds(QStringLiteral("connect-timeout"), parser.value(o.timeout), 3600);
    if (parser.isSet(o.statementTimeout))
        r.statementTimeout =
            parseSeconds(QStringLiteral("statement-timeout"), parser.value(o.statementTimeout), 86400);
    return r;
}

// The names of the companies, in the order given.
QStringList companyNames(fb::Database& db, const QList<qint32>& companies)
{
    fb::Transaction transaction(&db);
    transaction.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                           QStringLiteral("nowait")});
    fb::Query query;
    query.setDatabase(&db);
    query.setTransaction(&transaction);
    query.setSql(QStringLiteral("select name from healthco where comnumber = :comnumber"));
    QStringList names;
    for (qint32 number : companies) {
        query.close();
        query.paramByName(QStringLiteral("comnumber")).setInteger(number);
        query.open();
        if (query.eof())
            throw Error(QStringLiteral("There is no insurance company numbered %1").arg(number));
        names << criteria::companyName(query.fieldByName(QStringLiteral("NAME")).value(), number);
    }
    query.close();
    // The commit happens only while a transaction is active.
    if (transaction.inTransaction())
        transaction.commit();
    return names;
}

// The names of the JSON's fields, each written once here.
namespace field {
constexpr QLatin1StringView averages{"averages"};
constexpr QLatin1StringView byCompany{"bycompany"};
constexpr QLatin1StringView rows{"rows"};
constexpr QLatin1StringView total{"total"};
constexpr QLatin1StringView companies{"companies"};
constexpr QLatin1StringView consultant{"consultant"};
constexpr QLatin1StringView end{"end"};
constexpr QLatin1StringView gp{"gp"};
constexpr QLatin1StringView num{"num"};
constexpr QLatin1StringView numAccounts{"numaccounts"};
constexpr QLatin1StringView numIns{"numins"};
constexpr QLatin1StringView period{"period"};
constexpr QLatin1StringView practice{"practice"};
constexpr QLatin1StringView selection{"selection"};
constexpr QLatin1StringView start{"start"};
constexpr QLatin1StringView subtotal{"subtotal"};
constexpr QLatin1StringView texts{"texts"};
constexpr QLatin1StringView valueAll{"valueall"};
constexpr QLatin1StringView valueIns{"valueins"};
} // namespace field

// Writes JSON in the indented form readers of the report already know (four spaces a level,
// "name": value); the members are written in the order they are given, which below is the
// alphabetical order of their names. Numbers are written as their text, so a sum keeps
// every digit of its exact decimal value.
class JsonWriter {
public:
    // Every begin must be matched by an end: `open` pushes a level and `close` pops it.
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The name of the next object member; its value follows.
    void name(QLatin1StringView memberName)
    {
        nextElement();
        out_ += '"';
        out_.append(memberName.data(), memberName.size());
        out_ += "\": ";
        named_ = true;
    }
    void string(const QString& value)
    {
        element();
        out_ += '"';
        escape(value);
        out_ += '"';
    }
    void integer(qint64 value)
    {
        element();
        out_ += QByteArray::number(value);
    }
    // A sum as its exact decimal value; null when the sum is over no rows.
    void sum(const Sum& value)
    {
        element();
        if (!value.value)
            out_ += "null";
        else if (!value.exact.isEmpty())
            out_ += value.exact.toLatin1();
        else
            out_ += QByteArray::number(double(*value.value), 'g', 17);
    }

    // The document always ends with a newline.
    [[nodiscard]] QByteArray text() const { return out_ + '\n'; }

private:
    void open(char bracket)
    {
        element();
        out_ += bracket;
        firstAtLevel_.push_back(true);
    }
    // A container that got no element closes straight after its opener, as "{}" or "[]"; otherwise
    // the closer goes on its own line at the parent's indentation.
    void close(char bracket)
    {
        const bool empty = firstAtLevel_.back();
        firstAtLevel_.pop_back();
        if (!empty) {
            out_ += '\n';
            indent();
        }
        out_ += bracket;
    }
    // A value: after its name in an object, or as the next element of an array.
    void element()
    {
        if (named_)
            named_ = false;
        else if (!firstAtLevel_.empty())
            nextElement();
    }
    // The first element of a container is preceded only by a line break; every later one by a
    // comma and a line break.
    void nextElement()
    {
        out_ += firstAtLevel_.back() ? "\n" : ",\n";
        firstAtLevel_.back() = false;
        indent();
    }
    // Four spaces for each open container, so a member of the top-level object is indented by
    // four.
    void indent() { out_ += QByteArray(4 * qsizetype(firstAtLevel_.size()), ' '); }
    // Qt's own escaping of a JSON string (the quote, the backslash and the control characters;
    // the rest as UTF-8), taken from a one-element array without its brackets and quotes.
    void escape(const QString& value)
    {
        // Example: the value a"b becomes `["a\"b"]`. Cutting two bytes from each end leaves
        // `a\"b`, the escaped text without its quotes.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out_ += array.mid(2, array.size() - 4);
    }
    QByteArray out_;
    // One entry per open container, true until that container gets its first element.
    std::vector<bool> firstAtLevel_;
    // Set by `name` and cleared by the next value, so a member's value is not given a second
    // separator.
    bool named_ = false;
};

// The members are num, numaccounts and subtotal, already in alphabetical order.
void writeFigures(JsonWriter& json, const StatisticsRow& row)
{
    json.beginObject();
    json.name(field::num);
    json.integer(row.num);
    json.name(field::numAccounts);
    json.integer(row.numAccounts);
    json.name(field::subtotal);
    json.sum(row.subtotal);
    json.endObject();
}

// A referral value the database's character set cannot hold would reach the server with
// "?" in its place and count the rows that hold a "?".
void checkReferrals(const fb::Database& db, const QString& option, const QStringList& values)
{
    // Throws `UsageError`, so although the check runs after connecting, it still ends the run with
    // status 2 and the usage text. The NONE character set is shown with the encoding it is read
    // as.
    for (const QString& value : values)
        if (!db.canHold(value))
            throw UsageError{QStringLiteral("--%1: \"%2\" has characters that the database's character set %3 "
                                            "cannot hold, so no referral value can be equal to it")
                                 .arg(option, value,
                                      db.characterSet() == QLatin1String("NONE")
                                          ? QStringLiteral("NONE (read as Windows-1252)")
                                          : db.characterSet())};
}

// A companies' table row: its cells under the sheet's column names, lower-cased; an empty
// cell is null.
void writeTableRow(JsonWriter& json, const QList<QLatin1StringView>& header, const QList<figuretable::Cell>& row)
{
    using figuretable::Cell;
    // Members in the alphabetical order of their names, as everywhere in the JSON.
    QList<qsizetype> order;
    // `order` is a permutation of the column indexes, sorted by lower-cased column name. The row
    // must have a cell for each header column.
    for (qsizetype i = 0; i < header.size(); ++i)
        order << i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return QString(header[a]).toLower() < QString(header[b]).toLower();
    });
    json.beginObject();
    for (qsizetype i : order) {
        // The JSON member name is the column name, lower-cased.
        const QByteArray name = QString(header[i]).toLower().toLatin1();
        if (header[i] == figuretable::column::number && row[i].kind == Cell::Empty)
            continue; // the total row has no number
        json.name(QLatin1StringView(name));
        const Cell& cell = row[i];
        switch (cell.kind) {
        case Cell::Empty:
            // A default `Sum` has no value, so an empty cell is written as null.
            json.sum(Sum());
            break;
        case Cell::Text:
            json.string(cell.text);
            break;
        case Cell::Count:
            json.integer(cell.count);
            break;
        case Cell::Money:
            json.sum(cell.money);
            break;
        case Cell::Decimal:
            // A decimal is written as a number with two decimal places, so 2.5 appears as 2.50.
            json.sum(Sum(cell.decimal, QString::number(cell.decimal, 'f', 2)));
            break;
        }
    }
    json.endObject();
}

void writeCompanies(JsonWriter& json, const CompanyTable& companies)
{
    // The last row of the table is its total. The function expects that row to be present and
    // writes it apart, under "total".
    const figuretable::Table table = figuretable::companies(companies);
    json.beginObject();
    json.name(field::rows);
    json.beginArray();
    // Stops one row short of the end, so the total row is not written among the others.
    for (qsizetype r = 0; r + 1 < table.rows.size(); ++r)
        writeTableRow(json, table.header, table.rows[r]);
    json.endArray();
    json.name(field::total);
    writeTableRow(json, table.header, table.rows.last());
    json.endObject();
}

// The texts come from the same label callbacks the printed page uses, so the JSON carries the
// printed wording. Members are written by hand in alphabetical order: bycompany, only when
// companies are wanted, then companies, consultant, gp, period, practice, texts. Inside "period",
// end precedes start for the same reason.
QByteArray jsonReport(TfrmReport& holder, const Selection& selection)
{
    QString periodText, practiceText, selectionText, avg1, avg2, avg3;
    holder.QRLabel11Print(periodText);
    holder.QRLabel12Print(practiceText);
    holder.QRLabel13Print(selectionText);
    holder.QRLabel15Print(avg1);
    holder.QRLabel17Print(avg2);
    holder.QRLabel19Print(avg3);
    // `run` moves `IBQuery1` back to its first row before calling this, so the figures are read
    // from there.
    const ReportFigures figures = holder.figures();
    JsonWriter json;
    json.beginObject();
    if (holder.companiesWanted()) {
        json.name(field::byCompany);
        writeCompanies(json, holder.companyTable());
    }
    json.name(field::companies);
    writeFigures(json, figures.companies);
    json.name(field::consultant);
    writeFigures(json, figures.consultant);
    json.name(field::gp);
    writeFigures(json, figures.gp);
    json.name(field::period);
    json.beginObject();
    json.name(field::end);
    json.string(selection.periodEnd.toString(Qt::ISODate));
    json.name(field::start);
    json.string(selection.periodStart.toString(Qt::ISODate));
    json.endObject();
    json.name(field::practice);
    json.beginObject();
    json.name(field::num);
    json.integer(figures.practice.num);
    json.name(field::numIns);
    json.integer(figures.practice.numIns);
    json.name(field::valueAll);
    json.sum(figures.practice.valueAll);
    json.name(field::valueIns);
    json.sum(figures.practice.valueIns);
    json.endObject();
    json.name(field::texts);
    json.beginObject();
    json.name(field::averages);
    json.beginArray();
    // The three averages are kept in their label order, not sorted.
    for (const QString* average : {&avg1, &avg2, &avg3})
        json.string(*average);
    json.endArray();
    json.name(field::period);
    json.string(periodText);
    json.name(field::practice);
    json.string(practiceText);
    json.name(field::selection);
    json.string(selectionText);
    json.endObject();
    json.endObject();
    return json.text();
}

// Gives up a statement that runs longer than its limit: asks the server to stop it, and when
// the server has not answered that within three seconds, cuts the connection. From then on the
// connection runs no statement, so the run fails.
class StatementWatchdog {
public:
    // With 0 seconds no thread starts, so `expired` stays false and the destructor has nothing to
    // join.
    StatementWatchdog(fb::Database& db, int seconds) : db_(db), limitMs_(qint64(seconds) * 1000)
    {
        if (seconds > 0)
            thread_ = std::thread([this] { watch(); });
    }
    // `stop_` is set under the mutex so the waiting predicate cannot miss it; the destructor then
    // wakes the thread and waits for it to end. `run` closes the watchdog's scope before building
    // the outputs.
    ~StatementWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    StatementWatchdog(const StatementWatchdog&) = delete;
    StatementWatchdog& operator=(const StatementWatchdog&) = delete;

    // Atomic because the watch thread sets it while the main thread reads it.
    bool expired() const { return expired_; }

private:
    // Polls every 100 ms until `stop_` is set, holding the mutex except while it waits, so the
    // destructor can set `stop_` only between polls. With a limit of 5 s, a statement that reaches
    // 5000 ms sets `expired_` and records `askedAt` = 5000. Each poll then asks for a cancel,
    // until at 8000 ms or later the connection is cut. `expired_` is never cleared, so the limit
    // is reached only once per run.
    void watch()
    {
        std::unique_lock lock(mutex_);
        qint64 askedAt = -1; // how long the statement had run when it was asked to stop
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
            const qint64 running = db_.statementRunningFor();
            if (!expired_ && running >= limitMs_) {
                expired_ = true;
                askedAt = running;
            }
            if (askedAt < 0)
                continue;
            // After the connection is cut, `askedAt` is reset so the abort is not repeated on
            // later polls.
            if (running - askedAt >= 3000) { // not even a cancel is answered
                askedAt = -1;
                db_.abortConnection();
            } else {
                db_.cancelOperation(); // sent again only when the server dropped the first
            }
        }
    }

    fb::Database& db_;
    const qint64 limitMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> expired_{false};
    std::thread thread_;
};

int run(const Request& request, BatchInterruption& interruption)
{
    fb::Database db;
    // A hard interruption cuts the connection; a soft one cancels the current server operation.
    // The returned value lives in this scope until the end of the run.
    const auto cancel =
        interruption.cancelWith([&db](bool hard) { return hard ? db.abortConnection() : db.cancelOperation(); });
    // Destroyed before the connection, and so while a signal still cancels instead of ending
    // the process: no staged file outlives the run.
    OutputFiles outputs;
    // Lets `OutputFiles` notice a signal during its waits. The wait limit reuses the connect
    // timeout, as the usage text describes for a FIFO no program reads.
    outputs.setStopCheck([&interruption] { interruption.check(); });
    outputs.setWaitLimit(request.connectTimeout);
    // Every destination is checked before the server is asked anything.
    if (!request.pdf.isEmpty())
        outputs.add(request.pdf);
    if (!request.json.isEmpty())
        outputs.add(request.json);
    if (!request.xlsx.isEmpty())
        outputs.add(request.xlsx);
    if (!request.csv.isEmpty())
        outputs.add(request.csv);

    db.setParam(QStringLiteral("user_name"), request.user);
    // The password is taken only from the environment and never from the arguments.
    db.setParam(QStringLiteral("password"), qEnvironmentVariable("ISC_PASSWORD"));
    db.setParam(QStringLiteral("connect_timeout"), QString::number(request.connectTimeout));
    db.setDatabaseName(request.database);
    QElapsedTimer waited;
    waited.start();
    try {
        db.open();
    } catch (const Error& e) {
        // The client's words for a server that took the connection and never answered are
        // "connection rejected by remote interface", which sends the user the wrong way.
        if (waited.elapsed() >= request.connectTimeout * 1000 - 500)
            throw Error(QStringLiteral("The server of \"%1\" did not answer within %2 seconds (%3)")
                            .arg(request.database)
                            .arg(request.connectTimeout)
                            .arg(e.message()));
        throw;
    }
    // A signal that arrived while connecting stops the run here, before any query.
    interruption.check();
    checkPracticeSchema(db);
    // A copy, because the company names read from the database are added to it.
    Selection selection = request.selection;
    checkReferrals(db, QStringLiteral("gp-referral"), selection.gpReferrals);
    checkReferrals(db, QStringLiteral("consultant-referral"), selection.consultantReferrals);

    TfrmReport holder(db, seams().regional->settings());
    reporting::PageStore pages;
    {
        // The watchdog covers only the company lookup and the report's generation. Its scope ends
        // before any output is built.
        const StatementWatchdog watchdog(db, request.statementTimeout);
        try {
            selection.companyNames = companyNames(db, selection.companyNumbers);
            holder.setSelection(selection);
            holder.selectionPage().on = request.selectionPage;
            holder.companiesPage().on = request.companiesPage;
            holder.generate(pages);
        } catch (const Error& e) {
            // An interruption also cancels statements, so the timeout wording is used only when no
            // signal was received. Otherwise `runBatchReport` reports the interruption's own
            // message.
            if (watchdog.expired() && !interruption.interrupted())
                throw Error(QStringLiteral("The server did not finish a statement within %1 seconds "
                                           "(--statement-timeout): %2")
                                .arg(request.statementTimeout)
                                .arg(e.message()));
            throw;
        }
    }
    // A signal during generation stops the run before any output is built.
    interruption.check();
    holder.IBQuery1().first(); // the report stepped through its rows; the figures are read again

    // Every output is made in full, in memory, before any is written.
    QList<QByteArray> contents;
    if (!request.pdf.isEmpty())
        contents << reporting::pdfBytes(pages);
    if (!request.json.isEmpty())
        contents << jsonReport(holder, selection);
    if (!request.xlsx.isEmpty())
        contents << reportWorkbook(holder.content(), holder.regional());
    if (!request.csv.isEmpty())
        contents << csvFigures(holder.figures(), holder.regional());
    // `beginCommit` is passed to `write` as its callback, while the outputs are written.
    outputs.write(contents, [&interruption] { interruption.beginCommit(); });
    return 0;
}

} // namespace

// Any argument beyond the first selects batch mode; run with no arguments at all, the program does
// not take this path.
bool wantsBatchReport(const QStringList& arguments) { return arguments.size() > 1; }

int runBatchReport(const QStringList& arguments)
{
    // Asked for as an option, not given as an option's value ("--gp-referral --help").
    QCommandLineParser commands;
    commands.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    commands.addOptions({help, version});
    commands.addOptions(Options().all());
    const bool parsed = commands.parse(arguments);
    if (parsed && commands.isSet(help)) {
        std::fputs(usage, stdout);
        // Status 1 when the usage text could not be written, for example to a closed pipe.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (parsed && commands.isSet(version)) {
        std::printf("quorvel-insurance-stats %s\n", QUORVEL_VERSION);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // A closed pipe or a file past the size limit is a failed write with its reason, not a
    // silent end by signal with a scratch file left behind.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    BatchInterruption interruption;
    try {
        return run(parse(arguments), interruption);
    } catch (const UsageError& e) {
        printErr(QStringLiteral("quorvel-insurance-stats: ") + e.message);
        std::fputs(usage, stderr);
        return 2;
    } catch (const Error& e) {
        // When a signal stopped the run, its message replaces the error the cancel produced.
        printErr(interruption.interrupted() ? QStringLiteral("quorvel-insurance-stats: ") + interruption.message()
                                            : e.message());
    } catch (const std::exception& e) {
        // Any other exception prints only its own text, with no program name, and ends with status
        // 1.
        printErr(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}

} // namespace quorvel
