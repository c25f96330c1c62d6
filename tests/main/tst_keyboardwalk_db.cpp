// The whole wizard from the keyboard alone: log in through both dialogs, tick on pages 1 to 3
// with the arrows and Space, Tab to Next, type the period on page 4 in the user's short date
// format, Tab to Report, read the preview and close it with Esc; and the daily path, last
// month's report for the last selection saved as a PDF, counted in keystrokes.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "fixtures/TinyPractice.h"
#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TreeView.h"
#include "platform/regional/RegionalSettings.h"
#include "platform/reporting/PreviewWindow.h"
#include "report/ReportElements.h"

#include <QComboBox>
#include <QFileDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <set>

using namespace quorvel;
namespace tiny = fixtures::tiny;

namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}

void press(Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(focused(), key);
}

void typeText(const QString& text)
{
    QTest::keyClicks(focused(), text);
}

// Tab until focus reaches `target`, at most `limit` presses; false when it never does.
bool tabTo(QWidget* target, int limit)
{
    for (int i = 0; i < limit && focused() != target; ++i)
        press(Qt::Key_Tab);
    return focused() == target;
}

// Ticks the rows at these places of the focused grid's list (as shown, from the top).
void tickRows(const QList<int>& rows)
{
    int at = 0;
    press(Qt::Key_Home);
    for (int row : rows) {
        press(Qt::Key_Down, row - at);
        at = row;
        press(Qt::Key_Space);
    }
}

// The place of a value in a list as the server returns it (and the grid shows it, from the top).
int placeOf(int comNumber)
{
    const auto at = std::find_if(tiny::companyList.begin(), tiny::companyList.end(),
                                 [&](const tiny::CompanyListRow& row) { return row.comNumber == comNumber; });
    return int(at - tiny::companyList.begin());
}
int placeOf(std::string_view referral)
{
    const auto at = std::find_if(tiny::referralList.begin(), tiny::referralList.end(),
                                 [&](const char* row) { return row && referral == row; });
    return int(at - tiny::referralList.begin());
}

// What the walk ticks, as the fixture names it.
const std::set<int> companies{24, 23};
const std::set<std::string_view> gps{"Dr Patel"};
const std::set<std::string_view> consultants{"Mr Hughes (Ortho)", "Ms Khan (Derm)"};

// One page of ticks: its grid, how many Tabs at most reach its list, the places to tick.
struct TickPage {
    TickGrid* test::WizardParts::*grid;
    int tabsToList;
    QList<int> places;
};

QList<int> placesOf(const auto& values)
{
    QList<int> places;
    for (const auto& value : values)
        places.append(placeOf(value));
    std::sort(places.begin(), places.end());
    return places;
}

// The treatments and patients a selection counts, worked out from the fixture's rows: the
// insurance treatments in the period of the patients of a company whom `chosen` takes.
struct Counted {
    int treatments = 0;
    int patients = 0;
};

bool within(const tiny::Date& d, QDate start, QDate end)
{
    const QDate date(d.year, d.month, d.day);
    return date >= start && date <= end;
}

Counted counted(QDate start, QDate end, const std::function<bool(const tiny::Patient&)>& chosen)
{
    Counted c;
    std::set<int> accounts;
    for (const tiny::Treatment& t : tiny::treatments) {
        const auto patient = std::find_if(tiny::patients.begin(), tiny::patients.end(),
                                          [&](const tiny::Patient& p) { return p.accNumber == t.accNumber; });
        if (t.isHealthTreat == '1' && within(t.date, start, end) && patient->comNumber && chosen(*patient)) {
            ++c.treatments;
            accounts.insert(t.accNumber);
        }
    }
    c.patients = int(accounts.size());
    return c;
}

bool referredBy(const tiny::Patient& p, const std::set<std::string_view>& referrals)
{
    return p.referral && referrals.count(p.referral);
}

} // namespace

class KeyboardWalkTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QString database_;

private slots:
    void initTestCase()
    {
        database_ = test::makeLocalPractice(QStringLiteral("keyboardwalk"), config_.path());
    }

    void cleanup()
    {
        test::verifyNoWindowLeft();
    }

    void walk_data()
    {
        QTest::addColumn<QString>("shortDateFormat");
        QTest::newRow("the C locale's short date format") << RegionalSettings().shortDateFormat;
        QTest::newRow("month first, as in the United States") << "MM/dd/yyyy";
        QTest::newRow("dots, as in Germany") << "dd.MM.yyyy";
    }

    void walk()
    {
        QFETCH(QString, shortDateFormat);
        test::FakeSeams fakes(QDate(2025, 6, 1));
        RegionalSettings regional;
        regional.shortDateFormat = shortDateFormat;
        test::FixedRegional ownFormat(regional);
        ScopedSeams formatSeam(Seams{.regional = &ownFormat});
        const QDate start(2024, 1, 1), end(2024, 12, 31);
        // Each row is a first run: no last selection remembered by the row before.
        QFile::remove(config_.path() + QStringLiteral("/quorvel/quorvel.conf"));

        TfrmMain w;

        const test::WizardParts ui(w);
        // The chooser opens on the practice's current database (no login remembered): Enter.
        // The credentials: the user
        // typed over the selected "SYSDBA", Tab, the password, Enter.
        QString userBefore;
        bool loggedIn = false;
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
            QVERIFY(QTest::qWaitForWindowActive(&chooser));
            QCOMPARE(focused(), chooser.fileview);
            test::whenModal<TfrmDetails>(&context, [&](TfrmDetails& details) {
                QVERIFY(QTest::qWaitForWindowActive(&details));
                QCOMPARE(focused(), details.username);
                userBefore = details.username->selectedText();
                typeText(test::firebirdUser());
                press(Qt::Key_Tab);
                QCOMPARE(focused(), details.password);
                typeText(test::firebirdPassword());
                press(Qt::Key_Return);
                loggedIn = true;
            });
            QVERIFY(chooser.fileview->selected());
            QCOMPARE(chooser.fileview->selected()->text(0), QStringLiteral("PRACTICE.GDB"));
            QVERIFY(chooser.fileview->selected()->parent()->isExpanded());
            press(Qt::Key_Return);
        });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(loggedIn, 30000);
        QCOMPARE(userBefore, QStringLiteral("SYSDBA"));
        QVERIFY2(fakes.messages.informations.isEmpty(), qPrintable(fakes.messages.informations.join('\n')));
        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);
        w.activateWindow(); // what a window manager does when the dialogs close; offscreen has none
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // Pages 1 to 3: each opens with its list focused and its first row current and shown;
        // Enter presses Next. The lists show the values in the server's order.
        const TickPage pages[] = {
            {&test::WizardParts::Ins, 6, placesOf(companies)},
            {&test::WizardParts::GPGrid, 7, placesOf(gps)},
            {&test::WizardParts::ConsGrid, 7, placesOf(consultants)},
        };
        for (int page = 0; page < 3; ++page) {
            QCOMPARE(ui.cxPageControl1->activePageIndex(), page);
            QTableView* list = (ui.*pages[page].grid)->view();
            QCOMPARE(focused(), list);
            QCOMPARE(list->currentIndex().row(), 0);
            QVERIFY(list->selectionModel()->isRowSelected(0, {}));
            QVERIFY(tabTo(list, pages[page].tabsToList));
            tickRows(pages[page].places);
            press(Qt::Key_Return);
        }
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 3);

        // Page 4: it opens on the period's presets; past them, the period typed as the format
        // writes it, Tab from one picker to the next and on, past Back, to Report.
        QCOMPARE(focused(), ui.PeriodPreset);
        QVERIFY(tabTo(ui.StartDate, 5));
        typeText(start.toString(shortDateFormat));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), ui.Enddate);
        typeText(end.toString(shortDateFormat));
        QVERIFY(tabTo(ui.cxButton1, 2));
        QCOMPARE(ui.StartDate->date(), start);
        QCOMPARE(ui.Enddate->date(), end);
        QCOMPARE(ui.StartDate->text(), start.toString(shortDateFormat));
        QVERIFY(ui.StartDate->rejection().isEmpty() && ui.Enddate->rejection().isEmpty());

        // Report: the preview takes the keyboard, so Esc closes it at once.
        QMap<QString, QString> texts;
        bool closedByEscape = false;
        press(Qt::Key_Space);
        test::previewed([&](reporting::PreviewWindow& preview) {
            texts = test::printedTexts(preview.store().pages[0]);
            QVERIFY(focused() && preview.isAncestorOf(focused()));
            press(Qt::Key_Escape);
            closedByEscape = !preview.isVisible();
        });
        QVERIFY(closedByEscape);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));

        // The figures of the typed period, worked out from the fixture's rows: the whole of 2024
        // (treatments on 31 December 2023 and 1 April 2024 tell it from the first quarter and
        // from the default period).
        const QString period = texts.value(QString(quorvel::elementName::QRLabel11));
        QVERIFY2(period.contains(formatShortDate(start, regional)) && period.contains(formatShortDate(end, regional)),
                 qPrintable(period));
        const auto inPeriod = std::count_if(tiny::treatments.begin(), tiny::treatments.end(),
                                            [&](const tiny::Treatment& t) { return within(t.date, start, end); });
        QVERIFY2(texts.value(QString(quorvel::elementName::QRLabel12))
                     .startsWith(
                         QStringLiteral("During this period, this clinic performed a total of %1 treatments.")
                             .arg(inPeriod)),
                 qPrintable(texts.value(QString(quorvel::elementName::QRLabel12))));
        const Counted byCompany =
            counted(start, end, [](const tiny::Patient& p) { return companies.count(*p.comNumber) > 0; });
        const Counted byGp = counted(start, end, [](const tiny::Patient& p) { return referredBy(p, gps); });
        const Counted byConsultant =
            counted(start, end, [](const tiny::Patient& p) { return referredBy(p, consultants); });
        const std::pair<QLatin1StringView, int> figures[] = {
            {elementName::QRDBText1, byCompany.treatments},
            {elementName::QRDBText2, byCompany.patients},
            {elementName::QRDBText4, byGp.treatments},
            {elementName::QRDBText5, byGp.patients},
            {elementName::QRDBText7, byConsultant.treatments},
            {elementName::QRDBText8, byConsultant.patients}};
        for (auto [element, figure] : figures)
            QCOMPARE(texts.value(QString(element)), QString::number(figure));
        w.close();
    }

    // The daily task once the program has been used: last month's report for the same selection
    // as last time, saved as a PDF under the name the preview proposes, in at most eight
    // keystrokes (typing the password counts as one). The saved PDF's text is the batch report's
    // for the same selection and period.
    void lastMonthToPdfInEightKeystrokes()
    {
        const QDate today(2024, 4, 15), first(2024, 3, 1), last(2024, 3, 31);
        test::FakeSeams fakes(today);
        fakes.regional.value = RegionalSettings::cLocale(); // as the batch report below runs
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
        qputenv("HOME", home.path().toLocal8Bit());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        QFile::remove(config_.path() + QStringLiteral("/quorvel/quorvel.conf"));

        // Last time: a login, a selection, "Last month" and Report.
        {
            TfrmMain before;
            const test::WizardParts ui(before);
            before.skipStartLogin();
            before.show();
            before.Connect(QStringLiteral("LOCALHOST"), database_, test::firebirdUser(), test::firebirdPassword());
            for (int company : {23, 24})
                ui.Ins->model()->toggle(test::recordOf(ui.Ins, grid::comnumber, company), 2);
            ui.GPGrid->model()->toggle(test::recordOf(ui.GPGrid, QString(grid::field::referral), QStringLiteral("Dr Patel")), 1);
            ui.ConsGrid->model()->toggle(test::recordOf(ui.ConsGrid, QString(grid::field::referral), QStringLiteral("Self")), 1);
            for (int page = 0; page < 3; ++page)
                before.nextClick();
            test::choose(ui.PeriodPreset, QStringLiteral("Last month"));
            QCOMPARE(ui.StartDate->date(), first);
            ui.cxButton1->click();
            QVERIFY2(test::previewed(), qPrintable(fakes.messages.informations.join('\n')));
            before.close();
        }

        // Today: every key the user presses, in order.
        QStringList sequence;
        auto key = [&](const QString& name, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
            sequence << name;
            QTest::keyClick(focused(), k, modifiers);
        };
        TfrmMain w;
        const test::WizardParts ui(w);
        bool loggedIn = false;
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn& chooser) {
            QVERIFY(QTest::qWaitForWindowActive(&chooser));
            test::whenModal<TfrmDetails>(&context, [&](TfrmDetails& details) {
                QVERIFY(QTest::qWaitForWindowActive(&details));
                QCOMPARE(details.username->text(), test::firebirdUser());
                key(QStringLiteral("Tab"), Qt::Key_Tab);
                sequence << QStringLiteral("the password");
                QTest::keyClicks(focused(), test::firebirdPassword());
                key(QStringLiteral("Enter"), Qt::Key_Return);
                loggedIn = true;
            });
            key(QStringLiteral("Enter"), Qt::Key_Return); // the last database is selected
        });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(loggedIn, 30000);
        w.activateWindow(); // what a window manager does when the dialogs close; offscreen has none
        QVERIFY(QTest::qWaitForWindowActive(&w));
        key(QStringLiteral("Alt+L"), Qt::Key_L, Qt::AltModifier); // Last selection, with its period
        QTRY_VERIFY(ui.Ins->isTicked(test::recordOf(ui.Ins, grid::comnumber, 23)));
        QTRY_COMPARE(ui.StartDate->date(), first);
        QCOMPARE(ui.Enddate->date(), last);
        key(QStringLiteral("Ctrl+R"), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(test::waitUntil(
            [] { return test::shownPreview() && test::shownPreview()->previewWidget()->pageCount() > 0; }));
        reporting::PreviewWindow* preview = test::shownPreview();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        test::whenModal<QFileDialog>(&context, [&](QFileDialog& dialog) {
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTRY_VERIFY(focused() && dialog.isAncestorOf(focused())); // the file name, selected
            key(QStringLiteral("Enter"), Qt::Key_Return); // the proposed name
        });
        key(QStringLiteral("Ctrl+S"), Qt::Key_S, Qt::ControlModifier);
        const QString saved = home.filePath(QStringLiteral("Documents/Insurance statistics 2024-03.pdf"));
        QVERIFY(test::waitUntil([&] { return QFile::exists(saved); }));
        qInfo("%lld keystrokes: %s", qlonglong(sequence.size()), qPrintable(sequence.join(QStringLiteral(", "))));
        QVERIFY2(sequence.size() <= 8, qPrintable(sequence.join(QStringLiteral(", "))));
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));
        preview->close();
        w.close();

        // The batch report of the same selection and period, in the same (C) locale and with the
        // companies in the lists' order (by name): the same text.
        const QString batchPdf = home.filePath(QStringLiteral("batch.pdf"));
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        batch.setProcessEnvironment(env);
        batch.start(QStringLiteral(QUORVEL_APP),
                    {QStringLiteral("--database"), QStringLiteral("LOCALHOST:") + database_, QStringLiteral("--from"),
                     first.toString(Qt::ISODate), QStringLiteral("--to"), last.toString(Qt::ISODate),
                     QStringLiteral("--company"), QStringLiteral("24"), QStringLiteral("--company"), QStringLiteral("23"),
                     QStringLiteral("--gp-referral"), QStringLiteral("Dr Patel"), QStringLiteral("--consultant-referral"),
                     QStringLiteral("Self"), QStringLiteral("--pdf"), batchPdf});
        QVERIFY(batch.waitForFinished(120000));
        QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
        const auto text = [](const QString& pdf) {
            QProcess toText;
            toText.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            toText.waitForFinished(60000);
            return QString::fromUtf8(toText.readAllStandardOutput());
        };
        const QString wizardText = text(saved);
        QVERIFY2(wizardText.contains(formatShortDate(first, RegionalSettings::cLocale())), qPrintable(wizardText));
        const QStringList wizardLines = wizardText.split(QLatin1Char('\n'));
        const QStringList batchLines = text(batchPdf).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::min(wizardLines.size(), batchLines.size()); ++i)
            QCOMPARE(wizardLines[i], batchLines[i]);
        QCOMPARE(wizardLines.size(), batchLines.size());
    }
};

QTEST_MAIN(KeyboardWalkTest)
#include "tst_keyboardwalk_db.moc"
