// The wizard window: start state, navigation, guidance texts, default period, closing.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "main/TfrmMain.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QComboBox>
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
private slots:
    void cleanup()
    {
        test::verifyNoWindowLeft();
    }

    void startState()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorvel Insurance Statistics"));
        QCOMPARE(w.cxPageControl1->activePageIndex(), 0);
        QVERIFY(!w.back->isEnabled());
        QVERIFY(w.next->isEnabled());
        QVERIFY(!w.cxButton1->isEnabled());
        QCOMPARE(w.Memo1->toPlainText(), expectedGuidance[0]);
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
        QVERIFY(w.ShowLogin);
        QVERIFY(w.FirstActivate);
        QVERIFY(w.CompanyNumbers && w.CompanyNumbers->isEmpty());
        QVERIFY(w.GPReferrals && w.GPReferrals->isEmpty());
        QVERIFY(w.ConsultantReferrals && w.ConsultantReferrals->isEmpty());
        QCOMPARE(w.size(), QSize(609, 400));
        QCOMPARE(w.back->text(), QStringLiteral("< Back"));
        QCOMPARE(w.next->text(), QStringLiteral("Next >"));
        QCOMPARE(w.cxButton1->text(), QStringLiteral("Report"));
    }

    // Each page shows its own text, whole, in the memo.
    void guidanceTexts_data()
    {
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
        for (int i = 0; i < page; ++i)
            w.nextClick();
        QCOMPARE(w.cxPageControl1->activePageIndex(), page);
        QCOMPARE(w.Memo1->toPlainText(), expectedGuidance[page]);
    }

    void nextThenBackWalksAllPages()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        struct Expected {
            bool back, next, report;
            const QString* text;
        };
        const Expected pages[] = {{false, true, false, &expectedGuidance[0]},
                                  {true, true, false, &expectedGuidance[1]},
                                  {true, true, false, &expectedGuidance[2]},
                                  {true, false, true, &expectedGuidance[3]}};
        auto check = [&](int index) {
            QCOMPARE(w.cxPageControl1->activePageIndex(), index);
            QCOMPARE(w.back->isEnabled(), pages[index].back);
            QCOMPARE(w.next->isEnabled(), pages[index].next);
            QCOMPARE(w.cxButton1->isEnabled(), pages[index].report);
            QCOMPARE(w.Memo1->toPlainText(), *pages[index].text);
        };
        for (int i = 1; i <= 3; ++i) {
            QTest::mouseClick(w.next, Qt::LeftButton);
            check(i);
        }
        w.nextClick(); // already on the last page: nothing happens
        check(3);
        for (int i = 2; i >= 0; --i) {
            QTest::mouseClick(w.back, Qt::LeftButton);
            check(i);
        }
        w.backClick();
        check(0);
    }

    void backFromLastPageDisablesReport()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.cxPageControl1->setActivePageIndex(3);
        QVERIFY(w.cxButton1->isEnabled());
        w.backClick();
        QCOMPARE(w.cxPageControl1->activePageIndex(), 2);
        QVERIFY(!w.cxButton1->isEnabled());
        QVERIFY(w.next->isEnabled());
    }

    void memoNeverHoldsTwoTexts()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        for (int i = 0; i < 3; ++i)
            w.nextClick();
        w.backClick();
        QCOMPARE(w.Memo1->document()->blockCount(), 1);
        QCOMPARE(w.Memo1->toPlainText(), expectedGuidance[2]);
    }

    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::newRow("1 March 2024 (leap year)") << QDate(2024, 3, 1) << QDate(2023, 3, 3);
        QTest::newRow("15 June 2023") << QDate(2023, 6, 15) << QDate(2022, 6, 16);
    }

    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        test::FakeSeams fakes(today);
        TfrmMain w;
        QCOMPARE(w.Enddate->date(), today);
        QCOMPARE(w.StartDate->date(), start);
        QCOMPARE(w.StartDate->dateTime().time(), QTime(0, 0));
        QCOMPARE(w.Enddate->dateTime().time(), QTime(0, 0));
    }

    void datePickersHoldWholeDatesAndNoLimits()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.StartDate->setDateTime(QDateTime(QDate(2020, 5, 6), QTime(13, 45)));
        QCOMPARE(w.StartDate->dateTime().time(), QTime(0, 0));
        w.StartDate->setDate(QDate(1899, 12, 30));
        QCOMPARE(w.StartDate->date(), QDate(1899, 12, 30));
        w.Enddate->setDate(QDate(2200, 1, 1));
        QCOMPARE(w.Enddate->date(), QDate(2200, 1, 1));
        QCOMPARE(w.StartDate->geometry(), QRect(112, 40, 186, 23));
        QCOMPARE(w.Enddate->geometry(), QRect(112, 89, 186, 23));
        // Shown in the short date format the report's period line uses (the C locale's default here).
        QCOMPARE(w.Enddate->text(), QStringLiteral("01/01/2200"));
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
        fakes.regional.value.shortDateFormat = format;
        TfrmMain w;
        for (DatePicker* picker : {w.StartDate, w.Enddate}) {
            picker->setDate(QDate(2020, 5, 6));
            QCOMPARE(picker->text(), shown);
        }
    }

    // Tab walks the page shown, each grid as one stop, then the enabled buttons in the order
    // Next, Back, Report, and comes round again.
    void tabOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("page 1: filter, tick tools, grid, Next")
            << 0 << QStringList{"Ins filter", "tickAll", "tickNone", "tickedOnly", "Ins grid", "next"};
        QTest::newRow("page 2: filter, tick tools, grid, Next, Back")
            << 1 << QStringList{"GPGrid filter", "tickAll", "tickNone", "tickedOnly", "GPGrid grid", "next", "back"};
        QTest::newRow("page 3: filter, tick tools, grid, Next, Back")
            << 2
            << QStringList{"ConsGrid filter", "tickAll", "tickNone", "tickedOnly", "ConsGrid grid", "next", "back"};
        QTest::newRow("page 4: the presets, the two dates, Back, Report")
            << 3 << QStringList{"PeriodPreset", "StartDate", "Enddate", "back", "cxButton1"};
    }

    void tabOrder()
    {
        QFETCH(int, page);
        QFETCH(QStringList, stops);
        test::FakeSeams fakes;
        TfrmMain w;
        w.ShowLogin = false;
        w.cxPageControl1->setActivePageIndex(page);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto nameOf = [&](QWidget* widget) {
            for (TickGrid* grid : {w.Ins, w.GPGrid, w.ConsGrid}) {
                if (widget == grid->filterBox())
                    return grid->objectName() + QStringLiteral(" filter");
                if (widget == grid->view())
                    return grid->objectName() + QStringLiteral(" grid");
            }
            return widget ? widget->objectName() : QStringLiteral("nothing");
        };
        QWidget* first = page == 3 ? static_cast<QWidget*>(w.PeriodPreset)
                                   : (page == 0 ? w.Ins : page == 1 ? w.GPGrid : w.ConsGrid)->filterBox();
        first->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i <= stops.size(); ++i) {
            visited << nameOf(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, stops + QStringList{stops.first()});
        w.close();
    }

    void activationRunsOnce()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.ShowLogin = false; // the chooser is the login tests' business
        w.FormActivate();
        QVERIFY(!w.FirstActivate);
        w.ShowLogin = true; // a later activation must not open the chooser (it would block here)
        w.FormActivate();
        w.FormActivate();
        QVERIFY(!w.FirstActivate);
    }

    void closingWithoutConnection()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.ShowLogin = false; // no chooser: this window never logs in
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.FirstActivate);
        QVERIFY(w.close());
        QVERIFY(fakes.messages.errors.isEmpty());
        QCOMPARE(w.statusText(), QStringLiteral("Not Connected"));
        QVERIFY(w.CompanyNumbers == nullptr);
    }
};

QTEST_MAIN(WizardTest)
#include "tst_wizard.moc"
