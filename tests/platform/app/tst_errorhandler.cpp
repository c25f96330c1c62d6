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
        QString title, text, informative;
        QObject context;
        test::whenModal<QMessageBox>(&context, [&](QMessageBox& box) {
            icon = box.icon();
            title = box.windowTitle();
            text = box.text();
            informative = box.informativeText();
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
            seams().messages->error(QStringLiteral("It failed."), QStringLiteral("Dynamic SQL Error\n-Token unknown"));
        else
            seams().messages->information(nullptr, QStringLiteral("It happened."), QStringLiteral("Dynamic SQL Error\n-Token unknown"));
        QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::Information);
        // The program's name as the title, never its file's; the summary first, the server's
        // text on a details line below it.
        QCOMPARE(title, QStringLiteral("Quorvel Insurance Statistics"));
        QCOMPARE(text, error ? QStringLiteral("It failed.") : QStringLiteral("It happened."));
        QCOMPARE(informative, QStringLiteral("Details: Dynamic SQL Error; Token unknown"));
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

    // A failure of the server is summed up in plain words chosen by its codes; its own text
    // goes to the details, never as the only words. One of ours keeps its first line as the
    // summary.
    void summaryAndDetails_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("details");
        const QString syntax = QStringLiteral("Dynamic SQL Error\n-SQL error code = -104\n-Token unknown");
        QTest::newRow("statement refused") << syntax << QList<qint64>{335544569, 335544436, 335544634}
                                           << "The database server could not carry out the request." << syntax;
        QTest::newRow("connection written to after the server ended it")
            << "Error writing data to the connection." << QList<qint64>{335544727}
            << "The connection to the database server was lost." << "Error writing data to the connection.";
        QTest::newRow("login refused") << "Your user name and password are not defined." << QList<qint64>{335544472}
                                       << "The user name or password is wrong."
                                       << "Your user name and password are not defined.";
        QTest::newRow("ours, one line") << "Nothing to report" << QList<qint64>{} << "Nothing to report." << "";
        QTest::newRow("ours, two lines") << "Cannot save the file\ndisk full" << QList<qint64>{}
                                         << "Cannot save the file." << "disk full";
    }

    void summaryAndDetails()
    {
        QFETCH(QString, message);
        QFETCH(QList<qint64>, codes);
        QFETCH(QString, summary);
        QFETCH(QString, details);
        test::FakeSeams fakes;
        guarded([&] { throw Error(message, ServerCodes{codes, 0, {}}); });
        QCOMPARE(fakes.messages.errors, QStringList{summary});
        QCOMPARE(fakes.messages.errorDetails, QStringList{details});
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
