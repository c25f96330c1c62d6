// The top-level error handler: the error box's text, and exceptions thrown in handlers.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "platform/app/Application.h"
#include "platform/app/ErrorHandler.h"
#include "platform/core/Error.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace quorvel;

class ErrorHandlerTest : public QObject {
    Q_OBJECT
private slots:
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in a letter") << "Table unknown" << "Table unknown.";
        QTest::newRow("ends in a full stop") << "Done." << "Done.";
        QTest::newRow("ends in an exclamation mark") << "Stop!" << "Stop!";
        QTest::newRow("ends in a question mark") << "Why?" << "Why?.";
        QTest::newRow("ends in a closing bracket") << "Failed (x)" << "Failed (x)";
        QTest::newRow("ends in a digit") << "code 42" << "code 42.";
        QTest::newRow("empty") << "" << "";
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(message), shown);
        test::FakeSeams fakes;
        guarded([&] { throw Error(message); });
        QCOMPARE(fakes.messages.errors, QStringList{shown});
    }

    // The error box and the information box differ in their icon only: each has one "OK"
    // button, the same in both, with no icon on it.
    void messageBoxesAlike_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("error box") << true;
        QTest::newRow("information box") << false;
    }

    void messageBoxesAlike()
    {
        QFETCH(bool, error);
        QStringList buttons;
        bool buttonIcons = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QObject context;
        test::whenModal<QMessageBox>(&context, [&](QMessageBox& box) {
            icon = box.icon();
            for (QAbstractButton* b : box.buttons()) {
                buttons << b->text();
                // A standard button takes an icon from the platform's theme on some desktops
                // (an X session without one shows it): the box's OK is never one.
                buttonIcons =
                    buttonIcons || !b->icon().isNull() || box.standardButton(b) != QMessageBox::NoButton;
            }
            QTest::keyClick(&box, Qt::Key_Return);
        });
        if (error)
            seams().messages->error(QStringLiteral("It failed."));
        else
            seams().messages->information(nullptr, QStringLiteral("Title"), QStringLiteral("It happened."));
        QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!buttonIcons);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void exceptionInClickHandlerReachesErrorBoxAndProgramGoesOn()
    {
        test::FakeSeams fakes;
        QPushButton button(QStringLiteral("Go"));
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            guarded([&] {
                ++clicks;
                throw Error(QStringLiteral("Something went wrong"));
            });
        });
        button.click();
        button.click();
        QCOMPARE(clicks, 2);
        QCOMPARE(fakes.messages.errors,
                 (QStringList{QStringLiteral("Something went wrong."), QStringLiteral("Something went wrong.")}));
    }

    void unguardedExceptionIsCaughtByTheApplication()
    {
        test::FakeSeams fakes;
        QPushButton button(QStringLiteral("Go"));
        QObject::connect(&button, &QPushButton::clicked, [] { throw Error(QStringLiteral("Escaped")); });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(fakes.messages.errors, QStringList{QStringLiteral("Escaped.")});
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    ErrorHandlerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_errorhandler.moc"
