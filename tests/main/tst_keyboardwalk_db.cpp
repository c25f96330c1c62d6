// The whole wizard from the keyboard alone: log in through both dialogs, tick on pages 1 to 3
// with the arrows and Space, Tab to Next, type the period on page 4 in the user's short date
// format, Tab to Report, read the preview and close it with Esc.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "login/TfrmLogIn.h"
#include "main/TfrmMain.h"
#include "platform/app/DatePicker.h"
#include "platform/app/PageControl.h"
#include "platform/app/TickGrid.h"
#include "platform/app/TreeView.h"
#include "platform/regional/RegionalSettings.h"
#include "platform/reporting/PreviewWindow.h"

#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace quorvel;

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
        // The chooser: Down to "Local", Down to its database, Enter. The credentials: the user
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
            press(Qt::Key_Down, 2);
            QCOMPARE(chooser.fileview->selected()->text(0), QStringLiteral("PRACTICE.GDB"));
            press(Qt::Key_Return);
        });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(loggedIn, 30000);
        QCOMPARE(userBefore, QStringLiteral("SYSDBA"));
        QVERIFY2(fakes.messages.informations.isEmpty(), qPrintable(fakes.messages.informations.join('\n')));
        QCOMPARE(w.statusText(), QStringLiteral("Connected to LOCALHOST:") + database_);
        w.activateWindow(); // what a window manager does when the dialogs close; offscreen has none
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // Page 1, companies by name: (none), Avalon Health, Beacon Assurance, North Care 24,
        // South Mutual 23. Tab passes the filter box and the tick tools to the list; the list is one
        // Tab stop; the next one is Next.
        QVERIFY(tabTo(w.Ins->view(), 6));
        tickRows({3, 4});
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w.next);
        press(Qt::Key_Space);
        QCOMPARE(w.cxPageControl1->activePageIndex(), 1);

        // Page 2, referral values: (none), (blank), Dr Müller, Dr O'Neill, Dr Patel, ...
        QVERIFY(tabTo(w.GPGrid->view(), 7));
        tickRows({4});
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w.next);
        press(Qt::Key_Space);
        QCOMPARE(w.cxPageControl1->activePageIndex(), 2);

        // Page 3: ..., Dr Patel, Mr Hughes (Ortho), Ms Khan (Derm), Self.
        QVERIFY(tabTo(w.ConsGrid->view(), 7));
        tickRows({5, 6});
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w.next);
        press(Qt::Key_Space);
        QCOMPARE(w.cxPageControl1->activePageIndex(), 3);

        // Page 4: past the period's presets, the period typed as the format writes it, Tab from
        // one picker to the next and on, past Back, to Report.
        QVERIFY(tabTo(w.StartDate, 5));
        typeText(start.toString(shortDateFormat));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w.Enddate);
        typeText(end.toString(shortDateFormat));
        QVERIFY(tabTo(w.cxButton1, 2));
        QCOMPARE(w.StartDate->date(), start);
        QCOMPARE(w.Enddate->date(), end);
        QCOMPARE(w.StartDate->text(), start.toString(shortDateFormat));
        QVERIFY(w.StartDate->rejection().isEmpty() && w.Enddate->rejection().isEmpty());

        // Report: the preview takes the keyboard, so Esc closes it at once.
        QMap<QString, QString> texts;
        bool closedByEscape = false;
        test::whenPreviewed(&context, [&](reporting::PreviewWindow& preview) {
            texts = test::printedTexts(preview.store().pages[0]);
            QVERIFY(focused() && preview.isAncestorOf(focused()));
            press(Qt::Key_Escape);
            closedByEscape = !preview.isVisible();
        });
        press(Qt::Key_Space);
        QVERIFY(closedByEscape);
        QVERIFY2(fakes.messages.errors.isEmpty(), qPrintable(fakes.messages.errors.join('\n')));

        // The figures of the typed period: the whole of 2024 (treatments on 31 December 2023
        // and 1 April 2024 tell it from the first quarter and from the default period).
        QCOMPARE(*w.CompanyNumbers, (QList<qint32>{24, 23}));
        QCOMPARE(*w.GPReferrals, QStringList{QStringLiteral("Dr Patel")});
        QCOMPARE(*w.ConsultantReferrals,
                 (QStringList{QStringLiteral("Mr Hughes (Ortho)"), QStringLiteral("Ms Khan (Derm)")}));
        const QString period = texts.value(QStringLiteral("QRLabel11"));
        QVERIFY2(period.contains(formatShortDate(start, regional)) && period.contains(formatShortDate(end, regional)),
                 qPrintable(period));
        QVERIFY2(texts.value(QStringLiteral("QRLabel12"))
                     .startsWith(QStringLiteral("During this period, this clinic performed a total of 18 treatments.")),
                 qPrintable(texts.value(QStringLiteral("QRLabel12"))));
        QCOMPARE(texts.value(QStringLiteral("QRDBText1")), QStringLiteral("10")); // treatments of 23 and 24
        QCOMPARE(texts.value(QStringLiteral("QRDBText2")), QStringLiteral("6"));  // their patients
        w.close();
    }
};

QTEST_MAIN(KeyboardWalkTest)
#include "tst_keyboardwalk_db.moc"
