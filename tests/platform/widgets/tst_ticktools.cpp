// The tick tools of a grid: All and None act on the rows the filter shows, "Ticked only" shows
// the ticked rows, and the count follows every change, saying when ticks are hidden and when
// nothing is ticked.
#include "TestSupport.h"
#include "platform/widgets/TickGrid.h"
#include "platform/widgets/TickTools.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace quorvel;

namespace {
// The fixture's columns and the field of its rows, each named once here.
const QString referralColumn = QStringLiteral("GPGridDBTableView1REFERRAL");
// The tick column shows no field, so it is found only by this exact name, as the grid test
// requires.
const QString tickColumn = QStringLiteral("SelectedGP");
const QString referralField = QStringLiteral("REFERRAL");

QList<GridColumn> referralColumns()
{
    // The tick column has neither header text nor field: it holds the ticks and no loaded value.
    return {{referralColumn, QStringLiteral("Referral"), referralField, 260}, {tickColumn, QString(), QString(), 76}};
}

// Referral values as the list delivers them: the null first, then the blank, then in order.
QList<QVariantList> referrals()
{
    // The first two rows are the null and the empty text, so the counts below include rows that
    // show only a grey mark.
    return {{QVariant()},
            {QString()},
            {QStringLiteral("Dr Müller")},
            {QStringLiteral("Dr O'Neill")},
            {QStringLiteral("Dr Patel")},
            {QStringLiteral("Mr Hughes (Ortho)")},
            {QStringLiteral("Ms Khan (Derm)")},
            {QStringLiteral("Self")}};
}

// Walks load indexes rather than view rows, so the list comes out ascending and includes rows the
// filter or Ticked only hides.
QList<int> tickedRecords(const TickGrid& grid)
{
    QList<int> ticked;
    for (int r = 0; r < grid.recordCount(); ++r)
        if (grid.isTicked(r))
            ticked << r;
    return ticked;
}

// Reads column 0 through the proxy, so only the rows that the filter and Ticked only leave are
// listed, in view order.
QStringList shownValues(const TickGrid& grid)
{
    QStringList shown;
    for (int row = 0; row < grid.proxy()->rowCount(); ++row)
        shown << grid.proxy()->index(row, 0).data().toString();
    return shown;
}
} // namespace

class TickToolsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and checks that no top-level window outlives it.
    void cleanup() { test::verifyNoWindowLeft(); }

    // Steps, each one character then its argument: "f" types a filter text, "a" presses All,
    // "n" None, "o" toggles "Ticked only", "t" toggles the box of a record (its load index).
    void toolsActOnShownRows_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("rowsShown");

        // Each row gives the steps, the load indexes ticked afterwards, the exact count text and
        // the number of rows the proxy shows.
        QTest::newRow("nothing ticked at load: the report needs one")
            << QStringList{} << QList<int>{} << QStringLiteral("0 of 8 ticked: the report needs at least one") << 8;
        QTest::newRow("All without a filter ticks every row, null and blank included")
            << QStringList{QStringLiteral("a")} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
            << QStringLiteral("8 of 8 ticked") << 8;
        // "dr" matches Dr Müller, Dr O'Neill and Dr Patel only, so All ticks load indexes 2, 3 and
        // 4.
        QTest::newRow("All under a filter ticks only the rows shown")
            << QStringList{QStringLiteral("fdr"), QStringLiteral("a")} << QList<int>{2, 3, 4}
            << QStringLiteral("3 of 8 ticked") << 3;
        // Narrowing to "patel" leaves one row shown; the other two ticked rows, 2 and 3, are
        // counted as hidden.
        QTest::newRow("a filter hiding two ticked rows says so")
            << QStringList{QStringLiteral("fdr"), QStringLiteral("a"), QStringLiteral("fpatel")} << QList<int>{2, 3, 4}
            << QStringLiteral("3 of 8 ticked; 2 ticked rows hidden by the filter") << 1;
        QTest::newRow("one hidden ticked row in the singular")
            << QStringList{QStringLiteral("t5"), QStringLiteral("t6"), QStringLiteral("fkhan")} << QList<int>{5, 6}
            << QStringLiteral("2 of 8 ticked; 1 ticked row hidden by the filter") << 1;
        // "m" matches Müller, Mr Hughes and Ms Khan (2, 5, 6). None unticks those three, leaving
        // 0, 1, 3, 4 and 7 ticked and all five hidden, with 3 rows shown.
        QTest::newRow("None under a filter keeps the hidden ticks")
            << QStringList{QStringLiteral("a"), QStringLiteral("fm"), QStringLiteral("n")} << QList<int>{0, 1, 3, 4, 7}
            << QStringLiteral("5 of 8 ticked; 5 ticked rows hidden by the filter") << 3;
        QTest::newRow("None without a filter unticks all")
            << QStringList{QStringLiteral("a"), QStringLiteral("n")} << QList<int>{}
            << QStringLiteral("0 of 8 ticked: the report needs at least one") << 8;
        QTest::newRow("Ticked only shows the ticked rows")
            << QStringList{QStringLiteral("t2"), QStringLiteral("t7"), QStringLiteral("o")} << QList<int>{2, 7}
            << QStringLiteral("2 of 8 ticked") << 2;
        // Ticked only leaves rows 2 and 7; "self" then hides row 2, so one row is shown and one
        // ticked row is hidden.
        QTest::newRow("Ticked only with a filter: the filter still hides")
            << QStringList{QStringLiteral("t2"), QStringLiteral("t7"), QStringLiteral("o"), QStringLiteral("fself")}
            << QList<int>{2, 7} << QStringLiteral("2 of 8 ticked; 1 ticked row hidden by the filter") << 1;
        // None unticks the two rows Ticked only was showing, so afterwards no row qualifies and
        // the proxy is empty.
        QTest::newRow("None under Ticked only empties the list")
            << QStringList{QStringLiteral("t2"), QStringLiteral("t7"), QStringLiteral("o"), QStringLiteral("n")}
            << QList<int>{} << QStringLiteral("0 of 8 ticked: the report needs at least one") << 0;
        QTest::newRow("Ticked only off again shows every row")
            << QStringList{QStringLiteral("t2"), QStringLiteral("o"), QStringLiteral("o")} << QList<int>{2}
            << QStringLiteral("1 of 8 ticked") << 8;
        QTest::newRow("a ticked then unticked box counts as not ticked")
            << QStringList{QStringLiteral("t3"), QStringLiteral("t3")} << QList<int>{}
            << QStringLiteral("0 of 8 ticked: the report needs at least one") << 8;
    }

    void toolsActOnShownRows()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, count);
        QFETCH(int, rowsShown);

        TickGrid grid(referralColumns());
        auto* tools = new TickTools(grid);
        grid.model()->load({referralField}, referrals());
        // Looked up by name rather than assumed to be column 1, so the steps follow the column
        // list.
        const int tickIndex = grid.model()->columnIndex(tickColumn);
        for (const QString& step : steps) {
            // Empty for the one-letter steps; for "f" the filter text, for "t" the load index.
            const QString argument = step.mid(1);
            switch (step.at(0).toLatin1()) {
            case 'f': grid.filterBox()->setText(argument); break;
            case 'a': tools->allButton()->click(); break;
            case 'n': tools->noneButton()->click(); break;
            case 'o': tools->tickedOnlyBox()->click(); break;
            // Toggles in the source model by load index, bypassing the view, so a step reaches the
            // same record whatever is filtered.
            case 't': grid.model()->toggle(argument.toInt(), tickIndex); break;
            default: QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        // The ticks, the label and the shown rows are checked together after all steps, so a stale
        // count is caught.
        QCOMPARE(tickedRecords(grid), ticked);
        QCOMPARE(tools->countLabel()->text(), count);
        QCOMPARE(grid.proxy()->rowCount(), rowsShown);
    }

    // A reload (a second login) starts every tick anew and the count with it.
    void reloadResetsTheCount()
    {
        TickGrid grid(referralColumns());
        auto* tools = new TickTools(grid);
        grid.model()->load({referralField}, referrals());
        tools->allButton()->click();
        QCOMPARE(tools->countLabel()->text(), QStringLiteral("8 of 8 ticked"));
        // A reload with only the first three rows (null, blank, Dr Müller) must leave every tick
        // unset and recount against 3.
        grid.model()->load({referralField}, referrals().mid(0, 3));
        QCOMPARE(tools->countLabel()->text(), QStringLiteral("0 of 3 ticked: the report needs at least one"));
        // Ticked only is off and the filter empty, so all three reloaded rows are shown.
        QCOMPARE(shownValues(grid).size(), 3);
    }

    // From the filter box, Tab walks All, None, Ticked only and then the list; Space on All
    // ticks the rows shown.
    void tabWalksTheToolsToTheList()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new TickGrid(referralColumns(), &window);
        // The tools are built after the grid is in the window, and the tab order checked below
        // must still run from the filter box through them to the view.
        auto* tools = new TickTools(*grid);
        layout->addWidget(grid);
        grid->model()->load({referralField}, referrals());
        window.resize(420, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->filterBox()->setFocus(Qt::TabFocusReason);
        // The focus order expected from the filter box: the three tools, then the view, with
        // nothing in between.
        const QList<QWidget*> expected{tools->allButton(), tools->noneButton(), tools->tickedOnlyBox(), grid->view()};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Three Backtabs walk back from the view through Ticked only and None to All, the reverse
        // of the order above.
        QTest::keyClick(grid->view(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), tools->allButton());
        // Space clicks the focused button; with no filter all 8 rows are shown, so all are ticked.
        QTest::keyClick(tools->allButton(), Qt::Key_Space);
        QCOMPARE(tickedRecords(*grid).size(), 8);
        window.close();
    }
};

// Builds the application and runs each private slot in turn, with cleanup after each one.
QTEST_MAIN(TickToolsTest)
#include "tst_ticktools.moc"
