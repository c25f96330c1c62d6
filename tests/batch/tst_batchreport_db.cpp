// The batch report: the same report as the wizard's, written to PDF and JSON from the
// command line, with its exit statuses.
#include "FirebirdFixture.h"
#include "ServerWatch.h"
#include "TestSupport.h"
#include "fixtures/TinyPractice.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::SilentServer;
namespace tiny = quorvel::fixtures::tiny;

namespace {

// The outcome of one child run: its exit code, or -1 when it crashed, timed out or could not get
// its pipe, together with everything it wrote to standard output and standard error.
struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

// How the child's surroundings differ from a plain run.
enum class Setup {
    Plain,
    FileSizeLimit,    // a full disk: writes beyond 1,000 bytes fail (SIGXFSZ ignored)
    StdoutFull,       // standard output is /dev/full
    StdoutClosed,     // standard output is not open
    StdoutBrokenPipe, // standard output is a pipe nobody reads, SIGPIPE ignored
    Fifo,             // {out}/fifo is a FIFO that the test reads
    FifoNoReader,     // {out}/fifo is a FIFO that no one reads
    FileSizeLimitOnly, // writes beyond 1,000 bytes fail, SIGXFSZ as the system sets it
    StdoutBrokenPipeOnly, // standard output is a pipe nobody reads, SIGPIPE as the system sets it
    Link,             // {out}/link.json is a link to {out}/report.json
};

// The parent's pipe whose reader is closed; made before the fork, used in the child.
int brokenPipe[2] = {-1, -1};

// Runs in the forked child between fork and exec, through setChildProcessModifier. It changes only
// state that survives exec: signals set to SIG_IGN or SIG_DFL, resource limits and file
// descriptors. Ignored signals stay ignored in the program, and default ones stay default.
void setUpChild(Setup setup)
{
    // These setups need nothing in the child. The test prepares their FIFO or link in the output
    // folder before the run.
    switch (setup) {
    case Setup::Plain:
    case Setup::Fifo:
    case Setup::FifoNoReader:
    case Setup::Link:
        break;
    // SIGXFSZ is put back to its default, which ends a process. The row can then pass only if the
    // program meets the full disk itself, without relying on an ignore set by its parent.
    case Setup::FileSizeLimitOnly: {
        ::signal(SIGXFSZ, SIG_DFL);
        // The soft and hard limits are both 1,000 bytes, so the child cannot raise them again. Any
        // report longer than that fails part-way through being written.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        break;
    }
    // The default SIGPIPE ends a writer. Descriptor 1 becomes the write end of a pipe whose read
    // end the parent closed before forking, so no process can read it and every write fails.
    case Setup::StdoutBrokenPipeOnly:
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(brokenPipe[1], STDOUT_FILENO);
        break;
    // With SIGXFSZ ignored, a write past the 1,000-byte limit returns EFBIG ("File too large")
    // instead of ending the process.
    case Setup::FileSizeLimit: {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        break;
    }
    // /dev/full opens normally, but every write to it fails with ENOSPC ("No space left on
    // device"). The descriptor is duplicated onto 1 and then closed, so only standard output
    // refers to the device.
    case Setup::StdoutFull: {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
        ::close(full);
        break;
    }
    // With descriptor 1 closed, standard output is not open. The next open in the program can be
    // handed descriptor 1, since POSIX gives out the lowest free one.
    case Setup::StdoutClosed:
        ::close(STDOUT_FILENO);
        break;
    // With SIGPIPE ignored, a write to the unread pipe returns EPIPE ("Broken pipe") instead of
    // ending the process.
    case Setup::StdoutBrokenPipe:
        ::signal(SIGPIPE, SIG_IGN);
        ::dup2(brokenPipe[1], STDOUT_FILENO);
        break;
    }
}

// Builds the child's environment from the test's own. The Firebird client reads its credentials
// from ISC_USER and ISC_PASSWORD. A fixed UTF-8 locale keeps the run independent of the caller's
// locale, and the display and session variables are removed so the run looks like one started from
// cron.
QProcessEnvironment batchEnvironment(const QString& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    env.insert(QStringLiteral("ISC_USER"), test::firebirdUser());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the batch report needs no screen of its own
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // nor a session: cron has none
    return env;
}

// Starts the program under test (QUORVEL_APP) with the given arguments and waits up to 120 seconds
// for it to end. A non-empty tmpDir becomes its TMPDIR, so the fault rows can check that nothing
// is left there.
Run runBatch(const QStringList& arguments, const QString& password = test::firebirdPassword(),
             Setup setup = Setup::Plain, const QString& tmpDir = {})
{
    QProcess app;
    QProcessEnvironment env = batchEnvironment(password);
    if (!tmpDir.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmpDir);
    app.setProcessEnvironment(env);
    // For the broken-pipe setups, the pipe is made in the parent before the start so the child
    // inherits the write end. The read end is closed at once, so neither process ever holds a
    // reader.
    const bool brokenPipeSetup = setup == Setup::StdoutBrokenPipe || setup == Setup::StdoutBrokenPipeOnly;
    if (brokenPipeSetup) {
        // A failed pipe gives status -1 with the reason in err. The caller's status check then
        // fails and shows that reason.
        if (::pipe(brokenPipe) != 0)
            return {-1, {}, "no pipe"};
        ::close(brokenPipe[0]);
    }
    // The lambda captures setup by value. It runs in the child after the fork, where the parent's
    // stack is no longer shared.
    app.setChildProcessModifier([setup] { setUpChild(setup); });
    app.start(QStringLiteral(QUORVEL_APP), arguments);
    const bool finished = app.waitForFinished(120000);
    // The parent keeps its copy of the write end until the run is over. It is not a reader, so the
    // pipe stays broken for the child meanwhile. Closing it afterwards keeps descriptors from
    // piling up over many rows.
    if (brokenPipeSetup)
        ::close(brokenPipe[1]);
    if (!finished)
        return {-1, {}, "timed out"};
    // A child ended by a signal, for example by the default SIGPIPE, gives -1. It therefore never
    // matches an expected exit status of 1.
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1, app.readAllStandardOutput(),
            app.readAllStandardError()};
}

// Every entry below a folder: its kind, mode, and content (or a link's target).
using Snapshot = QMap<QString, QByteArray>;

// Walks the folder recursively, including hidden entries and FIFOs. Each entry's path relative to
// the folder is mapped to its octal mode, a space, and then the content of a regular file or the
// target of a link. A plain file of mode 0644 holding "abc" gives "100644 abc". Folders and FIFOs
// get their mode alone.
Snapshot snapshot(const QString& folder)
{
    Snapshot entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Without XDG_RUNTIME_DIR, as under cron, Qt makes itself an empty runtime folder
        // in $TMPDIR: no file of ours.
        if (it.fileName().startsWith(QLatin1String("runtime-")) && QDir(path).isEmpty())
            continue;
        // lstat, not stat, so a link is recorded as a link. Replacing a link with a file, or
        // changing its target, then shows up as a changed value.
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // The mode is written in base 8. A regular file with permissions 0644 has st_mode 0100644
        // and gives "100644 ".
        QByteArray what = QByteArray::number(st.st_mode, 8) + ' ';
        if (S_ISLNK(st.st_mode)) {
            // A link contributes only its target text. A report written through the link therefore
            // changes the entry of the file it points to, and leaves the link's own entry as it
            // was.
            what += QFile::encodeName(QFileInfo(path).symLinkTarget());
        } else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            what += file.readAll();
        }
        // Keys are relative to the folder, so the before and after snapshots compare by name
        // alone.
        entries.insert(QDir(folder).relativeFilePath(path), what);
    }
    return entries;
}

// Stands between the program and the server and, once frozen, passes nothing more either way
// while keeping both connections open: a server that stops answering mid-statement.
class FreezingProxy {
public:
    // Listens on loopback with port 0, so the kernel picks a free port, and getsockname reads that
    // port back. If bind, listen or getsockname fails, port_ stays 0. The relay thread starts
    // last, once listener_ and port_ are set.
    FreezingProxy() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // A backlog of 4 is enough, since run() accepts only one connection.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listener_, 4) == 0
            && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
        // The thread reads listener_ and the two atomics; this runs once those members hold their
        // values.
        thread_ = std::thread([this] { run(); });
    }
    // Setting stop_ ends run() within one 100 ms poll. The join comes before the listener is
    // closed, so the thread never polls a closed descriptor.
    ~FreezingProxy()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    QString database(const QString& path) const { return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(path); }
    // After this, run() stops reading both sockets but keeps them open. The program's request then
    // goes unanswered, without any connection closing.
    void freeze() { frozen_ = true; }

private:
    // Waits for the first client in 100 ms polls and opens a matching connection to the server on
    // loopback port 3050, Firebird's standard port. It then copies bytes both ways until stop_ is
    // set or either side ends. After the first connection it never accepts another. Both sockets
    // are closed when the loop ends.
    void run()
    {
        int client = -1, server = -1;
        // One 64 KiB buffer serves both directions. Each chunk is written out in full before the
        // other end is read.
        char buffer[65536];
        while (!stop_) {
            if (client < 0) {
                pollfd waiting{listener_, POLLIN, 0};
                // The 100 ms timeout makes the loop look at stop_ at least that often, even when
                // nobody connects.
                if (::poll(&waiting, 1, 100) == 1) {
                    client = ::accept(listener_, nullptr, nullptr);
                    server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in address{};
                    address.sin_family = AF_INET;
                    address.sin_port = htons(3050);
                    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
                }
                // Back to the top, where stop_ is checked again and, with a client now present,
                // the relay branch takes over.
                continue;
            }
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            // When frozen, poll with no descriptors is just a 100 ms sleep. The loop keeps
            // watching stop_ without touching either socket. A poll that times out or fails also
            // just loops.
            if (frozen_ || ::poll(ends, 2, 100) <= 0) {
                if (frozen_)
                    ::poll(nullptr, 0, 100);
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                // POLLHUP is included so that a peer that closed is read too. That read returns 0
                // and ends the relay.
                if (!(ends[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                // End of stream or an error on either side stops the whole proxy, not just one
                // direction.
                if (n <= 0) {
                    stop_ = true;
                    break;
                }
                // Loops over partial writes until the chunk is delivered. A failed write drops the
                // rest of that chunk.
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = ::write(ends[1 - i].fd, buffer + done, size_t(n - done));
                    if (w <= 0)
                        break;
                    done += w;
                }
            }
        }
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }

    int listener_;
    int port_ = 0;
    // Atomic because the test thread writes these flags while the relay thread reads them.
    std::atomic<bool> stop_{false}, frozen_{false};
    std::thread thread_;
};

// Reads a FIFO to its end on a thread of its own, as a consumer of the report would.
class FifoReader {
public:
    // Opening a FIFO for reading blocks until some writer opens it, so the open and the reads run
    // on their own thread. The loop ends when every writer has closed and read returns 0.
    explicit FifoReader(QString path) : path_(std::move(path))
    {
        thread_ = std::thread([this] {
            const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
            char buffer[4096];
            ssize_t n = 0;
            while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                bytes_.append(buffer, n);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // The bytes read; a run that never opened the FIFO is released first.
    QByteArray finish()
    {
        // If the program never opened the FIFO, the thread is still blocked in open. A
        // non-blocking open for writing succeeds while a reader waits, and closing it gives that
        // reader end of file. When no reader waits, the open fails and nothing happens.
        const int release = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (release >= 0)
            ::close(release);
        thread_.join();
        // bytes_ is read only after the join, so the thread is done with it.
        return bytes_;
    }

private:
    QString path_;
    // Written only by the reader thread and read only after finish() has joined it.
    QByteArray bytes_;
    std::thread thread_;
};

// Checks one selection's num, numaccounts and subtotal against the fixture, and returns true only
// when all three agree. The subtotal is compared in whole cents.
[[nodiscard]] bool compareFigures(const QJsonObject& o, const tiny::SelectionFigures& f)
{
    COMPARE_OR_FALSE(o["num"].toInteger(), f.num);
    COMPARE_OR_FALSE(o["numaccounts"].toInteger(), f.numAccounts);
    // The subtotal arrives as a double. Multiplying by 100 and rounding gives exact cents, so
    // 661.75 becomes 66175. A fixture without a subtotal expects 0.
    COMPARE_OR_FALSE(qint64(std::llround(o["subtotal"].toDouble() * 100)), f.subtotalCents.value_or(0));
    return true;
}

// The three selections of the JSON against the fixture's figures of the period.
[[nodiscard]] bool compareSelections(const QJsonObject& json, const tiny::PeriodFigures& period)
{
    // The && stops at the first selection that differs, so later ones are not checked.
    return compareFigures(json["companies"].toObject(), period.company) &&
           compareFigures(json["gp"].toObject(), period.gp) &&
           compareFigures(json["consultant"].toObject(), period.consultant);
}

// Collapses each run of whitespace to one space and trims the ends. Text taken from a PDF breaks
// lines and spaces differently from the JSON texts.
QString simplified(const QString& text) { return text.simplified(); }

} // namespace

// path_ is the tiny practice database, made once in initTestCase and used by most tests. out_
// holds the PDFs of the tests that share it, and slow_ is made on first use.
class BatchReportTest : public QObject {
    Q_OBJECT
    QString path_;
    QString slow_; // made when first needed
    QTemporaryDir out_;

    // The full selection for the first quarter of 2024: companies 23 and 24, three GP referrals
    // and two consultant referrals, including non-ASCII and apostrophe values. Callers append the
    // output options.
    QStringList selection() const
    {
        return {QStringLiteral("--database"), test::localDatabase(path_), QStringLiteral("--from"),
                QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-03-31"),
                QStringLiteral("--company"), QStringLiteral("23"), QStringLiteral("--company"), QStringLiteral("24"),
                QStringLiteral("--gp-referral"), QString::fromUtf8("Dr Müller"), QStringLiteral("--gp-referral"),
                QStringLiteral("Dr O'Neill"), QStringLiteral("--gp-referral"), QStringLiteral("Dr Patel"),
                QStringLiteral("--consultant-referral"), QStringLiteral("Mr Hughes (Ortho)"),
                QStringLiteral("--consultant-referral"), QStringLiteral("Ms Khan (Derm)")};
    }

    // A database whose PATPER is a view that takes the server many minutes to read.
    QString slowDatabase()
    {
        // Made once and reused by every later test that needs it. The view's condition counts a
        // cross join over RDB$FIELDS. The single row, company 1 'Slow Mutual' with referral 'GP'
        // dated in January 2024, matches the arguments those tests give.
        if (slow_.isEmpty())
            slow_ = test::makeScriptDatabase(
                QStringLiteral("batch-slow.fdb"), "NONE",
                "create table healthco (comnumber integer not null, name varchar(40));\n"
                "create table pattreat (accnumber integer, charge numeric(15,2), ishealthtreat char(1), "
                "dat_ timestamp);\n"
                "create table patper_rows (accnumber integer, comnumber integer, referral varchar(40));\n"
                "create view patper (accnumber, comnumber, referral) as select accnumber, comnumber, referral "
                "from patper_rows where (select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, "
                "(select first 8 1 x from rdb$fields) d) > 0;\n"
                "insert into healthco values (1, 'Slow Mutual');\n"
                "insert into patper_rows values (1, 1, 'GP');\n"
                "insert into pattreat values (1, 10, '1', '2024-01-02');\n");
        return slow_;
    }

private slots:
    // Runs once before the first test, so every test sees the same database.
    void initTestCase() { path_ = test::makePracticeDatabase(QStringLiteral("batch-tiny.fdb")); }

    // "--json -" sends the JSON to standard output, where it is parsed. The PDF goes to the shared
    // temporary folder.
    void writesPdfAndJsonWithTheFixtureFigures()
    {
        const QString pdf = out_.filePath(QStringLiteral("report.pdf"));
        const Run run = runBatch(selection() << QStringLiteral("--pdf") << pdf << QStringLiteral("--json")
                                             << QStringLiteral("-"));
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.err, QByteArray()); // cron mails whatever a run writes there
        QJsonParseError error;
        const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

        QCOMPARE(json["period"].toObject()["start"].toString(), QStringLiteral("2024-01-01"));
        QCOMPARE(json["period"].toObject()["end"].toString(), QStringLiteral("2024-03-31"));
        QVERIFY(compareSelections(json, tiny::quarter));
        // Stops here if an earlier check already recorded a failure, so no further comparisons add
        // to it.
        if (QTest::currentTestFailed())
            return;
        const QJsonObject practice = json["practice"].toObject();
        QCOMPARE(practice["num"].toInteger(), tiny::quarter.practice.num);
        QCOMPARE(practice["numins"].toInteger(), tiny::quarter.practice.numIns);
        QCOMPARE(qint64(std::llround(practice["valueall"].toDouble() * 100)), *tiny::quarter.practice.valueAllCents);
        // Checked on the raw bytes, because parsing into a double would hide whether the number is
        // written as a string or with extra digits.
        QVERIFY(run.out.contains("\"subtotal\": 661.75")); // the exact decimal, as a number

        const QJsonObject texts = json["texts"].toObject();
        // The percentage is right-aligned in a fixed width, hence the leading spaces.
        QVERIFY(texts["practice"].toString().endsWith(QStringLiteral("   75.00 %")));
        QVERIFY(texts["selection"].toString().startsWith(
            QStringLiteral("Report specific details for South Mutual North Care . This selection represents    56.25%")));
        // Each average is padded to eight characters, so 1.50 appears as "    1.50".
        QCOMPARE(texts["averages"].toArray(), (QJsonArray{"    1.50", "    1.33", "    1.50"}));

        // The PDF holds the same texts, in print order.
        const QString printed = simplified(test::pdfText(pdf));
        QVERIFY2(printed.startsWith(QStringLiteral("Quorvel Report for Insurance Activity")), qPrintable(printed));
        const QString order[] = {texts["period"].toString(), texts["practice"].toString(),
                                 texts["selection"].toString()};
        // at moves to where each text was found. Every later text must appear at or after it,
        // which proves the print order period, practice, selection.
        qsizetype at = 0;
        for (const QString& t : order) {
            const qsizetype found = printed.indexOf(simplified(t), at);
            QVERIFY2(found >= 0, qPrintable(t + QStringLiteral("\n-- not after position ") + QString::number(at)
                                            + QStringLiteral(" in --\n") + printed));
            at = found;
        }
        QVERIFY(printed.contains(QStringLiteral("Number Of Patients:")));
    }

    // --selection-page: a second page lists what the figures count, with the names the
    // database gives the companies; the first page is the same as without it.
    void selectionPageFollowsTheReport()
    {
        // The same selection is run twice, without and with --selection-page, so the two first
        // pages can be compared directly.
        const QString plain = out_.filePath(QStringLiteral("plain.pdf"));
        const QString with = out_.filePath(QStringLiteral("with-selection.pdf"));
        const Run first = runBatch(selection() << QStringLiteral("--pdf") << plain);
        QVERIFY2(first.status == 0, first.err.constData());
        const Run run = runBatch(selection() << QStringLiteral("--selection-page") << QStringLiteral("--pdf") << with);
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.err, QByteArray());
        // The extracted text is split at form feeds (character 12), which separate the pages.
        // Empty pieces are dropped.
        const QStringList pages = test::pdfText(with).split(QChar(12), Qt::SkipEmptyParts);
        const QStringList plainPages = test::pdfText(plain).split(QChar(12), Qt::SkipEmptyParts);
        QCOMPARE(plainPages.size(), 1);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0], plainPages[0]);
        const QString second = simplified(pages[1]);
        // The period in the session's short date format, as on the first page.
        const QString rest = QStringLiteral(" Insurance companies (2) 23 South Mutual 24 North Care GP referrals (3) "
                                            "Dr Müller Dr O'Neill Dr Patel Consultant referrals (2) Mr Hughes "
                                            "(Ortho) Ms Khan (Derm) Page 2 of 2");
        QVERIFY2(second.startsWith(QStringLiteral("Selection Period ")) && second.endsWith(rest), qPrintable(second));
        // "Selection Period " is 17 characters long. For a page "Selection Period X" + rest,
        // mid(17, size - 17 - rest.size()) gives exactly X.
        const QString period = second.mid(17, second.size() - 17 - rest.size());
        QVERIFY2(simplified(pages[0]).contains(period), qPrintable(period));

        // The PDF says what it is: the period, the database it counts, the program.
        const QString info = test::toolOutput(QStringLiteral("pdfinfo"), {with});
        QVERIFY2(info.contains(QStringLiteral("Title:           Insurance statistics %1\n").arg(period)), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Subject:         %1\n").arg(test::localDatabase(path_))), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Creator:         Quorvel Insurance Statistics ")), qPrintable(info));
    }

    // Every bad input and fault the batch meets, with what the user sees. Each row runs in a
    // folder holding an older report.pdf and report.json and a bystander file: after a
    // failure every file there is as it was (no output replaced, no scratch file left), after
    // a success only the named outputs changed; $TMPDIR is never used.
    void badInputsAndFaults_data()
    {
        // setup is carried as an int and turned back into a Setup in the test. Status 0 is
        // success, 1 a failure at run time, and 2 a usage error, whose rows also expect "Usage:".
        // In arguments and message, {db}, {out} and {hang} are replaced in the test.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // on standard error, or in the output on success
        QTest::addColumn<QStringList>("changed");

        // period gives the database and the dates. picks gives one value for each of the three
        // lists, or two for companies, so rows can drop one option with mid().
        const QStringList period{"--database", "{db}", "--from", "2024-01-01", "--to", "2024-03-31"};
        const QStringList picks{"--company", "23", "--company", "24", "--gp-referral", "Dr Patel",
                                "--consultant-referral", "Mr Hughes (Ortho)"};
        const QStringList base = period + picks;
        const QStringList json{"--json", "{out}/report.json"};
        const QStringList pdf{"--pdf", "{out}/report.pdf"};
        const QStringList none;
        const int plain = int(Setup::Plain);
        // A password of "" means the default one. changed lists the file names that must differ
        // afterwards, and by default no file may change.
        auto row = [](const char* name, const QStringList& arguments, int setup, int status, const char* message,
                      const QStringList& changed = {}, const char* password = "") {
            QTest::newRow(name) << arguments << setup << QString::fromLatin1(password) << status
                                << QString::fromUtf8(message) << changed;
        };

        // Outputs
        row("pdf and json replace the older files", base + pdf + json, plain, 0, "\"num\": 9",
            {"report.pdf", "report.json"});
        // The report is longer than 1,000 bytes, so the write fails part-way. The older
        // report.json must stay whole.
        row("json on a full disk keeps the older report", base + json, int(Setup::FileSizeLimit), 1,
            "Cannot write \"{out}/report.json\": File too large");
        row("pdf on a full disk keeps the older report", base + pdf, int(Setup::FileSizeLimit), 1,
            "Cannot write \"{out}/report.pdf\": File too large");
        // The PDF path is valid, yet nothing is written. Both outputs must be checked before
        // either replaces its file.
        row("pdf fine, json in a missing folder: neither written", base + pdf + QStringList{"--json", "{out}/none/x.json"},
            plain, 1, "the folder \"{out}/none\" cannot be reached (No such file or directory)");
        row("json into a folder", base + QStringList{"--json", "{out}"}, plain, 1, "Is a directory");
        // link.json points to report.json. The snapshot records the link's target, so the link
        // must stay a link while report.json gets the new content.
        row("json through a link: the link stays, its file gets the report",
            base + QStringList{"--json", "{out}/link.json"}, int(Setup::Link), 0, "\"num\": 9", {"report.json"});
        // The device itself must stay one. The test checks this with stat at its end.
        row("json to /dev/null stays a device", base + QStringList{"--json", "/dev/null"}, plain, 0, "");
        // A FifoReader takes the bytes. A rename over the FIFO would turn it into a regular file,
        // which changes its mode in the snapshot.
        row("json into a FIFO is written, not renamed over", base + QStringList{"--json", "{out}/fifo"},
            int(Setup::Fifo), 0, "\"num\": 9");
        row("json - with standard output full", base + QStringList{"--json", "-"}, int(Setup::StdoutFull), 1,
            "Cannot write to standard output: No space left on device");
        row("json - with standard output closed", base + QStringList{"--json", "-"}, int(Setup::StdoutClosed), 1,
            "Cannot write to standard output: it is closed");
        row("json - into a pipe nobody reads, SIGPIPE ignored", base + QStringList{"--json", "-"},
            int(Setup::StdoutBrokenPipe), 1, "Cannot write to standard output: Broken pipe");
        row("json on a full disk, SIGXFSZ not ignored: the reason, no scratch file", base + json,
            int(Setup::FileSizeLimitOnly), 1, "Cannot write \"{out}/report.json\": File too large");
        row("json - into a pipe nobody reads, SIGPIPE not ignored: the reason", base + QStringList{"--json", "-"},
            int(Setup::StdoutBrokenPipeOnly), 1, "Cannot write to standard output: Broken pipe");
        // The JSON is named first. A failed write of the PDF to standard output must still leave
        // the older report.json untouched.
        row("pdf - into a pipe nobody reads, SIGPIPE not ignored, json not replaced",
            base + json + QStringList{"--pdf", "-"}, int(Setup::StdoutBrokenPipeOnly), 1,
            "Cannot write to standard output: Broken pipe");
        // The same --connect-timeout bounds how long the program waits for a reader to open the
        // FIFO.
        row("json into a FIFO no one reads: a plain message after the connect timeout",
            base + QStringList{"--json", "{out}/fifo", "--connect-timeout", "2"}, int(Setup::FifoNoReader), 1,
            "Cannot write \"{out}/fifo\": no program opened it for reading within 2 seconds");
        // Standard output fails after the PDF path has been accepted, and report.pdf must keep its
        // older content.
        row("json - fails, pdf not replaced", base + pdf + QStringList{"--json", "-"}, int(Setup::StdoutFull), 1,
            "No space left on device");
        row("pdf - goes to standard output", base + QStringList{"--pdf", "-"}, plain, 0, "%PDF-");
        // The same path for both outputs is refused as a usage error, before anything is written.
        row("the same file for pdf and json", base + QStringList{"--pdf", "{out}/report.json"} + json, plain, 2,
            "name the same file");
        // "{out}/../out/report.json" names the same existing file by another path.
        row("the same file by two names", base + QStringList{"--pdf", "{out}/../out/report.json"} + json, plain, 2,
            "name the same file");
        // new.x does not exist yet, so the two names can only be matched by their paths.
        row("a new file by two names", base + QStringList{"--pdf", "{out}/new.x", "--json", "{out}/./new.x"}, plain,
            2, "name the same file");
        row("standard output twice", base + QStringList{"--pdf", "-", "--json", "-"}, plain, 2,
            "name the same file \"standard output\"");

        // Arguments
        row("--to before --from", period.mid(0, 2) + QStringList{"--from", "2024-03-31", "--to", "2024-01-01"}
                                      + picks + json,
            plain, 2, "--to 2024-01-01 is before --from 2024-03-31");
        // After --gp-referral, "--help" is taken as its value, and the report is still written.
        row("--help as a value is a value", base + QStringList{"--gp-referral", "--help"} + json, plain, 0,
            "\"num\": 9", {"report.json"});
        row("-h and --version as values are values",
            base + QStringList{"--gp-referral", "-h", "--consultant-referral", "--version"} + json, plain, 0,
            "\"num\": 9", {"report.json"});
        // picks.mid(4) drops both --company pairs. The next rows drop the GP pair with mid(0, 4) +
        // mid(6), and the consultant pair with mid(0, 6).
        row("no --company", period + picks.mid(4) + json, plain, 2, "--company is missing");
        row("no --gp-referral", period + picks.mid(0, 4) + picks.mid(6) + json, plain, 2, "--gp-referral is missing");
        row("no --consultant-referral", period + picks.mid(0, 6) + json, plain, 2,
            "--consultant-referral is missing");
        // 99999999999 is beyond the 32-bit integer range of COMNUMBER in these schemas, and is
        // refused before any connection.
        row("company number out of range", base + QStringList{"--company", "99999999999"} + json, plain, 2,
            "--company: 99999999999 is out of range");
        row("company not a whole number", base + QStringList{"--company", "North"} + json, plain, 2,
            "\"North\" is not a whole number");
        // 23 is given twice, and the text still names each company only once.
        row("a company given twice counts once", base + QStringList{"--company", "23"} + json, plain, 0,
            "for South Mutual North Care .", {"report.json"});
        row("a referral value the character set cannot hold",
            base + QStringList{"--gp-referral", "Dr Łukasz"} + json, plain, 2,
            "--gp-referral: \"Dr Łukasz\" has characters that the database's character set NONE");
        row("an emoji in a referral value", base + QStringList{"--consultant-referral", "Dr 🙂"} + json, plain, 2,
            "\"Dr 🙂\" has characters");
        // Forty ASCII 'u' characters are 40 bytes and 40 characters, over the 31 bytes the message
        // allows.
        row("a user name longer than the server allows", base + QStringList{"--user", QString(40, 'u')} + json,
            plain, 2, "--user: The user name is 40 bytes long in UTF-8 (40 characters); the server takes at most 31");
        // A bare path without SERVER: is refused, and the message gives the form to use.
        row("--database without a server", QStringList{"--database", "/var/lib/x.fdb"} + period.mid(2) + picks + json,
            plain, 2, "give SERVER:PATH, for example localhost:");
        // Company 22 has no name in the database, so the text names it "Company 22".
        row("a company without a name is named by its number", base + QStringList{"--company", "22"} + json, plain, 0,
            "Report specific details for South Mutual North Care Company 22 .", {"report.json"});
        // 77 is a well-formed number, so this is found only after connecting and gives status 1,
        // not 2.
        row("no such company", base + QStringList{"--company", "77"} + json, plain, 1,
            "There is no insurance company numbered 77");
        row("unknown option", base + QStringList{"--colour"} + json, plain, 2, "colour");
        // February has no 30th. The database "x:y" is never reached because the arguments are
        // checked first.
        row("bad date", QStringList{"--database", "x:y", "--from", "2024-02-30", "--to", "2024-03-31"} + picks + json,
            plain, 2, "2024-02-30");
        row("no output asked for", base, plain, 2, "No output asked for");
        row("connect timeout not a number", base + QStringList{"--connect-timeout", "soon"} + json, plain, 2,
            "--connect-timeout: \"soon\"");
        // 0 is outside the accepted range of 1 to 86,400 seconds.
        row("statement timeout not a number", base + QStringList{"--statement-timeout", "0"} + json, plain, 2,
            "--statement-timeout: \"0\" is not a number of seconds from 1 to 86400");
        // The password "wrong" replaces the default one for this row only.
        row("wrong password", base + json, plain, 1, "password", {}, "wrong");
        // {hang} becomes the address of the SilentServer, which accepts but never answers, so the
        // two-second connect timeout must end the run.
        row("a server that never answers", QStringList{"--database", "{hang}"} + period.mid(2) + picks + json
                                               + QStringList{"--connect-timeout", "2"},
            plain, 1, "did not answer within 2 seconds");
    }

    // Each row gets work/out, holding the older outputs, and work/tmp, given as TMPDIR. The
    // snapshots cover all of work, so any file left in either place shows up as a new key.
    void badInputsAndFaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, setup);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QStringList, changed);

        QTemporaryDir work;
        const QString out = work.filePath(QStringLiteral("out"));
        const QString tmp = work.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(out) && QDir().mkpath(tmp));
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile file(QDir(out).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        };
        put(QStringLiteral("report.pdf"), "last month's PDF");
        put(QStringLiteral("report.json"), "{\"last\": \"month\"}");
        put(QStringLiteral("bystander.txt"), "not ours");
        // The FIFO and the link are made before the first snapshot, so they count as files that
        // were already there.
        const QString fifo = QDir(out).filePath(QStringLiteral("fifo"));
        std::optional<FifoReader> reader;
        if (Setup(setup) == Setup::Fifo || Setup(setup) == Setup::FifoNoReader)
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (Setup(setup) == Setup::Fifo)
            reader.emplace(fifo);
        if (Setup(setup) == Setup::Link)
            QVERIFY(QFile::link(QStringLiteral("report.json"), QDir(out).filePath(QStringLiteral("link.json"))));
        // Made for every row, though only rows that use {hang} connect to it.
        const SilentServer silent;
        QVERIFY(!silent.database().isEmpty());
        for (QString& a : arguments)
            a.replace(QLatin1String("{db}"), test::localDatabase(path_))
                .replace(QLatin1String("{out}"), out)
                .replace(QLatin1String("{hang}"), silent.database());
        message.replace(QLatin1String("{out}"), out);

        // Taken after all preparation, so only the run itself can make the snapshots differ.
        const Snapshot before = snapshot(work.path());
        struct stat devNull {};
        const Run run = runBatch(arguments, password.isEmpty() ? test::firebirdPassword() : password, Setup(setup), tmp);
        // finish() comes after the run ends. It releases a reader the program never opened the
        // FIFO for.
        const QByteArray fromFifo = reader ? reader->finish() : QByteArray();
        const Snapshot after = snapshot(work.path());

        QVERIFY2(run.status == status, qPrintable(QStringLiteral("exit %1: %2").arg(run.status).arg(run.err)));
        if (status == 0) {
            // On success the message is looked for in the FIFO's bytes, standard output, and the
            // last file in changed. In the link row that is report.json, read after the run.
            const QByteArray written = fromFifo + run.out + (changed.isEmpty() ? QByteArray() : [&] {
                QFile file(QDir(out).filePath(changed.last()));
                file.open(QIODevice::ReadOnly);
                return file.readAll();
            }());
            QVERIFY2(written.contains(message.toUtf8()), written.left(400).constData());
            QCOMPARE(run.err, QByteArray());
        } else {
            QVERIFY2(QString::fromLocal8Bit(run.err).contains(message), run.err.constData());
            // "Unknown error" is what strerror gives for an unexpected errno, so the message must
            // name a specific reason.
            QVERIFY(!run.err.contains("Unknown error"));
        }
        if (status == 2)
            QVERIFY(run.err.contains("Usage:"));
        // Only the named outputs changed, and only on success; nothing new appeared.
        QVERIFY2(after.keys() == before.keys(),
                 qPrintable(QStringLiteral("before: %1\nafter: %2").arg(before.keys().join(' '), after.keys().join(' '))));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Keys are paths such as "out/report.json". Their file names are matched against
            // changed.
            const bool output = changed.contains(QFileInfo(it.key()).fileName());
            if (output)
                QVERIFY2(after.value(it.key()) != it.value(), qPrintable(it.key() + QStringLiteral(" not written")));
            else
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
        }
        // The /dev/null row writes through the device, and it must still be a character device
        // afterwards.
        QVERIFY(::stat("/dev/null", &devNull) == 0 && S_ISCHR(devNull.st_mode));
    }

    // A user name or password the server cannot take is refused with exit status 2 before any
    // attach. Each row first runs against a silent listener that notices any connection; only
    // when nothing reached it does the same row run against the real server, whose attachments
    // to the database stay as many and whose process stays up.
    void credentialsTheServerCannotTakeAreNeverSent_data()
    {
        // When variable is not empty, it is set to value in the environment. Otherwise the row
        // gives its credential with arguments.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // U+00FC is two bytes in UTF-8, so 20 of them make 40 bytes, over 31. Likewise 128 of
        // U+00E9 make 256 bytes, over 255.
        const QString long40 = QString(20, QChar(0xFC));
        QTest::newRow("--user of 20 non-ASCII characters, 40 bytes")
            << QStringList{"--user", long40} << QString() << QString()
            << "--user: The user name is 40 bytes long in UTF-8 (20 characters); the server takes at most 31 bytes";
        QTest::newRow("ISC_USER of 20 non-ASCII characters, 40 bytes")
            << QStringList{} << "ISC_USER" << long40
            << "ISC_USER: The user name is 40 bytes long in UTF-8 (20 characters); the server takes at most 31 "
               "bytes";
        QTest::newRow("ISC_PASSWORD of 256 bytes")
            << QStringList{} << "ISC_PASSWORD" << QString(128, QChar(0xE9))
            << "ISC_PASSWORD: The password is 256 bytes long in UTF-8; the server takes at most 255 bytes";
    }

    void credentialsTheServerCannotTakeAreNeverSent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QTemporaryDir work;
        // One run with the row's credentials against the given database. The two-second connect
        // timeout bounds the wait if the program did reach the silent listener.
        auto attempt = [&](const QString& database) {
            QProcess app;
            QProcessEnvironment env = batchEnvironment(test::firebirdPassword());
            if (!variable.isEmpty())
                env.insert(variable, value);
            app.setProcessEnvironment(env);
            app.start(QStringLiteral(QUORVEL_APP),
                      QStringList{"--database", database, "--from", "2024-01-01", "--to", "2024-03-31", "--company",
                                  "23", "--gp-referral", "Dr Patel", "--consultant-referral", "Mr Hughes (Ortho)",
                                  "--json", work.filePath(QStringLiteral("report.json")), "--connect-timeout", "2"}
                          + arguments);
            if (!app.waitForFinished(60000) || app.exitStatus() != QProcess::NormalExit)
                return Run{-1, {}, "did not end"};
            return Run{app.exitCode(), app.readAllStandardOutput(), app.readAllStandardError()};
        };
        const SilentServer silent;
        QVERIFY(!silent.database().isEmpty());
        // Against the listener first: exit status 2 and no connection at all. Only then does the
        // row go to the real server.
        const Run probe = attempt(silent.database());
        QVERIFY2(probe.status == 2 && QString::fromUtf8(probe.err).contains(message), probe.err.constData());
        QVERIFY2(!silent.connectionAttempted(), "the credentials were sent");

        // The server's process id before the run is compared with the one after it, which shows
        // the server neither died nor restarted.
        const qint64 server = test::firebirdServerPid();
        QVERIFY(server != 0);
        const int before = test::attachmentCount(path_);
        const Run run = attempt(test::localDatabase(path_));
        QVERIFY2(run.status == 2 && QString::fromUtf8(run.err).contains(message), run.err.constData());
        QCOMPARE(test::attachmentCount(path_), before);
        QVERIFY(test::processRunning(server));
        QCOMPARE(test::firebirdServerPid(), server);
        // A usage error writes no report.
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("report.json"))));
    }

    // SIGTERM and SIGINT end a run promptly with exit status 1 and change no file: while it
    // waits for a server that never answers, and while a statement runs (on a database whose
    // PATPER is a view that takes the server many seconds: the statement is cancelled).
    void aSignalStopsTheRun_data()
    {
        // Rows that run while connecting use the SilentServer. The others use the slow database,
        // whose one row matches company 1 and referral "GP".
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whileConnecting");
        QTest::newRow("SIGTERM while connecting") << SIGTERM << "SIGTERM" << true;
        QTest::newRow("SIGINT while connecting") << SIGINT << "SIGINT" << true;
        QTest::newRow("SIGTERM while a statement runs") << SIGTERM << "SIGTERM" << false;
        QTest::newRow("SIGINT while a statement runs") << SIGINT << "SIGINT" << false;
    }

    void aSignalStopsTheRun()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        QFETCH(bool, whileConnecting);
        QTemporaryDir work;
        const QString json = work.filePath(QStringLiteral("report.json"));
        // The older file holds the three bytes "old", which must survive the signal.
        QFile old(json);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        const SilentServer silent;
        QVERIFY(!silent.database().isEmpty());
        const QString slow = whileConnecting ? QString() : slowDatabase();
        QProcess app;
        app.setProcessEnvironment(batchEnvironment(test::firebirdPassword()));
        app.start(QStringLiteral(QUORVEL_APP),
                  {"--database", whileConnecting ? silent.database() : slow, "--from", "2024-01-01", "--to",
                   "2024-03-31", "--company", whileConnecting ? "23" : "1", "--gp-referral", "GP",
                   "--consultant-referral", "GP", "--json", json});
        QVERIFY(app.waitForStarted());
        // Still running after 1.5 seconds, so the signal arrives while the program waits.
        QVERIFY(!app.waitForFinished(1500)); // waiting for the server, or for its statement
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(app.processId()), signal);
        QVERIFY(app.waitForFinished(30000));
        // Uncancelled, the slow statement runs for many minutes: ending well within that shows the
        // cancel, with room for a loaded machine (a bound on speed belongs in the benchmarks).
        QVERIFY2(stopping.elapsed() < 10000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QByteArray err = app.readAllStandardError();
        QVERIFY2(err.contains(QStringLiteral("stopped by %1: no file was changed").arg(name).toUtf8()), err.constData());
        // Only report.json, hidden files included: the program left no scratch file behind.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.json"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }


    // --statement-timeout gives up a statement the server has not finished: exit status 1, the
    // reason, no file changed.
    void statementTimeoutGivesUpASlowStatement()
    {
        // The same slow database, with --statement-timeout 2. The 60-second wait leaves room for
        // the server to give up the statement.
        QTemporaryDir work;
        const QString json = work.filePath(QStringLiteral("report.json"));
        const QString slow = slowDatabase();
        QProcess app;
        app.setProcessEnvironment(batchEnvironment(test::firebirdPassword()));
        app.start(QStringLiteral(QUORVEL_APP),
                  {"--database", slow, "--from", "2024-01-01", "--to", "2024-03-31", "--company", "1",
                   "--gp-referral", "GP", "--consultant-referral", "GP", "--json", json, "--statement-timeout", "2"});
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        const QByteArray err = app.readAllStandardError();
        QVERIFY2(app.exitCode() == 1 && err.contains("The server did not finish a statement within 2 seconds "
                                                     "(--statement-timeout)"),
                 err.constData());
        // No report.json existed before, and none may exist after.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A server that stops answering in the middle of a statement: --statement-timeout asks it to
    // stop, and when not even that is answered, cuts the connection; the run ends with exit
    // status 1 and the reason.
    void statementTimeoutGivesUpASilentServer()
    {
        QTemporaryDir work;
        const QString json = work.filePath(QStringLiteral("report.json"));
        const QString slow = slowDatabase();
        // The part after the first colon of the server:path string, so the proxy's host/port form
        // can reach the same file. "h:/x/y.fdb" gives "/x/y.fdb".
        const QString path = slow.mid(slow.indexOf(QLatin1Char(':')) + 1);
        FreezingProxy proxy;
        QProcess app;
        app.setProcessEnvironment(batchEnvironment(test::firebirdPassword()));
        app.start(QStringLiteral(QUORVEL_APP),
                  {"--database", proxy.database(path), "--from", "2024-01-01", "--to", "2024-03-31", "--company", "1",
                   "--gp-referral", "GP", "--consultant-referral", "GP", "--json", json, "--statement-timeout", "4"});
        QVERIFY(app.waitForStarted());
        // Frozen once the server works on the report's statement.
        const QString running = QStringLiteral("set list on;\nselect count(*) as busy from mon$statements "
                                               "where mon$state = 1 and mon$attachment_id <> current_connection;\n");
        // Checked every 50 ms until the report's statement runs on the server, or until the
        // program has already ended.
        while (app.state() == QProcess::Running
               && !QString::fromLatin1(test::isql({slow}, running.toLatin1())).contains(QRegularExpression(QStringLiteral("BUSY\\s+[1-9]"))))
            app.waitForFinished(50);
        // The program must now give up after 4 seconds, first by asking the server to stop and
        // then by cutting the connection.
        proxy.freeze();
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        const QByteArray err = app.readAllStandardError();
        QVERIFY2(app.exitCode() == 1 && err.contains("The server did not finish a statement within 4 seconds "
                                                     "(--statement-timeout)"),
                 err.constData());
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A stop asked for while the run waits for a FIFO's reader ends it at once.
    void aSignalWhileWaitingForAFifoReader()
    {
        // The FIFO has no reader. --connect-timeout 3600 makes sure the timeout itself cannot end
        // the run first.
        QTemporaryDir work;
        const QString fifo = work.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess app;
        app.setProcessEnvironment(batchEnvironment(test::firebirdPassword()));
        app.start(QStringLiteral(QUORVEL_APP),
                  selection() << QStringLiteral("--json") << fifo << QStringLiteral("--connect-timeout")
                              << QStringLiteral("3600"));
        QVERIFY(app.waitForStarted());
        // Still running after three seconds, so the program is blocked waiting for a reader when
        // SIGTERM comes.
        QVERIFY(!app.waitForFinished(3000)); // the report is made, then the FIFO is waited for
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QByteArray err = app.readAllStandardError();
        QVERIFY2(err.contains("stopped by SIGTERM: no file was changed"), err.constData());
        // Only the FIFO remains: it was not replaced, and no scratch file was left.
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"fifo"});
    }

    // "(none)" and "(blank)" on the command line: --gp-referral-none (--consultant-referral-none)
    // counts the patients without a referral value, an empty --gp-referral "" those with the
    // empty one. Counted by hand in the fixture for the quarter: patient 1004 (South Mutual, no
    // referral) has treatments 10 (40.00) and 20 (66.00); 1005 (Avalon Health, '') has 11 (65.00).
    void noneAndBlankReferrals_data()
    {
        // A null entry in referrals stands for the -none options and an empty one for "". The
        // first row expects 27050 + 4000 + 6600 = 37650 cents. "none alone" expects patient 1004's
        // 40.00 + 66.00 = 10600 cents, over 2 treatments and 1 account.
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QStringList>("referrals"); // a null entry: the null value
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("accounts");
        QTest::newRow("the GP values and none: 4 + 2 treatments")
            << QStringList{"24", "23"}
            << QStringList{QString::fromUtf8("Dr Müller"), "Dr O'Neill", "Dr Patel", QString()} << qint64(6)
            << qint64(27050 + 4000 + 6600) << qint64(4);
        QTest::newRow("none alone") << QStringList{"24", "23"} << QStringList{QString()} << qint64(2) << qint64(10600)
                                    << qint64(1);
        QTest::newRow("the empty value alone, Avalon Health")
            << QStringList{"21"} << QStringList{QLatin1String("")} << qint64(1) << qint64(6500) << qint64(1);
        // Avalon Health's patient has the empty value, so asking for the null value finds nothing:
        // 0, 0, 0.
        QTest::newRow("none alone, Avalon Health: its patient's value is empty, not null")
            << QStringList{"21"} << QStringList{QString()} << qint64(0) << qint64(0) << qint64(0);
    }

    void noneAndBlankReferrals()
    {
        QFETCH(QStringList, companies);
        QFETCH(QStringList, referrals);
        QFETCH(qint64, num);
        QFETCH(qint64, cents);
        QFETCH(qint64, accounts);
        QStringList arguments{"--database", test::localDatabase(path_), "--from", "2024-01-01", "--to", "2024-03-31",
                              "--json", "-", "--selection-page", "--pdf", out_.filePath(QStringLiteral("none.pdf"))};
        for (const QString& company : companies)
            arguments << "--company" << company;
        // Each value goes to both the GP list and the consultant list, so both selections expect
        // the same figures.
        for (const QString& value : referrals) {
            if (value.isNull())
                arguments << "--gp-referral-none" << "--consultant-referral-none";
            else
                arguments << "--gp-referral" << value << "--consultant-referral" << value;
        }
        const Run run = runBatch(arguments);
        QVERIFY2(run.status == 0, run.err.constData());
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        const tiny::SelectionFigures expected{num, cents, accounts};
        QVERIFY(compareFigures(json["gp"].toObject(), expected));
        QVERIFY(compareFigures(json["consultant"].toObject(), expected));
        // The selection page names them as the lists show them.
        const QString page = simplified(test::pdfText(out_.filePath(QStringLiteral("none.pdf"))));
        // A null value is shown as "(none)", an empty one as "(blank)", and any other value as
        // itself.
        for (const QString& value : referrals)
            QVERIFY2(page.contains(value.isNull() ? QStringLiteral("(none)")
                                   : value.isEmpty() ? QStringLiteral("(blank)")
                                                     : value),
                     qPrintable(page));
    }

    // A database path with non-ASCII characters works also without any locale, as under cron:
    // the path goes to the client as UTF-8, said so, instead of through the locale's ASCII.
    void aNonAsciiPathWithoutLocale()
    {
        // Made under a plain name, then given the other (the tool that makes it is no part of the
        // program under test).
        const QString made = test::makePracticeDatabase(QStringLiteral("batch-tiny-utf8-path.fdb"));
        // The new name holds ü and é. Any file of that name is removed first, so the rename also
        // succeeds on a rerun.
        const QString path = QFileInfo(made).dir().filePath(QString::fromUtf8("batch-tiny-prüfung-é.fdb"));
        QFile::remove(path);
        QVERIFY(QFile::rename(made, path));
        QProcess app;
        QProcessEnvironment env = batchEnvironment(test::firebirdPassword());
        // With every locale variable removed, the program runs in the C locale, as under cron.
        for (const char* name : {"LC_ALL", "LANG", "LANGUAGE", "LC_CTYPE"})
            env.remove(QString::fromLatin1(name));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUORVEL_APP), QStringList{"--database", test::localDatabase(path), "--from",
                                                           "2024-01-01", "--to", "2024-03-31", "--company", "23",
                                                           "--company", "24", "--gp-referral", "Dr Patel",
                                                           "--consultant-referral", "Mr Hughes (Ortho)", "--json", "-"});
        QVERIFY(app.waitForFinished(60000));
        const QByteArray err = app.readAllStandardError();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, err.constData());
        const QJsonObject json = QJsonDocument::fromJson(app.readAllStandardOutput()).object();
        // Only the company figure is compared. Reaching the database and counting is enough here.
        QCOMPARE(json["companies"].toObject()["num"].toInteger(), tiny::quarter.company.num);
    }

    // A practice database whose columns are not of the types the report reads is refused on
    // connect, naming the table and the column, instead of a report of zeros.
    void oddSchemasAreRefused_data()
    {
        // Each row spoils one column of PATTREAT or HEALTHCO. PATPER always has the expected
        // types.
        QTest::addColumn<QByteArray>("pattreat");
        QTest::addColumn<QByteArray>("healthco");
        QTest::addColumn<QString>("message");
        const QByteArray pattreat = "accnumber integer, charge numeric(15,2), ishealthtreat char(1), dat_ timestamp";
        const QByteArray healthco = "comnumber integer not null, name varchar(40)";
        QTest::newRow("DAT_ as text")
            << QByteArray("accnumber integer, charge numeric(15,2), ishealthtreat char(1), dat_ varchar(20)")
            << healthco
            << "The practice database's column PATTREAT.DAT_ is VARCHAR(20), where the report needs a date or a "
               "timestamp";
        QTest::newRow("NAME as a text BLOB")
            << pattreat << QByteArray("comnumber integer not null, name blob sub_type text")
            << "The practice database's column HEALTHCO.NAME is a text BLOB, where the report needs text of CHAR "
               "or VARCHAR";
        QTest::newRow("ACCNUMBER with decimals")
            << QByteArray("accnumber numeric(9,2), charge numeric(15,2), ishealthtreat char(1), dat_ date")
            << healthco
            << "The practice database's column PATTREAT.ACCNUMBER is NUMERIC with 2 decimals, where the report "
               "needs a whole number";
        QTest::newRow("no DAT_ column") << QByteArray("accnumber integer, charge numeric(15,2), ishealthtreat char(1)")
                                        << healthco
                                        << "The practice database has no column PATTREAT.DAT_, which the report reads";
    }

    void oddSchemasAreRefused()
    {
        QFETCH(QByteArray, pattreat);
        QFETCH(QByteArray, healthco);
        QFETCH(QString, message);
        // The database has the one company, number 1, which the run selects.
        const QString database = test::makeScriptDatabase(
            QStringLiteral("batch-odd-schema.fdb"), "NONE",
            "create table healthco (" + healthco + ");\ncreate table pattreat (" + pattreat
                + ");\ncreate table patper (accnumber integer, comnumber integer, referral varchar(40));\n"
                  "insert into healthco (comnumber, name) values (1, 'Odd Mutual');\n");
        QTemporaryDir work;
        const QString json = work.filePath(QStringLiteral("report.json"));
        const Run run = runBatch({"--database", database, "--from", "2024-01-01", "--to", "2024-03-31", "--company",
                                  "1", "--gp-referral", "GP", "--consultant-referral", "GP", "--json", json});
        QVERIFY2(run.status == 1 && QString::fromUtf8(run.err).contains(message), run.err.constData());
        // The refusal comes before any output is made, so the JSON file never appears.
        QVERIFY(!QFile::exists(json));
    }

    // Firebird 3 takes at most 1,500 values in one IN-list; longer lists of referral values
    // give the figures of the whole list. The real values sit at the end, past the first
    // 1,500. (A company must exist, so the long company lists are tried in the statistics
    // test, through the report holder.)
    void longLists_data()
    {
        // 1,501 is one over the stated limit, and 5,000 is several times it.
        QTest::addColumn<int>("count");
        QTest::newRow("1,501 values") << 1501;
        QTest::newRow("5,000 values") << 5000;
    }

    void longLists()
    {
        QFETCH(int, count);
        QStringList arguments{"--database", test::localDatabase(path_), "--from", "2024-01-01", "--to", "2024-03-31",
                              "--json", "-"};
        // The filler values match no patient, and they carry apostrophes and commas. With a count
        // of 1,501 the GP list holds 1,502 values and the consultant list 1,501.
        for (int i = 0; i < count - 2; ++i)
            arguments << "--gp-referral"
                      << QStringLiteral("Nobody's, %1").arg(i) << "--consultant-referral"
                      << QStringLiteral("No one %1").arg(i);
        arguments << "--company" << "23" << "--company" << "24";
        for (const char* gp : {"Dr Müller", "Dr O'Neill", "Dr Patel"})
            arguments << "--gp-referral" << QString::fromUtf8(gp);
        for (const char* consultant : {"Mr Hughes (Ortho)", "Ms Khan (Derm)"})
            arguments << "--consultant-referral" << QString::fromUtf8(consultant);
        const Run run = runBatch(arguments);
        QVERIFY2(run.status == 0, run.err.constData());
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        // Only the real values match anything, so the figures must equal the quarter's.
        QVERIFY(compareSelections(json, tiny::quarter));
        if (QTest::currentTestFailed())
            return;
    }

    void helpPrintsTheUsage()
    {
        // --help alone, with no other option, must succeed and print the usage to standard output.
        const Run run = runBatch({QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains("--consultant-referral"));
    }
};

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(BatchReportTest)
#include "tst_batchreport_db.moc"
