// Printing from the preview through a real CUPS queue (scripts/print-queue adds one of the
// CUPS PDF driver): the printed file holds the preview's figures, and the printer setup's
// page range holds for the following prints of the same preview.
#include "FakeSeams.h"
#include "PrintedFigures.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "fixtures/TinyPractice.h"
#include "platform/app/ErrorHandler.h"
#include "platform/firebird/Database.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/ReportElements.h"
#include "report/TfrmReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

using namespace quorvel;
namespace tiny = quorvel::fixtures::tiny;

namespace {

QString text(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// The queue that scripts/print-queue adds: the CUPS PDF driver with a configuration of its
// own (cups-pdf:/NAME reads cups-pdf-NAME.conf), which numbers every file it writes.
const QString queueName = QStringLiteral("Quorvel-PDF");

// Where that queue writes the jobs of this user (its "Out" setting).
QString pdfFolder()
{
    QString folder;
    QFile conf(QStringLiteral("/etc/cups/cups-pdf-quorvel.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(conf.readAll()).split(u'\n'))
            if (line.startsWith(QStringLiteral("Out ")))
                folder = line.mid(4).trimmed();
    const QString user =
        qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME", QStringLiteral("root")));
    return folder.replace(QStringLiteral("${HOME}"), QDir::homePath())
        .replace(QStringLiteral("${USER}"), user);
}

QStringList pdfFiles()
{
    QStringList files;
    const QFileInfoList found =
        QDir(pdfFolder()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : found)
        files << file.filePath();
    return files;
}

// The PDF files of the jobs printed since `before` was taken, oldest first, once the queue
// is idle and at least `expected` of them are there (or a minute has passed).
QStringList printedSince(const QStringList& before, int expected)
{
    QStringList files;
    // Unsettled at the deadline: the caller's checks of the files say what is missing.
    [[maybe_unused]] const bool settled = QTest::qWaitFor(
        [&] {
            const bool busy = !test::toolOutput(QStringLiteral("lpstat"), {QStringLiteral("-o"), queueName})
                                   .trimmed()
                                   .isEmpty();
            files.clear();
            for (const QString& file : pdfFiles())
                if (!before.contains(file) && QFileInfo(file).size() > 0)
                    files << file;
            return !busy && files.size() >= expected;
        },
        60000);
    return files;
}

void removeAll(const QStringList& files)
{
    for (const QString& file : files)
        QFile::remove(file);
}

int pageCount(const QString& pdf)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    return pages.match(test::toolOutput(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// Previews the holder's report, runs `use` on the preview once its pages are all there, then
// closes it; a failure goes to the error box (the fake's list).
void whenPreviewed(std::unique_ptr<TfrmReport> holder, const std::function<void(reporting::PreviewWindow&)>& use)
{
    TfrmReport::preview(std::move(holder), nullptr, handleException);
    QVERIFY(test::previewed(use));
}

// Prints from the preview and waits until the print has gone out.
void print(reporting::PreviewWindow& preview)
{
    preview.action(reporting::PreviewWindow::Print)->trigger();
    QVERIFY(test::waitUntil([&] { return !preview.printing(); }));
}

} // namespace

class PrintQueueTest : public QObject {
    Q_OBJECT
    fb::Database db_;
    QString queue_;

    void select(TfrmReport& holder)
    {
        TfrmReport::Criteria criteria;
        criteria.CompanyInList = text(tiny::companyInList);
        criteria.GPInList = text(tiny::gpInList);
        criteria.ConsultantInList = text(tiny::consultantInList);
        criteria.CompanyNames = text(tiny::companyNames);
        const tiny::Date start = tiny::quarter.start, end = tiny::quarter.end;
        criteria.PeriodStart = QDateTime(QDate(start.year, start.month, start.day), QTime(0, 0));
        criteria.PeriodEnd = QDateTime(QDate(end.year, end.month, end.day), QTime(0, 0));
        holder.setCriteria(criteria);
    }

private slots:
    void initTestCase()
    {
        queue_ = queueName;
        QVERIFY2(test::toolOutput(QStringLiteral("lpstat"), {QStringLiteral("-v"), queue_})
                     .contains(QStringLiteral("cups-pdf:/quorvel")),
                 "no queue Quorvel-PDF: scripts/print-queue adds it");
        QVERIFY2(!pdfFolder().isEmpty(), "the queue's settings name no folder");
        // This queue is the default printer of this process, whatever the machine's is.
        qputenv("LPDEST", queue_.toLocal8Bit());
        QCOMPARE(QPrinterInfo::defaultPrinterName(), queue_);
        const QString path = test::makePracticeDatabase(QStringLiteral("printqueue-tiny.fdb"));
        db_.setDatabaseName(test::localDatabase(path));
        db_.setParam(QStringLiteral("user_name"), test::firebirdUser());
        db_.setParam(QStringLiteral("password"), test::firebirdPassword());
        db_.open();
    }

    void cleanup() { test::verifyNoWindowLeft(); }

    void printPrintsThePreviewsFigures()
    {
        test::FakeSeams fakes;
        auto holder = std::make_unique<TfrmReport>(db_, RegionalSettings{});
        select(*holder);
        QStringList shown;
        QString sent;
        const QStringList before = pdfFiles();
        whenPreviewed(std::move(holder), [&](reporting::PreviewWindow& preview) {
            for (const reporting::PageItem& item : preview.store().pages[0].texts())
                if (item.element.startsWith(QStringLiteral("QRDBText")) ||
                    item.element == elementName::QRLabel11)
                    shown << item.text;
            print(preview);
            sent = preview.messageText();
        });
        // The status line says where the job went.
        QCOMPARE(sent, QStringLiteral("Sent to Quorvel-PDF: 1 page"));
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join(u'\n')));
        QCOMPARE(shown.size(), 10);
        QVERIFY(shown.contains(test::dollars(*tiny::quarter.company.subtotalCents)));

        const QStringList printed = printedSince(before, 1);
        const auto tidy = qScopeGuard([&] { removeAll(printed); });
        QCOMPARE(printed.size(), 1);
        QCOMPARE(pageCount(printed[0]), 1);
        const QString printedText =
            test::toolOutput(QStringLiteral("pdftotext"), {printed[0], QStringLiteral("-")});
        for (const QString& figure : std::as_const(shown))
            QVERIFY2(printedText.contains(figure),
                     qPrintable(figure + QStringLiteral(" not in:\n") + printedText));
    }

    // A selection paragraph long enough to push the figures onto a second page; the printer
    // setup chooses pages 1 to 1, and that holds for the next two prints.
    void chosenPageRangeHoldsForTheFollowingPrints()
    {
        test::FakeSeams fakes;
        auto holder = std::make_unique<TfrmReport>(db_, RegionalSettings{});
        select(*holder);
        TfrmReport::Criteria criteria = holder->criteria();
        criteria.CompanyNames = QStringLiteral("Care Company Of A Long Name ").repeated(120);
        holder->setCriteria(criteria);
        const QStringList before = pdfFiles();
        int previewPages = 0;
        bool rangeChosen = false;
        whenPreviewed(std::move(holder), [&](reporting::PreviewWindow& preview) {
            previewPages = preview.store().pageCount();
            QObject context;
            test::whenModal<QPrintDialog>(&context, [&](QPrintDialog& dialog) {
                auto* range = dialog.findChild<QRadioButton*>(QStringLiteral("printRange"));
                auto* from = dialog.findChild<QSpinBox*>(QStringLiteral("from"));
                auto* to = dialog.findChild<QSpinBox*>(QStringLiteral("to"));
                if (range && from && to && range->isEnabled()) {
                    range->setChecked(true);
                    from->setValue(1);
                    to->setValue(1);
                    rangeChosen = true;
                }
                dialog.accept();
            });
            preview.action(reporting::PreviewWindow::PrinterSetup)->trigger();
            print(preview);
            print(preview);
        });
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join(u'\n')));
        QCOMPARE(previewPages, 2);
        QVERIFY(rangeChosen);

        const QStringList printed = printedSince(before, 2);
        const auto tidy = qScopeGuard([&] { removeAll(printed); });
        QCOMPARE(printed.size(), 2);
        for (const QString& file : printed) {
            QCOMPARE(pageCount(file), 1);
            // Page 1: the heading, not the figures that went on to page 2.
            const QString printedText =
                test::toolOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            QVERIFY2(printedText.contains(QStringLiteral("Quorvel Report for Insurance Activity")),
                     qPrintable(file));
            QVERIFY2(!printedText.contains(QStringLiteral("Value of treatments:")), qPrintable(file));
        }
    }

    void cleanupTestCase() { db_.close(); }
};

QTEST_MAIN(PrintQueueTest)
#include "tst_printqueue_db.moc"
