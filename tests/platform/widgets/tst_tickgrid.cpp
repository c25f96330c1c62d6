// The tick grid: ticks per record by load index, whatever the view sorts or filters.
#include "TestSupport.h"
#include "platform/app/Look.h"
#include "platform/widgets/TickGrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

using namespace quorvel;

namespace {
// The fixture's columns and the fields of its rows, each named once here.
namespace column {
const QString number = QStringLiteral("Comnumber");
const QString name = QStringLiteral("InsDBTableView1NAME");
const QString ticked = QStringLiteral("Selected");
const QString referral = QStringLiteral("GPGridDBTableView1REFERRAL");
const QString tickedReferral = QStringLiteral("SelectedGP");
} // namespace column
namespace field {
const QString number = QStringLiteral("COMNUMBER");
const QString name = QStringLiteral("NAME");
const QString referral = QStringLiteral("REFERRAL");
// A column that shows a field is also found by the field's name in another case.
const QString nameInOtherCase = QStringLiteral("Name");
const QString referralInOtherCase = QStringLiteral("Referral");
} // namespace field

QList<GridColumn> companyColumns()
{
    return {{column::number, QStringLiteral("Internal #"), field::number, 87},
            {column::name, QStringLiteral("Insurance Company"), field::name, 166},
            {column::ticked, QStringLiteral("Selected"), QString(), 83}};
}

// Companies as the list delivers them: by name, a null name first.
QList<QVariantList> companies()
{
    return {{QVariant(), 7}, {QStringLiteral("North Care"), 24}, {QStringLiteral("South Mutual"), 23},
            {QStringLiteral("Zenith"), 1}};
}

// The contrast ratio of two colours as accessibility guidelines define it (WCAG 2): 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPoint centreOf(QTableView* view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}
} // namespace

class TickGridTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        test::verifyNoWindowLeft();
    }

    // The model keeps Qt's rules for models (indexes, row counts, signals around resets and
    // changes) through loading, ticking, clearing and loading again, and so does the sorting,
    // filtering view over it.
    void keepsTheRulesOfAModel()
    {
        TickGrid grid(companyColumns());
        QAbstractItemModelTester model(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester shown(grid.view()->model(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.model()->load({field::name, field::number}, companies());
        grid.model()->toggle(1, 2);
        grid.model()->setTick(2, 2, false);
        grid.model()->setTick(3, 2, true);
        grid.view()->sortByColumn(1, Qt::DescendingOrder);
        grid.filterBox()->setText(QStringLiteral("North"));
        grid.model()->toggle(1, 2);
        grid.filterBox()->clear();
        grid.model()->clear();
        QCOMPARE(grid.view()->model()->rowCount(), 0);
        grid.model()->load({field::name, field::number}, companies());
        QCOMPARE(grid.view()->model()->rowCount(), 4);
        QVERIFY(!grid.model()->value(1, 2).isValid()); // a new load starts every tick null
    }

    void columnsAreFoundByComponentOrFieldName()
    {
        TickGrid grid(companyColumns());
        grid.model()->load({field::name, field::number}, companies());
        QCOMPARE(grid.model()->columnIndex(column::ticked), 2);
        QCOMPARE(grid.model()->columnIndex(column::ticked.toLower()), -1); // tick column: exact name
        QCOMPARE(grid.model()->columnIndex(column::number), 0);
        QCOMPARE(grid.model()->columnIndex(field::nameInOtherCase), 1);
        QCOMPARE(grid.value(2, column::number).toInt(), 23);
        QVERIFY(grid.value(0, field::nameInOtherCase).isNull());
        QCOMPARE(grid.view()->model()->index(0, 1).data().toString(), QStringLiteral("(none)")); // null, greyed
    }

    // A null referral and an empty one are different values: each row shows a grey mark of its
    // own, while the value, the filter and the tick stay those of the field.
    void nullAndBlankAreToldApart_data()
    {
        QTest::addColumn<QVariant>("referral");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("kept");
        QTest::newRow("null: (none), greyed, not found by its mark") << QVariant() << "(none)" << true << "none" << false;
        QTest::newRow("empty text: (blank), greyed, not found by its mark")
            << QVariant(QString()) << "(blank)" << true << "blank" << false;
        QTest::newRow("a value that reads (none): itself, in black, found")
            << QVariant(QStringLiteral("(none)")) << "(none)" << false << "none" << true;
        QTest::newRow("ordinary value") << QVariant(QStringLiteral("Dr Patel")) << "Dr Patel" << false << "patel" << true;
    }

    void nullAndBlankAreToldApart()
    {
        QFETCH(QVariant, referral);
        QFETCH(QString, shown);
        QFETCH(bool, grey);
        QFETCH(QString, filter);
        QFETCH(bool, kept);
        TickGrid grid({{column::referral, QStringLiteral("Referral"), field::referral, 260},
                       {column::tickedReferral, QString(), QString(), 76}});
        grid.model()->load({field::referral}, {{referral}});
        const QModelIndex cell = grid.view()->model()->index(0, 0);
        QCOMPARE(cell.data().toString(), shown);
        QCOMPARE(cell.data(Qt::ForegroundRole).isValid(), grey);
        QCOMPARE(grid.value(0, field::referralInOtherCase), referral); // the value is the field's
        QCOMPARE(grid.value(0, field::referralInOtherCase).isNull(), referral.isNull());
        grid.filterBox()->setText(filter);
        QCOMPARE(grid.view()->model()->rowCount(), kept ? 1 : 0);
    }

    // The marks are read by people with weak sight too: at least 4.5:1 against the rows, the
    // alternate rows and the selection as the program's look draws them, and in italics, so
    // that they are not taken for disabled text.
    void marksAreReadable()
    {
        qApp->setStyleSheet(look::styleSheet());
        auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        TickGrid grid({{QStringLiteral("GPGridDBTableView1REFERRAL"), QStringLiteral("Referral"),
                        QStringLiteral("REFERRAL"), 260},
                       {QStringLiteral("SelectedGP"), QString(), QString(), 76}});
        grid.model()->load({QStringLiteral("REFERRAL")}, {{QVariant()}, {QVariant(QString())}});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.view()->selectRow(1);
        const QPalette palette = grid.view()->viewport()->palette();
        QVERIFY(palette.color(QPalette::Highlight) != palette.color(QPalette::Base)); // the look's own
        for (int row = 0; row < 2; ++row) {
            const QModelIndex cell = grid.view()->model()->index(row, 0);
            const QColor mark = cell.data(Qt::ForegroundRole).value<QColor>();
            QVERIFY(cell.data(Qt::FontRole).value<QFont>().italic());
            QVERIFY(mark != palette.color(QPalette::Disabled, QPalette::Text));
            for (const QPalette::ColorRole behind : {QPalette::Base, QPalette::AlternateBase, QPalette::Highlight}) {
                const double ratio = contrast(mark, palette.color(behind));
                if (ratio < 4.5)
                    QFAIL(qPrintable(QStringLiteral("row %1: contrast %2:1 against %3").arg(row).arg(ratio).arg(int(behind))));
            }
        }
    }

    // Numbers line up on the right; texts on the left.
    void alignment()
    {
        TickGrid grid(companyColumns());
        grid.model()->load({field::name, field::number}, companies());
        const auto align = [&](int column) {
            return Qt::Alignment(grid.view()->model()->index(1, column).data(Qt::TextAlignmentRole).toInt())
                 & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(align(0), Qt::AlignRight);
        QCOMPARE(align(1), Qt::AlignLeft);
    }

    // The grid is one stop of the window's tab order: Tab from it reaches the next widget, and
    // Space ticks the row that the arrow keys chose.
    void tabLeavesTheGridAndSpaceTicks()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new TickGrid(companyColumns(), &window);
        auto* after = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->model()->load({field::name, field::number}, companies());
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->filterBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid->view());
        QTest::keyClick(grid->view(), Qt::Key_Down);
        QTest::keyClick(grid->view(), Qt::Key_Space);
        const int row = grid->proxy()->mapToSource(grid->view()->currentIndex()).row();
        QCOMPARE(grid->value(row, column::ticked), QVariant(true));
        QTest::keyClick(grid->view(), Qt::Key_Tab); // not to the next cell: out of the grid
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), grid->view());
        window.close();
    }

    // The columns share the visible width in their design proportions, also once a scroll bar
    // takes its part of it after loading and when the window is widened.
    void columnsFillTheVisibleWidth()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new TickGrid(companyColumns());
        layout->addWidget(grid);
        window.resize(420, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QVariantList> many;
        for (int i = 0; i < 60; ++i)
            many.append({QStringLiteral("Company %1").arg(i), i});
        grid->model()->load({field::name, field::number}, many);
        for (int width : {420, 700}) {
            window.resize(width, 260);
            QTRY_VERIFY(grid->view()->verticalScrollBar()->isVisible());
            const int visible = grid->view()->viewport()->width();
            const QHeaderView* header = grid->view()->horizontalHeader();
            QTRY_COMPARE(header->length(), visible);
            QVERIFY(qAbs(header->sectionSize(0) - visible * 87 / 336) <= 1);
            QVERIFY(!grid->view()->horizontalScrollBar()->isVisible());
        }
    }

    void ticksStartNullAndToggleByClickAndSpace()
    {
        TickGrid grid(companyColumns());
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.model()->load({field::name, field::number}, companies());
        for (int r = 0; r < 4; ++r)
            QVERIFY(!grid.value(r, column::ticked).isValid());
        QCOMPARE(grid.view()->model()->index(1, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, centreOf(grid.view(), 1, 2));
        QCOMPARE(grid.value(1, column::ticked), QVariant(true));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, centreOf(grid.view(), 1, 2));
        QCOMPARE(grid.value(1, column::ticked), QVariant(false));

        grid.view()->setCurrentIndex(grid.view()->model()->index(3, 1));
        QTest::keyClick(grid.view(), Qt::Key_Space);
        QCOMPARE(grid.value(3, column::ticked), QVariant(true));
    }

    void sortingAndFilteringKeepLoadIndex()
    {
        TickGrid grid(companyColumns());
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.model()->load({field::name, field::number}, companies());

        grid.view()->sortByColumn(0, Qt::AscendingOrder); // by number: Zenith (1) first
        QCOMPARE(grid.view()->model()->index(0, 1).data().toString(), QStringLiteral("Zenith"));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, centreOf(grid.view(), 0, 2));
        QCOMPARE(grid.value(3, column::ticked), QVariant(true));

        grid.filterBox()->setText(QStringLiteral("south"));
        QCOMPARE(grid.view()->model()->rowCount(), 1);
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, centreOf(grid.view(), 0, 2));
        QCOMPARE(grid.value(2, column::ticked), QVariant(true));

        grid.filterBox()->setText(QStringLiteral("nothing like this"));
        QCOMPARE(grid.view()->model()->rowCount(), 0);
        QCOMPARE(grid.recordCount(), 4); // hidden rows still count
        QCOMPARE(grid.value(3, column::ticked), QVariant(true));
        QCOMPARE(grid.value(2, column::ticked), QVariant(true));
    }

    void reloadStartsEveryTickNullAgain()
    {
        TickGrid grid(companyColumns());
        grid.model()->load({field::name, field::number}, companies());
        grid.model()->toggle(0, 2);
        grid.model()->clear();
        QCOMPARE(grid.recordCount(), 0);
        grid.model()->load({field::name, field::number}, companies());
        QVERIFY(!grid.value(0, column::ticked).isValid());
    }
};

QTEST_MAIN(TickGridTest)
#include "tst_tickgrid.moc"
