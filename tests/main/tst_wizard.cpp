// The wizard window: start state, navigation, guidance texts, default period, closing.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "WizardSupport.h"
#include "Waiting.h"
#include "login/TfrmLogIn.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

namespace {

// What the memo says beside each page, word for word, the writer's "interested in.You" and
// "constitue" included.
const QString expectedGuidance[] = {
    QStringLiteral(
        "This wizard will guide you through grouping your data together to provide meaningful "
        "statistics. On this page please select the insurance company you are interested in.You may "
        "have more than one instance of an insurance company so please tick all that apply and then "
        "click Next"),
    QStringLiteral(
        "In this screen, please select ALL data that is classified as a GP referral. You may have "
        "multiple records (such as separate GP names) so please select all that apply and then click "
        "Next"),
    QStringLiteral(
        "Here, please select all referrals that can be classified as consultant. You may have "
        "multiple records that constitue a consultant referral (such as separate consultant names) "
        "so please select all that apply and click Next"),
    QStringLiteral(
        "Finally, please enter the date range you wish the statistics to be produced for then click "
        "\"Report\""),
};

} // namespace

class WizardTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    // QtTest calls this once before any test function, so every window these tests build reads and
    // writes its settings under config_, which the test object owns and which stays for the whole
    // run.
    void initTestCase()
    {
        // The window keeps its place in the user's settings: a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    // QtTest runs this after every test function, so each test is checked on its own for a window
    // it left behind.
    void cleanup()
    {
        test::verifyNoWindowLeft();
    }

    // The window as first built: on the first of four pages, with no login done and nothing
    // loaded.
    void startState()
    {
        // The fakes are declared before the window, so the window is destroyed first and never
        // outlives them.
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorvel Insurance Statistics"));
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 0);
        QVERIFY(!ui.back->isEnabled());
        QVERIFY(ui.next->isEnabled());
        QVERIFY(!ui.cxButton1->isEnabled());
        QCOMPARE(ui.Memo1->toPlainText(), expectedGuidance[0]);
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
        // No connection has been made, so none of the three lists has a record yet.
        for (const TickGrid* grid : {ui.Ins, ui.GPGrid, ui.ConsGrid})
            QCOMPARE(grid->recordCount(), 0);
        // The exact client size is part of the expected start state, not only the page and
        // buttons.
        QCOMPARE(w.size(), QSize(609, 400));
        QCOMPARE(ui.back->text(), QStringLiteral("< &Back"));
        QCOMPARE(ui.next->text(), QStringLiteral("&Next >"));
        QCOMPARE(ui.cxButton1->text(), QStringLiteral("&Report"));
    }

    // Each page shows its own text, whole, in the memo.
    void guidanceTexts_data()
    {
        // Each row gives the page index, 0 to 3, to reach before reading the memo.
        QTest::addColumn<int>("page");
        QTest::newRow("page 1, the companies") << 0;
        QTest::newRow("page 2, the GP referrals") << 1;
        QTest::newRow("page 3, the consultant referrals") << 2;
        QTest::newRow("page 4, the period") << 3;
    }

    void guidanceTexts()
    {
        QFETCH(int, page);
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        // Calls the Next handler directly, page times, so row "page 4" calls it three times to
        // reach index 3.
        for (int i = 0; i < page; ++i)
            w.nextClick();
        QCOMPARE(ui.cxPageControl1->activePageIndex(), page);
        QCOMPARE(ui.Memo1->toPlainText(), expectedGuidance[page]);
    }

    // Walks forward to the last page and back again, checking the page, all three buttons and the
    // memo at each step.
    void nextThenBackWalksAllPages()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        struct Expected {
            bool back, next, report;
            const QString* text;
        };
        // Back is disabled only on page 0; Next is disabled and Report enabled only on page 3.
        const Expected pages[] = {{false, true, false, &expectedGuidance[0]},
                                  {true, true, false, &expectedGuidance[1]},
                                  {true, true, false, &expectedGuidance[2]},
                                  {true, false, true, &expectedGuidance[3]}};
        auto check = [&](int index) {
            QCOMPARE(ui.cxPageControl1->activePageIndex(), index);
            QCOMPARE(ui.back->isEnabled(), pages[index].back);
            QCOMPARE(ui.next->isEnabled(), pages[index].next);
            QCOMPARE(ui.cxButton1->isEnabled(), pages[index].report);
            QCOMPARE(ui.Memo1->toPlainText(), *pages[index].text);
        };
        // Forward by real mouse clicks, so the buttons' enabled state matters as well as the
        // handlers.
        for (int i = 1; i <= 3; ++i) {
            QTest::mouseClick(ui.next, Qt::LeftButton);
            check(i);
        }
        w.nextClick(); // already on the last page: nothing happens
        check(3);
        for (int i = 2; i >= 0; --i) {
            QTest::mouseClick(ui.back, Qt::LeftButton);
            check(i);
        }
        // Calling the Back handler on the first page leaves it there, as Next does on the last.
        w.backClick();
        check(0);
    }

    // Leaving the last page by Back must undo what reaching it did: Report off again, Next on
    // again.
    void backFromLastPageDisablesReport()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(ui.next, Qt::LeftButton);
        QVERIFY(ui.cxButton1->isEnabled());
        w.backClick();
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 2);
        QVERIFY(!ui.cxButton1->isEnabled());
        QVERIFY(ui.next->isEnabled());
    }

    void memoNeverHoldsTwoTexts()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        for (int i = 0; i < 3; ++i)
            w.nextClick();
        w.backClick();
        // No guidance text has a line break, so a single block shows the memo was replaced, not
        // added to, on the way back.
        QCOMPARE(ui.Memo1->document()->blockCount(), 1);
        QCOMPARE(ui.Memo1->toPlainText(), expectedGuidance[2]);
    }

    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        // Both rows expect a start 364 days before today: from 1 March 2024 that crosses 29
        // February and lands on 3 March 2023, and from 15 June 2023 it lands on 16 June 2022.
        QTest::newRow("1 March 2024 (leap year)") << QDate(2024, 3, 1) << QDate(2023, 3, 3);
        QTest::newRow("15 June 2023") << QDate(2023, 6, 15) << QDate(2022, 6, 16);
    }

    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        // The fakes take the date the window is to treat as today.
        test::FakeSeams fakes(today);
        TfrmMain w;
        const test::WizardParts ui(w);
        QCOMPARE(ui.Enddate->date(), today);
        QCOMPARE(ui.StartDate->date(), start);
        // Both ends of the default period hold midnight, with no time of day.
        QCOMPARE(ui.StartDate->dateTime().time(), QTime(0, 0));
        QCOMPARE(ui.Enddate->dateTime().time(), QTime(0, 0));
    }

    void datePickersHoldWholeDatesAndNoLimits()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        // A time of 13:45 given with the date is dropped, leaving midnight.
        ui.StartDate->setDateTime(QDateTime(QDate(2020, 5, 6), QTime(13, 45)));
        QCOMPARE(ui.StartDate->dateTime().time(), QTime(0, 0));
        // A date as early as 30 December 1899 and as late as 2200 is kept as given, so neither
        // picker clamps to a range.
        ui.StartDate->setDate(QDate(1899, 12, 30));
        QCOMPARE(ui.StartDate->date(), QDate(1899, 12, 30));
        ui.Enddate->setDate(QDate(2200, 1, 1));
        QCOMPARE(ui.Enddate->date(), QDate(2200, 1, 1));
        // The pickers' places on page 4 are fixed to the pixel.
        QCOMPARE(ui.StartDate->geometry(), QRect(112, 40, 186, 23));
        QCOMPARE(ui.Enddate->geometry(), QRect(112, 89, 186, 23));
        // Shown in the short date format the report's period line uses (the C locale's default here).
        QCOMPARE(ui.Enddate->text(), QStringLiteral("01/01/2200"));
    }

    // The pickers take the short date format from the regional-settings seam, not from the
    // machine's locale.
    void datePickersShowTheRegionalShortDate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("day, month, year with slashes") << "dd/MM/yyyy" << "06/05/2020";
        QTest::newRow("ISO order") << "yyyy-MM-dd" << "2020-05-06";
        QTest::newRow("day first with dots, no leading zeros") << "d.M.yyyy" << "6.5.2020";
    }

    void datePickersShowTheRegionalShortDate()
    {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        test::FakeSeams fakes;
        // The format is set before the window is built, the only moment in this test when the
        // pickers can take it up.
        fakes.regional.value.shortDateFormat = format;
        TfrmMain w;
        const test::WizardParts ui(w);
        // The same date must show the same way in both pickers.
        for (DatePicker* picker : {ui.StartDate, ui.Enddate}) {
            picker->setDate(QDate(2020, 5, 6));
            QCOMPARE(picker->text(), shown);
        }
    }

    // Tab walks the page shown, each grid as one stop, then the enabled buttons in the order
    // Next, Back, Report, and comes round again.
    void tabOrder_data()
    {
        // Each row lists the stops by name in the order Tab must reach them from the first.
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("page 1: filter, tick tools, grid, Next")
            << 0 << QStringList{"Ins filter", "tickAll", "tickNone", "tickedOnly", "Ins grid", "next"};
        QTest::newRow("page 2: filter, tick tools, grid, Back, Next")
            << 1 << QStringList{"GPGrid filter", "tickAll", "tickNone", "tickedOnly", "GPGrid grid", "back", "next"};
        QTest::newRow("page 3: filter, tick tools, grid, Back, Next")
            << 2
            << QStringList{"ConsGrid filter", "tickAll", "tickNone", "tickedOnly", "ConsGrid grid", "back", "next"};
        QTest::newRow("page 4: the presets, the two dates, Back, Report")
            << 3 << QStringList{"PeriodPreset", "StartDate", "Enddate", "back", "cxButton1"};
    }

    void tabOrder()
    {
        QFETCH(int, page);
        QFETCH(QStringList, stops);
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        // Without this the first activation opens the login chooser, as
        // activationOpensTheChooserOnce shows, and it would take the focus this walk needs.
        w.skipStartLogin();
        // Pages are changed before the window is shown, so only the page under test is visible
        // when focus is set.
        for (int i = 0; i < page; ++i)
            QTest::mouseClick(ui.next, Qt::LeftButton);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A grid's filter box and view are named after the grid, any other widget by its object
        // name, and no focus at all as "nothing".
        auto nameOf = [&](QWidget* widget) {
            for (TickGrid* grid : {ui.Ins, ui.GPGrid, ui.ConsGrid}) {
                if (widget == grid->filterBox())
                    return grid->objectName() + QStringLiteral(" filter");
                if (widget == grid->view())
                    return grid->objectName() + QStringLiteral(" grid");
            }
            return widget ? widget->objectName() : QStringLiteral("nothing");
        };
        // Focus starts on the first stop of the page: the presets on page 4, the page's filter box
        // on the others.
        QWidget* first = page == 3 ? static_cast<QWidget*>(ui.PeriodPreset)
                                   : (page == 0 ? ui.Ins : page == 1 ? ui.GPGrid : ui.ConsGrid)->filterBox();
        first->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // One more pass than there are stops, so the last Tab must come back round to the first
        // stop.
        for (int i = 0; i <= stops.size(); ++i) {
            visited << nameOf(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, stops + QStringList{stops.first()});
        w.close();
    }

    // Every step names itself at the top, and every list heads its tick column alike.
    void stepTitles_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("page 1") << 0 << "Step 1 of 4: Insurance companies";
        QTest::newRow("page 2") << 1 << "Step 2 of 4: GP referral values";
        QTest::newRow("page 3") << 2 << "Step 3 of 4: Consultant referral values";
        QTest::newRow("page 4") << 3 << "Step 4 of 4: Reporting period";
    }

    void stepTitles()
    {
        QFETCH(int, page);
        QFETCH(QString, title);
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        // The title is looked for only inside the page's own widget, so a title shown on another
        // page does not count.
        const auto* shown = ui.cxPageControl1->widget(page)->findChild<QLabel*>(QStringLiteral("stepTitle"));
        QVERIFY(shown);
        QCOMPARE(shown->text(), title);
        if (page < 3) {
            const TickGrid* grid = page == 0 ? ui.Ins : page == 1 ? ui.GPGrid : ui.ConsGrid;
            // The tick column is the grid model's last column, whatever the number of data columns
            // before it.
            const int last = grid->model()->columnCount() - 1;
            QCOMPARE(grid->model()->headerData(last, Qt::Horizontal, Qt::DisplayRole).toString(),
                     QStringLiteral("Selected"));
        }
    }

    // On each page every button and check box has its own Alt+letter, and no two controls shown
    // together share one.
    void accessKeys_data()
    {
        QTest::addColumn<int>("page");
        // One row per page, named "page 1" to "page 4".
        for (int page = 0; page < 4; ++page)
            QTest::newRow(qPrintable(QStringLiteral("page %1").arg(page + 1))) << page;
    }

    void accessKeys()
    {
        QFETCH(int, page);
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        for (int i = 0; i < page; ++i)
            QTest::mouseClick(ui.next, Qt::LeftButton);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMap<QChar, QString> keys;
        auto take = [&](const QWidget* widget, const QString& text) {
            // The Alt letter is the character after the first ampersand; text ending in one has
            // none.
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text + QStringLiteral(" has no Alt key")));
            // Lowercased, so "&B" and "&b" count as the same key.
            const QChar key = text.at(amp + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("Alt+%1: %2 and %3").arg(key, keys.value(key), text)));
            keys.insert(key, text);
            Q_UNUSED(widget);
        };
        // Tool buttons are left out, so the tick tools need no Alt letter; hidden controls on
        // other pages are left out too.
        for (const QAbstractButton* button : w.findChildren<QAbstractButton*>())
            if (button->isVisible() && !qobject_cast<const QToolButton*>(button))
                take(button, button->text());
        // A label counts only when it has a buddy, as its Alt letter then moves the focus to that
        // control.
        for (const QLabel* label : w.findChildren<QLabel*>())
            if (label->isVisible() && label->buddy())
                take(label, label->text());
        // At least four keys must have been gathered, so a page with no checked controls cannot
        // pass.
        QVERIFY(keys.size() >= 4);
    }

    // Enter presses Next from a page's list, and Report is the default button on the last page.
    void enterPressesTheDefaultButton()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Return from page 1's list moves to page 2, and the focus goes to that page's list.
        ui.Ins->view()->setFocus();
        QTest::keyClick(ui.Ins->view(), Qt::Key_Return);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), ui.GPGrid->view());
        // Keypad Enter from the filter box must work like Return from the list.
        QTest::keyClick(ui.GPGrid->filterBox(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 3);
        // On the last page focus lands on the presets, and Report takes over as the default button
        // from Next.
        QCOMPARE(QApplication::focusWidget(), ui.PeriodPreset);
        QVERIFY(ui.cxButton1->isDefault() && !ui.next->isDefault());
        // Back with Alt+B, then the list of page 3 has the focus again.
        // (A button pressed by its Alt key clicks a moment later, as it shows itself pressed.)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(ui.cxPageControl1->activePageIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), ui.ConsGrid->view());
        // Back on page 3, Next is the default button again.
        QVERIFY(ui.next->isDefault());
        w.close();
    }

    // Ctrl+R does nothing while a list has no tick; Ctrl+Q and Ctrl+W close the window.
    void windowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W);
    }

    void windowKeys()
    {
        QFETCH(int, key);
        test::FakeSeams fakes;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The focus may be on no widget, so the key goes to the window then; with no tick, Ctrl+R
        // must neither change page nor show a message.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(ui.cxPageControl1->activePageIndex(), 0);
        QVERIFY(fakes.messages.informations.isEmpty());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key(key), Qt::ControlModifier);
        // QTRY_VERIFY waits, as the window may close only once the event loop has run.
        QTRY_VERIFY(!w.isVisible());
    }

    // The first activation opens the chooser, once: the activation when it closes and every
    // later one open nothing.
    void activationOpensTheChooserOnce()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        // Counts how many times a login chooser is shown as a modal window.
        int choosers = 0;
        QObject context;
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn&) { ++choosers; }); // then its close box
        w.show();
        // Showing the window opens the chooser once; the handler then closes it, and the test
        // waits until no modal window is left.
        QTRY_COMPARE(choosers, 1);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

        // A chooser opened by a later activation would be counted and closed here.
        test::whenModal<TfrmLogIn>(&context, [&](TfrmLogIn&) { ++choosers; });
        // A second window takes the activation away, so w's next activation is a later one, not
        // its first.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The count is still 1 after w is active again, so that later activation opened no
        // chooser, and no login happened.
        QCOMPARE(choosers, 1);
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
        w.close();
    }

    void closingWithoutConnection()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.skipStartLogin(); // no chooser: this window never logs in
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // close() returns true, so the window accepted being closed with no connection and showed
        // neither an error nor an information box.
        QVERIFY(w.close());
        QVERIFY(w.isHidden());
        QVERIFY(fakes.messages.errors.isEmpty());
        QVERIFY(fakes.messages.informations.isEmpty());
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
    }
};

// QTEST_MAIN builds the application and runs every private slot above in order, each *_data slot
// feeding its test's rows.
QTEST_MAIN(WizardTest)
#include "tst_wizard.moc"
