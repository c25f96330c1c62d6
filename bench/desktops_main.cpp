// bench-desktops [--rounds N] [--buffers PAGES] [--copies DIR] [--window-only|--desktops-only] --program EXE PATH
//
// Several desktops of one practice on one server, and a long report on one desktop, on the
// practice database at PATH on the local server:
// - 1, 2, 4 and 8 batch reports started at once (the one-year report of the other
//   benchmarks, each a whole process): the time until the last has finished and the reports
//   per second; first on the database as it is (the server's
//   default page cache), then on a copy whose page cache gfix has set to PAGES pages (a
//   per-database setting that needs no restart of the server; the copy goes into DIR, by
//   default the database's folder); each with the report's statements at once (as the
//   program runs them) and one at a time (--one-attachment), side by side;
// - a one-year and a ten-year report pressed in the main window: the longest time the
//   window goes without a repaint while the report runs, and the time from Cancel in the
//   progress window until the wizard takes input again.
// Prints Markdown tables (--window-only, --desktops-only: one of them; QUORVEL_BENCH_GAPS set: every stand
// of the event loop over 50 ms on standard error). Credentials come from ISC_USER / ISC_PASSWORD.
#include "BatchArguments.h"
#include "MainWindowDriver.h"
#include "Samples.h"

#include "main/TfrmMain.h"
#include "platform/app/Application.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/core/Error.h"
#include "report/StatementRunner.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

// A figure with a fixed number of decimals and a point, whatever the session's locale: the
// application object sets the C library's LC_NUMERIC from the environment, and printf's "%f"
// would write a German session's results with decimal commas.
QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

// The system's load average over the last minute, as the run met it.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

struct Options {
    int rounds = 3;
    int buffers = 0; // pages; 0: no comparison
    bool windowOnly = false;
    bool desktopsOnly = false;
    QString program;
    QString path;
    QString copies; // where the copy with its own page cache goes; empty: beside the database
};

Options parse(const QStringList& arguments)
{
    Options o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--rounds") && hasValue)
            o.rounds = std::max(1, arguments[++i].toInt());
        else if (a == QLatin1String("--buffers") && hasValue)
            o.buffers = std::max(0, arguments[++i].toInt());
        else if (a == QLatin1String("--window-only"))
            o.windowOnly = true;
        else if (a == QLatin1String("--desktops-only"))
            o.desktopsOnly = true;
        else if (a == QLatin1String("--copies") && hasValue)
            o.copies = arguments[++i];
        else if (a == QLatin1String("--program") && hasValue)
            o.program = arguments[++i];
        else if (!a.startsWith(QLatin1String("--")))
            o.path = a;
        else
            throw Error(QStringLiteral("unknown argument ") + a);
    }
    if (o.program.isEmpty() || o.path.isEmpty())
        throw Error(QStringLiteral("usage: bench-desktops [--rounds N] [--buffers PAGES] [--copies DIR] [--window-only|--desktops-only] --program EXE PATH"));
    return o;
}

// N batch reports started together: the time until the last has finished, and the slowest
// single run (from the start of all to its own exit).
struct Group {
    double wall = 0;
    double slowest = 0;
};

Group runTogether(const QString& program, const QStringList& arguments, const QString& pdfBase, int count)
{
    std::vector<std::unique_ptr<QProcess>> children;
    int running = count;
    Group g;
    QEventLoop wait;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<QProcess>();
        child->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(child.get(), &QProcess::finished, &wait, [&] {
            g.slowest = std::max(g.slowest, double(clock.nsecsElapsed()) / 1e9);
            if (--running == 0)
                wait.quit();
        });
        child->start(program, arguments + QStringList{QStringLiteral("--pdf"), pdfBase + QString::number(i) + ".pdf"});
        children.push_back(std::move(child));
    }
    if (running > 0)
        wait.exec();
    g.wall = double(clock.nsecsElapsed()) / 1e9;
    for (const auto& child : children)
        if (child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0)
            throw Error(QStringLiteral("a batch report failed: ") + QString::fromLocal8Bit(child->readAllStandardError()));
    return g;
}

// The batch reports at once on each database, with the statements at once and one at a time,
// in turn, round by round, so a load that comes and goes on a shared machine falls on all alike.
void desktopsTable(const Options& o, const Selection& selection, const std::vector<std::pair<QString, QString>>& databases,
                   const QString& scratch)
{
    std::vector<QStringList> arguments;
    std::vector<QString> labels;
    for (const auto& [label, path] : databases) {
        QStringList a = batchArguments(Target::local(path), selection, QString());
        a.remove(a.indexOf(QStringLiteral("--pdf")), 2); // the PDF is each run's own
        arguments.push_back(a);
        labels.push_back(label + QStringLiteral(", statements at once"));
        arguments.push_back(a + QStringList{QStringLiteral("--one-attachment")});
        labels.push_back(label + QStringLiteral(", one at a time"));
    }
    std::printf("\n#### Many desktops: batch reports started at once\n\n| reports at once |");
    for (size_t v = 0; v < arguments.size(); ++v) {
        runTogether(o.program, arguments[v], scratch + "/warm", 1); // the server's cache and the program's files
        std::printf(" %s: all finished | reports per second |", qPrintable(labels[v]));
    }
    std::printf(" load before |\n|---:|");
    for (size_t d = 0; d < arguments.size(); ++d)
        std::printf("---:|---:|");
    std::printf("---:|\n");
    for (int count : {1, 2, 4, 8}) {
        const QByteArray load = loadAverage();
        std::vector<Samples> wall(arguments.size());
        for (int r = 0; r < o.rounds; ++r)
            for (size_t d = 0; d < arguments.size(); ++d) {
                const Group g = runTogether(o.program, arguments[d], scratch + "/r", count);
                wall[d].add(g.wall); // the slowest run's end: all are started together
            }
        std::printf("| %d |", count);
        for (size_t d = 0; d < arguments.size(); ++d)
            std::printf(" %s s | %s |", fixed(wall[d].median(), 2).constData(),
                        fixed(count / wall[d].median(), 2).constData());
        std::printf(" %s |\n", load.constData());
        std::fflush(stdout);
    }
}

// A copy of the database whose page cache is `pages` pages: the server reads the setting
// from the file's header when it first opens it, so the running server needs no restart.
QString copyWithBuffers(const QString& path, int pages, QString folder)
{
    if (folder.isEmpty())
        folder = QFileInfo(path).absolutePath();
    const QString copy = folder + QStringLiteral("/buffers-%1.fdb").arg(pages);
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        throw Error(QStringLiteral("Cannot copy ") + path);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("firebird:firebird"), copy});
    const Target t = Target::local(copy);
    if (QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-user"), t.user, QStringLiteral("-password"),
                                                  t.password, QStringLiteral("-buffers"), QString::number(pages),
                                                  t.connectString()})
        != 0)
        throw Error(QStringLiteral("gfix -buffers failed on ") + copy);
    return copy;
}

// How long the user-interface thread's event loop goes without turning: a window repaints only
// when it turns. A 10 ms timer notes each turn; the longest gap between two notes is the
// longest time no window could repaint: while the statements run, and over the whole Report
// step (which also opens the preview and lays out and paints its page on this thread).
// (Offscreen, a window under the maximised preview gets no paint events at all, so paint
// events themselves cannot be counted.)
class TurnProbe {
public:
    TurnProbe()
    {
        QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        longest_ = longestWhileStatements_ = 0;
        clock_.start();
        last_ = 0;
        tick_.start(10);
    }
    void stop()
    {
        tick_.stop();
        note();
    }
    double longest() const { return longest_; }
    double longestWhileStatements() const { return longestWhileStatements_; }

private:
    void note()
    {
        const double now = double(clock_.nsecsElapsed()) / 1e9;
        longest_ = std::max(longest_, now - last_);
        if (now - last_ > 0.05 && qEnvironmentVariableIsSet("QUORVEL_BENCH_GAPS"))
            std::fprintf(stderr, "bench-desktops: the event loop stood %s ms until %s s%s\n",
                         fixed((now - last_) * 1000, 0).constData(), fixed(now, 3).constData(),
                         StatementRunner::busy() ? " (statements running)" : "");
        if (StatementRunner::busy())
            longestWhileStatements_ = std::max(longestWhileStatements_, now - last_);
        last_ = now;
    }
    QTimer tick_;
    QElapsedTimer clock_;
    double last_ = 0, longest_ = 0, longestWhileStatements_ = 0;
};

ProgressWindow* shownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ProgressWindow*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// Presses Report; Cancel is pressed `after` seconds in. The time from Cancel until the
// Report step has returned and the wizard takes input again.
double cancelToUsable(MainWindowDriver& main, double after)
{
    QElapsedTimer sinceReport, sinceCancel;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        ProgressWindow* progress = shownProgress();
        if (!progress || double(sinceReport.elapsed()) / 1000 < after || sinceCancel.isValid())
            return;
        sinceCancel.start();
        progress->cancelButton()->click();
    });
    look.start();
    sinceReport.start();
    main.window().cxButton1Click(); // returns at once: the statements run apart
    const QDeadlineTimer limit(std::chrono::minutes(10));
    while (StatementRunner::busy() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the look wakes it every 5 ms
    look.stop();
    if (!sinceCancel.isValid() || StatementRunner::busy())
        throw Error(QStringLiteral("The report ended before Cancel could be pressed"));
    return double(sinceCancel.nsecsElapsed()) / 1e9;
}

void windowTable(const Options& o, MainWindowDriver& main)
{
    std::printf("\n#### One desktop: the window during a long report\n\n");
    std::printf("| report | whole report (median) | longest time no window can repaint, while the statements run "
                "(median / worst) | ... over the whole Report step, preview included (median / worst) | "
                "Cancel to the wizard usable (median / worst) |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    TurnProbe probe;
    const std::pair<const char*, QDate> periods[] = {{"one year (2024)", QDate(2024, 1, 1)},
                                                     {"ten years (2015-2024)", QDate(2015, 1, 1)}};
    for (const auto& [label, from] : periods) {
        Samples whole, frozen, frozenStatements, cancel;
        for (int r = 0; r < o.rounds; ++r) {
            main.tick(reportCompanies, reportReferrals, from, reportTo());
            probe.start();
            whole.add(main.reportToFirstPage());
            probe.stop();
            frozen.add(probe.longest());
            frozenStatements.add(probe.longestWhileStatements());
            cancel.add(cancelToUsable(main, 0.7));
        }
        std::printf("| %s | %s s | %s ms / %s ms | %s ms / %s ms | %s ms / %s ms |\n", label,
                    fixed(whole.median(), 2).constData(), fixed(frozenStatements.median() * 1000, 0).constData(),
                    fixed(frozenStatements.quantile(1.0) * 1000, 0).constData(),
                    fixed(frozen.median() * 1000, 0).constData(), fixed(frozen.quantile(1.0) * 1000, 0).constData(),
                    fixed(cancel.median() * 1000, 0).constData(), fixed(cancel.quantile(1.0) * 1000, 0).constData());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        QTemporaryDir scratch;
        MainWindowDriver main;
        main.show();
        main.connect(Target::local(o.path));
        const Selection selection = main.tick(reportCompanies, reportReferrals, reportFrom(), reportTo());
        if (!o.desktopsOnly)
            windowTable(o, main);
        if (o.windowOnly)
            return 0;
        std::vector<std::pair<QString, QString>> databases{{QStringLiteral("server's default cache"), o.path}};
        QString copy;
        if (o.buffers > 0) {
            copy = copyWithBuffers(o.path, o.buffers, o.copies);
            databases.push_back({QStringLiteral("%1 pages").arg(o.buffers), copy});
        }
        desktopsTable(o, selection, databases, scratch.path());
        if (!copy.isEmpty())
            QFile::remove(copy);
    } catch (const Error& e) {
        std::fprintf(stderr, "bench-desktops: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
