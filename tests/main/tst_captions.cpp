// Every window of the program drawn with the look and the fonts this machine has: no caption
// of a label or a button is wider (or taller) than the widget that shows it; and the look's
// flat status bar.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "WizardSupport.h"
#include "details/TfrmDetails.h"
#include "login/TfrmLogIn.h"
#include "main/TfrmMain.h"
#include "platform/app/Application.h"
#include "platform/app/Look.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/TickGrid.h"
#include "platform/reporting/PreviewWindow.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace quorvel;

namespace {

// Names a widget in a failure message by its object name, or by its class name when that is empty,
// so a nameless button still shows up as "QPushButton".
QString nameOf(const QWidget* w)
{
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
}

// The room a caption has inside its widget and the room it needs, in pixels.
struct Fit {
    // needed is the caption's extent in the widget's own font and available is the room left for
    // it; the check fails when either axis of needed is larger, so an axis set to zero on both
    // sides always passes.
    QSize needed, available;
};

// Room for an unwrapped label is its contents rectangle less the label's margin on every side. A
// wrapped label is judged on height alone: the height it wants at its present width against the
// height it has, with both widths zero.
Fit fitOf(const QLabel* label)
{
    const QFontMetrics fm(label->font());
    const QRect inside = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    if (label->wordWrap())
        return {QSize(0, label->heightForWidth(label->width())), QSize(0, label->height())};
    // For example, "Start Date:" measured at 61 x 17 in a label whose inside is 54 x 15 is
    // reported on both axes.
    return {QSize(fm.horizontalAdvance(label->text()), fm.height()), inside.size()};
}

Fit fitOf(const QPushButton* button)
{
    const QFontMetrics fm(button->font());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The contents rectangle the style (with the look's borders and padding) leaves for the text.
    const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    QString text = button->text();
    // The '&' only marks the mnemonic and is not drawn, so "&Next" is measured as "Next".
    text.remove(QLatin1Char('&'));
    return {QSize(fm.horizontalAdvance(text), fm.height()), inside.size()};
}

// "Label1 "Start Date:" needs 61 x 17, has 54 x 15" for every caption that does not fit.
QStringList cutCaptions(QWidget& window)
{
    QStringList cut;
    // Collects one line per overflowing caption in the form shown above, naming the widget and
    // quoting its text.
    auto check = [&](const QWidget* w, const QString& text, const Fit& fit) {
        if (fit.needed.width() > fit.available.width() || fit.needed.height() > fit.available.height())
            cut << QStringLiteral("%1 \"%2\" needs %3 x %4, has %5 x %6")
                       .arg(nameOf(w), text)
                       .arg(fit.needed.width())
                       .arg(fit.needed.height())
                       .arg(fit.available.width())
                       .arg(fit.available.height());
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Widgets hidden within the window are skipped, so their captions are never measured.
        if (!w->isVisibleTo(&window))
            continue;
        // Labels are tried first, then push buttons, then tool buttons; empty captions are
        // skipped. A tool button is measured only when it shows text, and only on width, since its
        // needed height is zero.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            check(label, label->text(), fitOf(label));
        else if (auto* button = qobject_cast<QPushButton*>(w); button && !button->text().isEmpty())
            check(button, button->text(), fitOf(button));
        else if (auto* tool = qobject_cast<QToolButton*>(w);
                 tool && tool->toolButtonStyle() != Qt::ToolButtonIconOnly && !tool->text().isEmpty())
            check(tool, tool->text(), {QSize(QFontMetrics(tool->font()).horizontalAdvance(tool->text()), 0),
                                       tool->contentsRect().size()});
    }
    return cut;
}

// What every window needs of the tests: fake seams and no settings of this machine's user.
struct Scene {
    test::FakeSeams fakes;
    QTemporaryDir config;
    reporting::Report report;
    // Each test builds its own Scene, so the settings it reads and writes stay in a temporary
    // directory that is removed when the Scene goes.
    Scene() { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
};

} // namespace

class CaptionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The look is applied before any window is built, because its borders, padding and fonts
        // are what the captions must fit.
        applyLook(*qApp);
        // The result depends on the fonts installed here, so the family in use is logged to make a
        // failure readable.
        qInfo("UI font on this machine: %s", qPrintable(QFontInfo(qApp->font()).family()));
    }

    void cleanup()
    {
        // Runs after every test function and row.
        test::verifyNoWindowLeft();
    }

    void noCaptionIsCut_data()
    {
        QTest::addColumn<QString>("window");
        // Each "wizard N" row clicks Next N times before showing, so "wizard 3" opens on page 4;
        // the text after the number selects extra state.
        QTest::newRow("wizard, page 1: insurance companies") << "wizard 0";
        QTest::newRow("wizard, page 1, Last selection and Log in... offered") << "wizard 0 offers";
        QTest::newRow("wizard, page 2: GP referrals") << "wizard 1";
        QTest::newRow("wizard, page 3: consultant referrals") << "wizard 2";
        QTest::newRow("wizard, page 4: the period") << "wizard 3";
        QTest::newRow("database chooser") << "chooser";
        QTest::newRow("credentials dialog") << "credentials";
        QTest::newRow("credentials dialog, Ok enabled") << "credentials ok";
        QTest::newRow("preview window at 800 pixels") << "preview";
    }

    void noCaptionIsCut()
    {
        QFETCH(QString, window);
        Scene scene;
        std::unique_ptr<QWidget> shown;
        if (window.startsWith(QLatin1String("wizard"))) {
            auto main = std::make_unique<TfrmMain>();
            main->skipStartLogin(); // the chooser has a row of its own
            const test::WizardParts ui(*main);
            // section(' ', 1) takes the number after "wizard"; "wizard 0 offers" yields 0.
            for (int page = 0; page < window.section(u' ', 1).toInt(); ++page)
                QTest::mouseClick(ui.next, Qt::LeftButton);
            if (window.endsWith(QLatin1String("offers"))) {
                main->offerLoginAgain(true);
                // Both the status bar's "Log in..." and the Last selection button are turned on so
                // that their captions are measured too.
                ui.LastSelectionButton->setEnabled(true);
            }
            shown = std::move(main);
        } else if (window == QLatin1String("chooser")) {
            shown = std::make_unique<TfrmLogIn>();
        } else if (window.startsWith(QLatin1String("credentials"))) {
            auto details = std::make_unique<TfrmDetails>();
            // One typed character fills the password, the state this row names as Ok enabled.
            if (window.endsWith(QLatin1String("ok")))
                details->password->setText(QStringLiteral("x"));
            shown = std::move(details);
        } else {
            // The preview gets an error handler that ignores errors and is sized to 800 x 600, the
            // width its row names.
            auto preview = std::make_unique<reporting::PreviewWindow>(scene.report, [](std::exception_ptr) {});
            preview->resize(800, 600);
            shown = std::move(preview);
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QStringList cut = cutCaptions(*shown);
        // The window is closed before the verdict, because a failing QVERIFY returns at once and
        // would leave it open for cleanup to report.
        shown->close();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // A button with the keyboard's focus shows it on its frame, where a glance finds it.
    void buttonsShowFocus()
    {
        Scene scene;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Focus starts on the companies list so that one Tab moves it to Next; the first grab is
        // Next without focus.
        ui.Ins->view()->setFocus(Qt::TabFocusReason);
        const QImage without = ui.next->grab().toImage();
        QTest::keyClick(ui.Ins->view(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ui.next);
        const QImage with = ui.next->grab().toImage();
        w.close();
        // Samples the top edge and the left edge, each two pixels deep at the middle, where a
        // focus frame is drawn.
        const auto frame = [](const QImage& image) {
            return QList<QColor>{image.pixelColor(image.width() / 2, 0), image.pixelColor(image.width() / 2, 1),
                                 image.pixelColor(0, image.height() / 2), image.pixelColor(1, image.height() / 2)};
        };
        QVERIFY(frame(with) != frame(without));
    }

    // The status bar is one flat colour, the panels' 14868171, from its top line down.
    void statusBarIsFlat()
    {
        Scene scene;
        TfrmMain w;
        const test::WizardParts ui(w);
        w.skipStartLogin();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage bar = ui.sb->grab().toImage();
        w.close();
        const QColor panel = look::panelColour();
        QStringList other;
        // Each row is sampled at the bar's horizontal middle, and every row whose colour differs
        // is listed by its number and colour name.
        for (int y = 0; y < bar.height(); ++y)
            if (bar.pixelColor(bar.width() / 2, y) != panel)
                other << QStringLiteral("line %1 is %2").arg(y).arg(bar.pixelColor(bar.width() / 2, y).name());
        QVERIFY2(other.isEmpty(), qPrintable(other.join(QStringLiteral(", "))));
    }
};

// Creates the application object and runs every private slot in turn.
QTEST_MAIN(CaptionsTest)
#include "tst_captions.moc"
