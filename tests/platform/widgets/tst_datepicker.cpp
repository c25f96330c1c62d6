// The date picker from the keyboard: digits typed from a click or from Tab, sections moved by
// typing and separators, Tab leaving, dates that do not exist refused where the user sees it,
// and the drop-down calendar.
#include "TestSupport.h"
#include "platform/app/Application.h"
#include "platform/widgets/DatePicker.h"
#include "platform/regional/RegionalSettings.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace quorvel;

namespace {

// A window with an edit before the picker and one after it, so that Tab has somewhere to go.
struct Form {
    QWidget window;
    // The before and after edits give Tab and Backtab a widget to leave from and one to land on;
    // typing() expects focus on after once a script's final Tab has left the picker.
    QLineEdit* before = new QLineEdit(&window);
    DatePicker* picker = new DatePicker(&window);
    QLineEdit* after = new QLineEdit(&window);

    // Builds the window, sets the format and then the date, and shows it, so callers only have to
    // wait for it to become active before sending keys.
    Form(const QString& format, const QDate& date)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(picker);
        layout->addWidget(after);
        // A fixed size keeps the width scanned by pointInSection() the same from run to run,
        // whatever the layout would otherwise give the picker.
        picker->setFixedSize(186, 23);
        picker->setDisplayFormat(format);
        picker->setDate(date);
        window.show();
    }
};

// A point inside a section of what the picker shows.
QPoint pointInSection(DatePicker* picker, int section)
{
    // Only the format is needed to find where a section starts, so a separate entry is built
    // rather than reading the picker's own state.
    const DateEntry entry(picker->displayFormat());
    // One character past the section's start lands the click inside it rather than on the
    // separator before it; if the year section starts at 6, as in "05/03/2024", the scan looks for
    // cursor position 7.
    const int wanted = entry.sectionStart(section) + 1;
    // Walks the picker's width pixel by pixel along its middle row and takes the first x where the
    // picker reports the wanted cursor position.
    for (int x = 0; x < picker->width(); ++x)
        if (picker->cursorPositionAt(QPoint(x, picker->height() / 2)) == wanted)
            return QPoint(x, picker->height() / 2);
    // No pixel maps to that position; typing() checks for a negative x before clicking.
    return QPoint(-1, -1);
}

// Types a script: text as it stands, and <Tab>, <Enter>, <Esc>, <BS>, <Up>, <Down>, <Left>,
// <Right> for those keys, each to whatever has focus.
[[nodiscard]] bool type(const QString& script)
{
    // Key names map to key codes, so "<Tab>" in a script sends Qt::Key_Tab.
    static const QMap<QString, Qt::Key> keys{{"Tab", Qt::Key_Tab},     {"Enter", Qt::Key_Return},
                                             {"Esc", Qt::Key_Escape},  {"BS", Qt::Key_Backspace},
                                             {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
                                             {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right}};
    for (qsizetype i = 0; i < script.size(); ++i) {
        // Focus is read again for every character because a Tab within the script moves it; in
        // "0101<Enter><Tab>" the digits and Enter go to the picker and the Tab leaves it.
        QWidget* focus = QApplication::focusWidget();
        // A script that finds nothing focused stops and returns false, and each caller wraps the
        // call in QVERIFY.
        VERIFY_OR_FALSE(focus);
        if (script[i] == u'<') {
            // For "<Tab>" starting at i, end is i + 4 and the name taken is the three characters
            // between the brackets.
            const qsizetype end = script.indexOf(u'>', i);
            QTest::keyClick(focus, keys.value(script.mid(i + 1, end - i - 1)));
            // Jumping to the closing bracket means the loop's increment resumes on the character
            // after it.
            i = end;
        } else {
            // Any other character is typed as it stands, separators included, so "31/12/2024"
            // sends the slashes as keys.
            QTest::keyClicks(focus, QString(script[i]));
        }
    }
    return true;
}

} // namespace

// Runs every date picker test against real widgets, so each test function builds its own Form,
// waits for it to become active and closes its window before returning.
class DatePickerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        applyLook(*qApp); // the calendar is measured with the look's frames and fonts
    }

    void cleanup()
    {
        // Every test function closes its form window, and this check fails any test that leaves
        // one open behind it.
        test::verifyNoWindowLeft();
    }

    void typing_data()
    {
        // Each row gives the display format, the date set beforehand, how focus enters, the keys
        // typed and the date, refusal and text expected afterwards.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("focus"); // "Tab", or "click" and the section clicked
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("result");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shown"); // the text once focus has left

        const QString dmy = QStringLiteral("dd/MM/yyyy");
        const QDate june15(2025, 6, 15);
        // Tab in from the edit before starts typing on the first section; eight digits fill day,
        // month and year and move on by themselves.
        QTest::newRow("Tab in, digits only, Tab out") << dmy << june15 << "Tab" << "01012024<Tab>"
                                                      << QDate(2024, 1, 1) << false << "01/01/2024";
        QTest::newRow("Tab in, with the separators typed too") << dmy << june15 << "Tab" << "31/12/2024<Tab>"
                                                               << QDate(2024, 12, 31) << false << "31/12/2024";
        QTest::newRow("click into the day, then digits") << dmy << june15 << "click 0" << "31122024<Tab>"
                                                         << QDate(2024, 12, 31) << false << "31/12/2024";
        // Clicking inside the year section starts typing there, so the day and month of 15 June
        // are kept.
        QTest::newRow("click into the year: only the year changes")
            << dmy << june15 << "click 2" << "2023<Tab>" << QDate(2023, 6, 15) << false << "15/06/2023";
        QTest::newRow("one-digit sections closed by separators") << dmy << june15 << "Tab" << "1/2/2024<Tab>"
                                                                 << QDate(2024, 2, 1) << false << "01/02/2024";
        // No day begins with 4 and a second digit, so 4 ends the day and 5 becomes the month; the
        // year stays 2025, giving 4 May 2025.
        QTest::newRow("a first digit no second can follow moves on") << dmy << june15 << "Tab" << "45<Tab>"
                                                                     << QDate(2025, 5, 4) << false << "04/05/2025";
        // With February still in the month section, 31 is held while typing goes on, and only once
        // 12 is typed does 31 December 2024 come about.
        QTest::newRow("31 while the month says February, then December")
            << dmy << QDate(2024, 2, 10) << "Tab" << "3112<Tab>" << QDate(2024, 12, 31) << false << "31/12/2024";
        // Two digits and Tab in the four-digit year section are taken as 2024.
        QTest::newRow("two-digit year in a four-digit section") << dmy << june15 << "Tab" << "1/1/24<Tab>"
                                                                << QDate(2024, 1, 1) << false << "01/01/2024";
        // Enter takes day and month 01/01 with the year still 2025, and the Tab after it only
        // moves focus.
        QTest::newRow("Enter takes a part-typed date") << dmy << june15 << "Tab" << "0101<Enter><Tab>"
                                                       << QDate(2025, 1, 1) << false << "01/01/2025";
        QTest::newRow("Backspace forgets the section's digits") << dmy << june15 << "Tab" << "0<BS>2<Tab>"
                                                                << QDate(2025, 6, 2) << false << "02/06/2025";
        // Esc drops the typed 0101, so the date and text stay those of 15 June 2025.
        QTest::newRow("Esc forgets the typing") << dmy << june15 << "Tab" << "0101<Esc><Tab>" << june15 << false
                                                << "15/06/2025";
        // Right moves from the day to the month section, and Up steps June to July.
        QTest::newRow("Up steps the month") << dmy << june15 << "Tab" << "<Right><Up><Tab>"
                                            << QDate(2025, 7, 15) << false << "15/07/2025";
        // Down on day 1 wraps to 30 within June rather than going back into May.
        QTest::newRow("Down on the first wraps to the month's last day")
            << dmy << QDate(2025, 6, 1) << "Tab" << "<Down><Tab>" << QDate(2025, 6, 30) << false << "30/06/2025";
        // Refused rows keep the starting date, show its text again and expect one entryRejected
        // signal.
        QTest::newRow("31 February refused: the date stays") << dmy << june15 << "Tab" << "31022024<Tab>"
                                                             << june15 << true << "15/06/2025";
        QTest::newRow("month 13 refused") << dmy << june15 << "Tab" << "0113<Tab>" << june15 << true
                                          << "15/06/2025";
        QTest::newRow("day 0 refused") << dmy << june15 << "Tab" << "00<Tab>" << june15 << true << "15/06/2025";
        // Clicking into the year and typing only three digits before Tab is refused rather than
        // padded.
        QTest::newRow("three-digit year refused") << dmy << june15 << "click 2" << "202<Tab>" << june15 << true
                                                  << "15/06/2025";
        QTest::newRow("month first (MM/dd/yyyy)") << QStringLiteral("MM/dd/yyyy") << june15 << "Tab"
                                                  << "12/31/2024<Tab>" << QDate(2024, 12, 31) << false
                                                  << "12/31/2024";
        QTest::newRow("year first (yyyy-MM-dd)") << QStringLiteral("yyyy-MM-dd") << june15 << "Tab"
                                                 << "2024-01-01<Tab>" << QDate(2024, 1, 1) << false << "2024-01-01";
        QTest::newRow("dots and unpadded display (d.M.yyyy)") << QStringLiteral("d.M.yyyy") << june15 << "Tab"
                                                              << "31.12.2024<Tab>" << QDate(2024, 12, 31) << false
                                                              << "31.12.2024";
        // Backtab from the edit after the picker enters on the year section, so only the year
        // changes.
        QTest::newRow("Backtab starts on the last section") << dmy << june15 << "Backtab" << "2020<Tab>"
                                                            << QDate(2020, 6, 15) << false << "15/06/2020";
    }

    void typing()
    {
        QFETCH(QString, format);
        QFETCH(QDate, start);
        QFETCH(QString, focus);
        QFETCH(QString, keys);
        QFETCH(QDate, result);
        QFETCH(bool, refused);
        QFETCH(QString, shown);

        Form form(format, start);
        // Key clicks and focus checks need the window to be active first.
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // The spy is attached before focus enters, so any rejection from the typing is counted.
        QSignalSpy refusals(form.picker, &DatePicker::entryRejected);
        if (focus == QLatin1String("Tab")) {
            form.before->setFocus();
            QTest::keyClick(form.before, Qt::Key_Tab);
        } else if (focus == QLatin1String("Backtab")) {
            form.after->setFocus();
            QTest::keyClick(form.after, Qt::Key_Backtab);
        } else {
            // "click 2" splits on the space into "2", giving section index 2.
            const QPoint at = pointInSection(form.picker, focus.section(u' ', 1).toInt());
            QVERIFY(at.x() >= 0);
            QTest::mouseClick(form.picker, Qt::LeftButton, {}, at);
        }
        // Typing must reach the picker, whichever way focus entered.
        QCOMPARE(QApplication::focusWidget(), form.picker);
        QVERIFY(type(keys));

        // Every script ends with Tab, so focus must have moved on to the after edit.
        QCOMPARE(QApplication::focusWidget(), form.after); // Tab left the picker
        QCOMPARE(form.picker->date(), result);
        QCOMPARE(form.picker->text(), shown);
        QCOMPARE(refusals.size(), refused ? 1 : 0);
        QCOMPARE(!form.picker->rejection().isEmpty(), refused);
        if (refused) { // said where the user looks: on the picker, naming the date that stays
            QVERIFY2(form.picker->rejection().contains(QStringLiteral("is not a date")),
                     qPrintable(form.picker->rejection()));
            // The message must name the date that stays, such as "15/06/2025", not what was typed.
            QVERIFY(form.picker->rejection().contains(shown));
            QCOMPARE(form.picker->toolTip(), form.picker->rejection());
            // The next good entry clears it.
            form.picker->setFocus(Qt::TabFocusReason);
            // Typing starts on the first section, as after Tab in, so these eight digits give 1
            // January 2000 and must clear the refusal.
            QVERIFY(type(QStringLiteral("01012000<Tab>")));
            QCOMPARE(form.picker->date(), QDate(2000, 1, 1));
            QVERIFY(form.picker->rejection().isEmpty());
        }
        form.window.close();
    }

    // In the user's own locale, as the wizard sets its pickers up (the short date format of
    // the session's regional settings, the calendar in the session's language): the same keys
    // in that locale's order, and the same moves in the drop-down calendar, give the same
    // dates as in en_GB. Each row runs this test again in a process started in its locale.
    void sessionLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format"); // what the session's settings give the pickers
        QTest::addColumn<QString>("keys");   // 31 December 2024, typed in the locale's order
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("afterCalendar"); // Right, Down, Enter in the calendar: 8 January 2025

        QTest::newRow("en_GB") << "en_GB.UTF-8" << "dd/MM/yyyy" << "31/12/2024<Tab>" << "31/12/2024"
                               << "08/01/2025";
        QTest::newRow("de_DE") << "de_DE.UTF-8" << "dd.MM.yyyy" << "31.12.2024<Tab>" << "31.12.2024"
                               << "08.01.2025";
        QTest::newRow("en_US, month first") << "en_US.UTF-8" << "MM/dd/yyyy" << "12/31/2024<Tab>" << "12/31/2024"
                                            << "01/08/2025";
        QTest::newRow("ja_JP, year first") << "ja_JP.UTF-8" << "yyyy'年'MM'月'dd'日'" << "2024/12/31<Tab>"
                                           << "2024年12月31日" << "2025年01月08日";
    }

    void sessionLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, afterCalendar);
        // The parent process has a different LC_ALL, so it only starts a child for the row and
        // checks its result; the child, started with LC_ALL set to the row's locale, skips this
        // branch.
        if (qEnvironmentVariable("LC_ALL") != locale) {
            // Not yet in the row's locale: this row again, in a process started in it.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LANG"), locale);
            env.insert(QStringLiteral("LC_ALL"), locale);
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // QtTest reads "function:tag" on the command line as running just that row of that
            // function.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("sessionLocale:") + QString::fromLatin1(QTest::currentDataTag())});
            // The child is given two minutes before the row counts as failed.
            QVERIFY2(child.waitForFinished(120000), "the test in the row's locale did not end");
            const QString output = QString::fromLocal8Bit(child.readAll());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
            // Besides a normal exit with code zero, the child's output must show a PASS line for
            // this exact row.
            QVERIFY2(output.contains(QStringLiteral("PASS   : DatePickerTest::sessionLocale(") +
                                     QString::fromLatin1(QTest::currentDataTag()) + u')'),
                     qPrintable(output));
            // The parent's row ends here; all widget checks ran in the child.
            return;
        }

        // The session's regional settings must produce the row's format; otherwise the picker
        // would be set up with a format the row did not describe.
        QCOMPARE(RegionalSettings::fromSystem().shortDateFormat, format);
        Form form(format, QDate(2025, 6, 15));
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.before->setFocus();
        QTest::keyClick(form.before, Qt::Key_Tab);
        QVERIFY(type(keys));
        // Whatever the order of sections in this locale, the keys must give 31 December 2024.
        QCOMPARE(form.picker->date(), QDate(2024, 12, 31));
        QCOMPARE(form.picker->text(), shown);
        QVERIFY(form.picker->rejection().isEmpty());

        // The calendar opens on the picker's date, whichever day its weeks start on here.
        form.picker->setFocus(Qt::TabFocusReason);
        // Alt+Down opens the drop-down calendar.
        QTest::keyClick(form.picker, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(form.picker->calendarPopup() && form.picker->calendarPopup()->isVisible());
        QCOMPARE(form.picker->calendarWidget()->selectedDate(), QDate(2024, 12, 31));
        // Every day and every day's name shows whole, in this language's names and fonts.
        auto* view = form.picker->calendarWidget()->findChild<QTableView*>();
        QVERIFY(view);
        // Every cell, including the row of day names, must sit fully inside the viewport.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                const QModelIndex cell = view->model()->index(r, c);
                QVERIFY2(view->viewport()->rect().contains(view->visualRect(cell)),
                         qPrintable(QStringLiteral("\"%1\" is cut").arg(cell.data().toString())));
            }
        // From 31 December 2024, Right moves to 1 January 2025, Down a week on to 8 January, and
        // Return picks it.
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key);
        // Picking a day closes the drop-down and sets the picker's date.
        QVERIFY(!form.picker->calendarPopup()->isVisible());
        QCOMPARE(form.picker->date(), QDate(2025, 1, 8));
        QCOMPARE(form.picker->text(), afterCalendar);
        form.window.close();
    }

    // The entry's sections follow the format's order; week days and month names become digits.
    void entrySections_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("dd/MM/yyyy") << "dd/MM/yyyy" << "05/03/2024";
        QTest::newRow("M/d/yy") << "M/d/yy" << "03/05/24";
        QTest::newRow("yyyy. MM. dd.") << "yyyy. MM. dd." << "2024. 03. 05.";
        // The week day is dropped and the month name becomes two digits, leaving the three
        // sections day, month and year.
        QTest::newRow("dddd, d MMMM yyyy: no week day, the month as digits") << "dddd, d MMMM yyyy" << "05 03 2024";
        QTest::newRow("quoted text stays") << "d 'de' MMMM 'de' yyyy" << "05 de 03 de 2024";
        // A format with no date fields falls back to day, month and year with slashes.
        QTest::newRow("no date in it: day, month, year") << "hh:mm" << "05/03/2024";
    }

    void entrySections()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        // The entry is built from the format alone, without a widget.
        DateEntry entry(format);
        // 5 March 2024 has a single-digit day and month, which shows each section padded to two
        // digits in the expected text.
        entry.start(QDate(2024, 3, 5));
        QCOMPARE(entry.text(), text);
        // Each format, including the one with no date fields, yields exactly three sections.
        QCOMPARE(entry.sectionCount(), 3);
    }

    // The drop-down calendar shows every row of the month whole, picks a day with Enter and
    // leaves the date alone on Esc.
    void dropDownCalendar()
    {
        Form form(QStringLiteral("dd/MM/yyyy"), QDate(2025, 3, 15)); // March 2025 spans six weeks
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.picker->setFocus(Qt::TabFocusReason);
        // Alt+Down opens the drop-down with the picker's date selected.
        QTest::keyClick(form.picker, Qt::Key_Down, Qt::AltModifier);
        QFrame* popup = form.picker->calendarPopup();
        QVERIFY(popup && popup->isVisible());
        auto* view = form.picker->calendarWidget()->findChild<QTableView*>();
        QVERIFY(view);
        const int rows = view->model()->rowCount();
        QCOMPARE(rows, 7); // the day names and six weeks
        // The view's bottom-right corner, mapped into the drop-down's coordinates, must fall
        // inside the drop-down, so no week row is cut off at its bottom.
        QVERIFY2(popup->rect().contains(view->mapTo(popup, view->rect().bottomRight())),
                 qPrintable(QStringLiteral("the calendar's view reaches %1, the drop-down ends at %2")
                                .arg(view->mapTo(popup, view->rect().bottomRight()).y())
                                .arg(popup->height())));
        // Each row must be at least as high as a line of the view's text.
        const int text = view->fontMetrics().height();
        for (int r = 0; r < rows; ++r) {
            // Column 0 is enough to measure each row's height and place.
            const QRect cell = view->visualRect(view->model()->index(r, 0));
            QVERIFY2(cell.height() >= text, qPrintable(QStringLiteral("row %1 is %2 high for text %3 high")
                                                           .arg(r)
                                                           .arg(cell.height())
                                                           .arg(text)));
            QVERIFY2(view->viewport()->rect().contains(cell), qPrintable(QStringLiteral("row %1 is cut").arg(r)));
        }
        // Right moves from 15 to 16 March, and Return picks it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(form.picker->date(), QDate(2025, 3, 16));
        // Focus returns to the picker once the drop-down closes.
        QCOMPARE(QApplication::focusWidget(), form.picker);

        // F4 opens the drop-down as Alt+Down does.
        QTest::keyClick(form.picker, Qt::Key_F4);
        QVERIFY(popup->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Right then Esc closes the drop-down without taking 17 March, so the date stays 16 March.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(form.picker->date(), QDate(2025, 3, 16));
        form.window.close();
    }
};

// The generated main runs the whole class and reads the "function:tag" argument that
// sessionLocale() passes to its child process.
QTEST_MAIN(DatePickerTest)
#include "tst_datepicker.moc"
