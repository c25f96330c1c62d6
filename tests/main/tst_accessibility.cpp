// The wizard, the database chooser and the credentials dialog as a screen reader meets them,
// through Qt's accessibility interfaces: every control that takes the focus has a name, and a
// list's tick cells say that they are checked and that they can be toggled.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "login/TfrmLogIn.h"
#include "main/GridColumns.h"
#include "main/TfrmMain.h"
#include "platform/app/Application.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quorvel;

namespace {

// "PeriodPreset (QComboBox)" for each focusable widget of `window` that has no accessible name.
QStringList unnamed(const QWidget& window)
{
    QStringList found;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(&window));
    for (QWidget* widget : widgets) {
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            found << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                  QString::fromLatin1(widget->metaObject()->className()));
    }
    return found;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        applyLook(*qApp); // the program's style sheet, which draws the focus
    }

    void cleanup() { test::verifyNoWindowLeft(); }

    void everyFocusableControlHasAName_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("the wizard") << "wizard";
        QTest::newRow("the database chooser") << "chooser";
        QTest::newRow("the credentials dialog") << "credentials";
    }

    void everyFocusableControlHasAName()
    {
        QFETCH(QString, window);
        test::FakeSeams fakes;
        std::unique_ptr<QWidget> shown;
        if (window == QLatin1String("wizard")) {
            auto wizard = std::make_unique<TfrmMain>();
            wizard->skipStartLogin();
            wizard->offerLoginAgain(true); // "Log in..." in the status bar too
            shown = std::move(wizard);
        } else if (window == QLatin1String("chooser")) {
            shown = std::make_unique<TfrmLogIn>();
        } else {
            shown = std::make_unique<TfrmDetails>();
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QStringList missing = unnamed(*shown);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        shown->close();
    }

    // The focused list, filter box and period box are framed in orange; unfocused, they are not.
    void focusIsVisible_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("the companies list") << "list";
        QTest::newRow("the filter box") << "filter";
        QTest::newRow("the period box") << "period";
    }

    void focusIsVisible()
    {
        QFETCH(QString, control);
        test::FakeSeams fakes;
        TfrmMain w;
        w.skipStartLogin();
        const test::WizardParts ui(w);
        QWidget* target = control == QLatin1String("list")     ? static_cast<QWidget*>(ui.Ins->view())
                          : control == QLatin1String("filter") ? static_cast<QWidget*>(ui.Ins->filterBox())
                                                               : static_cast<QWidget*>(ui.PeriodPreset);
        if (target == ui.PeriodPreset)
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(ui.next, Qt::LeftButton);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QColor orange(0xe0, 0x8a, 0x00);
        auto leftEdge = [target] { return target->grab().toImage().pixelColor(1, target->height() / 2); };
        ui.back->setFocus();
        QTRY_VERIFY(!target->hasFocus());
        QVERIFY(leftEdge() != orange);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QCOMPARE(leftEdge(), orange);
        w.close();
    }

    // The walk finds a control without a name: a nameless edit beside a named one.
    void theWalkFindsANamelessControl()
    {
        QWidget window;
        auto* named = new QLineEdit(&window);
        named->setObjectName(QStringLiteral("named"));
        named->setAccessibleName(QStringLiteral("Named"));
        auto* nameless = new QLineEdit(&window);
        nameless->setObjectName(QStringLiteral("nameless"));
        QCOMPARE(unnamed(window), QStringList{QStringLiteral("nameless (QLineEdit)")});
    }

    // A tick cell reports that it can be checked, whether it is, and offers the toggle.
    void tickCellsAreCheckable()
    {
        test::FakeSeams fakes;
        TfrmMain w;
        w.skipStartLogin();
        const test::WizardParts ui(w);
        TickGrid* grid = ui.GPGrid;
        grid->model()->load({QString(grid::field::referral)}, {{QStringLiteral("Dr Patel")}, {QStringLiteral("Dr Wu")}});
        const int tickColumn = grid->model()->columnCount() - 1;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid->view());
        QVERIFY(list && list->tableInterface());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("GP referral values"));
        QAccessibleInterface* cell = list->tableInterface()->cellAt(1, tickColumn);
        QVERIFY(cell);
        QVERIFY(cell->state().checkable);
        QVERIFY(!cell->state().checked);
        QVERIFY(cell->actionInterface());
        QVERIFY2(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                 qPrintable(cell->actionInterface()->actionNames().join(QLatin1Char(','))));
        // Ticked with Space, as a user does: the cell says so.
        grid->view()->setCurrentIndex(grid->proxy()->index(1, tickColumn));
        QTest::keyClick(grid->view(), Qt::Key_Space);
        QVERIFY(grid->isTicked(1));
        QVERIFY(list->tableInterface()->cellAt(1, tickColumn)->state().checked);
        QVERIFY(!list->tableInterface()->cellAt(0, tickColumn)->state().checked);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
