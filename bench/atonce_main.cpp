// bench-atonce [--runs N] [--years 1,10] [--companies 5,all] [--note TEXT] --program EXE PATH
//
// The report's four statistics statements at once (each on an attachment of its own) and one
// at a time, on the practice database at PATH on the local server, against the bare Firebird
// client running the same four statements in turn on one attachment, in the same run:
// - the whole report in this process (Report pressed on the main window until the preview
//   shows its first page), with the connection's extra attachments allowed and not (what the
//   user's setting `[Report] oneAttachment=true` does at the login);
// - the batch report to PDF as a whole process, as it is and with --one-attachment;
// - the raw client running the four statements in turn, at once on as many attachments as
//   the program uses here, and at once on four (the floor of statements at once).
// For each period (the last N years up to 31 December 2024) and each selection of companies
// (the first N of the list, or all), with twenty referral values on each referral page. All
// seven ways run in each round, in an order that rotates from round to round, after a warm-up
// round; the two raw ways must count the same. Prints a Markdown table: medians, and the
// ratios to the raw client in turn as medians of the round-by-round ratios. Credentials come
// from ISC_USER / ISC_PASSWORD.
#include "OffscreenMessages.h"
#include "BatchArguments.h"
#include "BeforePrintDriver.h"
#include "ChildProcess.h"
#include "MainWindowDriver.h"
#include "RawClient.h"
#include "Samples.h"

#include "main/TfrmMain.h"
#include "platform/app/Application.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/ExtraAttachments.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int allCompanies = INT_MAX;
constexpr int extraAttachments = 3; // what the program allows unless told otherwise

struct Options {
    int runs = 5;
    QList<int> years{1, 10};
    QList<int> companies{5, allCompanies};
    QString note; // how the server was run, for the table's heading
    QString program;
    QString path;
};

QList<int> numbers(const QString& list)
{
    QList<int> result;
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << (item == QLatin1String("all") ? allCompanies : std::max(1, item.toInt()));
    return result;
}

Options parse(const QStringList& arguments)
{
    Options o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--runs") && hasValue)
            o.runs = std::max(1, arguments[++i].toInt());
        else if (a == QLatin1String("--years") && hasValue)
            o.years = numbers(arguments[++i]);
        else if (a == QLatin1String("--companies") && hasValue)
            o.companies = numbers(arguments[++i]);
        else if (a == QLatin1String("--note") && hasValue)
            o.note = arguments[++i];
        else if (a == QLatin1String("--program") && hasValue)
            o.program = arguments[++i];
        else if (!a.startsWith(QLatin1String("--")))
            o.path = a;
        else
            throw Error(QStringLiteral("Unknown argument \"%1\"").arg(a));
    }
    if (o.program.isEmpty() || o.path.isEmpty() || o.years.isEmpty() || o.companies.isEmpty())
        throw Error(QStringLiteral("usage: bench-atonce [--runs N] [--years 1,10] [--companies 5,all] "
                                   "[--note TEXT] --program EXE PATH"));
    return o;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

QString seconds(double s)
{
    return QString::number(s, 'f', s < 9.9995 ? 3 : 2) + QStringLiteral(" s"); // never "10.000 s"
}

QString withNoise(const Samples& s)
{
    return seconds(s.median()) + QStringLiteral(" ±") + QString::number(s.noise() * 100, 'f', 0) +
           QStringLiteral(" %");
}

struct Way {
    Samples samples;
    std::function<double(Digest&)> run;
};

// One selection's rounds: every way once a round, the order rotating; the first round warms
// the server's page cache and opens the extra attachments.
void rounds(std::vector<Way>& ways, int runs)
{
    for (int round = 0; round < 1 + runs; ++round) {
        std::vector<Digest> digests(ways.size());
        for (size_t k = 0; k < ways.size(); ++k) {
            const size_t w = (k + size_t(round)) % ways.size();
            const double s = ways[w].run(digests[w]);
            if (round > 0)
                ways[w].samples.add(s);
        }
        // Ways 0 to 2 are the raw client in turn and at once: the same figures.
        for (size_t w : {1, 2})
            if (!(digests[w] == digests[0]))
                throw Error(QStringLiteral("The raw client counted %1 at once and %2 in turn")
                                .arg(digests[w].firstColumn)
                                .arg(digests[0].firstColumn));
    }
}

class AtOnceBench {
public:
    AtOnceBench(const Options& o)
        : options_(o), target_(Target::local(o.path)), lanes_(std::clamp(QThread::idealThreadCount(), 2, 4)),
          raw_(target_, 4), rawAsOurs_(target_, lanes_)
    {
        main_.connect(target_);
        if (main_.database().extras().limit() < extraAttachments)
            throw Error(QStringLiteral("The login did not allow the report's extra attachments"));
    }

    void run()
    {
        std::printf("#### The report's statements at once against the raw client in turn%s\n\n",
                    options_.note.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + options_.note + QLatin1Char(')')));
        std::printf("Client: %d cores, so %d statements at once. Rounds: %d, after a warm-up round.\n\n",
                    QThread::idealThreadCount(), lanes_, options_.runs);
        std::printf("| selection | way | statements at once | one at a time | raw client, in turn | at once / raw "
                    "| one at a time / raw | goal: at once ≤ 0.75 × raw | load before, after |\n");
        std::printf("|---|---|---:|---:|---:|---:|---:|---|---|\n");
        std::fflush(stdout);
        for (int years : options_.years)
            for (int companies : options_.companies)
                measure(years, companies);
    }

private:
    void measure(int years, int companies)
    {
        const QString loadBefore = loadAverage();
        const QDate from(reportTo().year() - years + 1, 1, 1);
        const Selection selection = main_.tick(companies, reportReferrals, from, reportTo());
        const std::vector<Statement> statements = BeforePrintDriver(main_.database(), selection).statements();
        const QStringList batch = batchArguments(target_, selection, scratch_.filePath(QStringLiteral("report.pdf")));
        const QStringList environment{QStringLiteral("ISC_USER=") + target_.user,
                                      QStringLiteral("ISC_PASSWORD=") + target_.password};
        fb::ExtraAttachments& extras = main_.database().extras();
        auto whole = [](std::function<double()> f) {
            return [f = std::move(f)](Digest& d) {
                d = {};
                return f();
            };
        };
        std::vector<Way> ways{
            {{}, [&](Digest& d) { return raw_.run(statements, d); }},
            {{}, [&](Digest& d) { return raw_.runAtOnce(statements, d); }},
            {{}, [&](Digest& d) { return rawAsOurs_.runAtOnce(statements, d); }},
            {{}, whole([&] {
                 extras.setLimit(extraAttachments);
                 return main_.reportToFirstPage();
             })},
            // The setting's effect on the connection: no extra attachment is used (those the
            // rounds at once opened stay open and idle).
            {{}, whole([&] {
                 extras.setLimit(0);
                 const double s = main_.reportToFirstPage();
                 extras.setLimit(extraAttachments);
                 return s;
             })},
            {{}, whole([&] { return runChild(options_.program, batch, environment).seconds; })},
            {{}, whole([&] {
                 return runChild(options_.program, batch + QStringList{QStringLiteral("--one-attachment")}, environment)
                     .seconds;
             })},
        };
        rounds(ways, options_.runs);
        if (extras.count() == 0)
            std::printf("Note: the server allowed no extra attachment; the rounds at once ran one at a time.\n");

        const QString what = QStringLiteral("%1, %2")
                                 .arg(companies == allCompanies ? QStringLiteral("all %1 companies")
                                                                      .arg(selection.companies.size())
                                                                : QStringLiteral("%1 companies").arg(companies),
                                      years == 1 ? QString::number(reportTo().year())
                                                 : QStringLiteral("%1–%2").arg(from.year()).arg(reportTo().year()));
        const QString load = loadBefore + QStringLiteral(", ") + loadAverage();
        const Samples& raw = ways[0].samples;
        auto ratio = [&](const Samples& s) { return QString::number(s.pairedRatio(raw), 'f', 2); };
        auto line = [&](const QString& way, const Samples& atOnce, const Samples* oneAtATime) {
            // The goal is the program's; the raw client's rows show what at once can give.
            const char* met = !oneAtATime ? "–" : atOnce.pairedRatio(raw) <= 0.75 ? "yes" : "**no**";
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(what), qPrintable(way),
                        qPrintable(withNoise(atOnce)), oneAtATime ? qPrintable(withNoise(*oneAtATime)) : "–",
                        qPrintable(withNoise(raw)), qPrintable(ratio(atOnce)),
                        oneAtATime ? qPrintable(ratio(*oneAtATime)) : "–", met, qPrintable(load));
        };
        line(QStringLiteral("whole report (Report to the first page shown)"), ways[3].samples, &ways[4].samples);
        line(QStringLiteral("batch report to PDF, whole process"), ways[5].samples, &ways[6].samples);
        line(QStringLiteral("raw client, %1 attachments at once (as many as the program)").arg(lanes_), ways[2].samples,
             nullptr);
        line(QStringLiteral("raw client, four attachments at once (the floor)"), ways[1].samples, nullptr);
        std::fflush(stdout);
    }

    const Options& options_;
    Target target_;
    int lanes_; // the statements the program runs at once here
    QTemporaryDir scratch_; // the batch report's PDF
    MainWindowDriver main_;
    RawClient raw_, rawAsOurs_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The login reads the user's settings file: an empty folder of settings, so that nobody's
    // own `oneAttachment` turns the statements at once off here.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    quietOffscreenMessages();
    Application app(argc, argv);
    applyLook(app);
    try {
        const Options options = parse(app.arguments());
        AtOnceBench(options).run();
    } catch (const Error& e) {
        std::fprintf(stderr, "bench-atonce: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
