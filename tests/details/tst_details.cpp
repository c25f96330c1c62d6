// The credentials dialog: its defined window, Ok following the password text, Enter, Ok and
// the close box, and the two texts it hands on.
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "details/TfrmDetails.h"
#include "platform/app/Application.h"
#include "platform/app/Look.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace quorvel;

// Qt Test runs each private slot as a test function, in the order declared. A slot whose name ends
// in _data fills the rows of the slot with the same name. cleanup runs after each function and
// after each of its rows.
class DetailsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Because cleanup runs after every row, the check for leftover windows applies to each row
        // on its own.
        test::verifyNoWindowLeft();
    }

    // Checks a dialog that is constructed but never shown, so every size, flag, colour, text and
    // place checked here is set by the constructor alone.
    void definedWindow()
    {
        TfrmDetails d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Quorvel Database Log In Details"));
        // Equal minimum and maximum sizes fix the window at 280 by 173, so it cannot be resized.
        QCOMPARE(d.minimumSize(), QSize(280, 173));
        QCOMPARE(d.maximumSize(), QSize(280, 173));
        // The flags must hold the close box and neither the minimise nor the maximise button.
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(d.palette().color(QPalette::Window), look::panelColour());
        // The palette's Window colour is painted over the background only while autoFillBackground
        // is on, so both checks are needed for the panel colour to show.
        QVERIFY(d.autoFillBackground());
        // QFont::pixelSize returns -1 for a font sized in points, so this also checks that the
        // size was set in pixels.
        QCOMPARE(d.font().pixelSize(), 12);

        QCOMPARE(d.Label1->text(), QStringLiteral("User Name:"));
        // Positions and geometries are in the dialog's own coordinates.
        QCOMPARE(d.Label1->pos(), QPoint(33, 25));
        QCOMPARE(d.Label2->text(), QStringLiteral("Password:"));
        QCOMPARE(d.Label2->pos(), QPoint(33, 62));
        QCOMPARE(d.username->geometry(), QRect(111, 21, 121, 21));
        // The user name opens filled in and the password opens empty.
        QCOMPARE(d.username->text(), QStringLiteral("SYSDBA"));
        QCOMPARE(d.password->geometry(), QRect(111, 61, 121, 21));
        QCOMPARE(d.password->text(), QString());
        // Three characters, the space included, must show as three masked characters, so the field
        // echoes as a password field.
        d.password->setText(QStringLiteral("a b"));
        QCOMPARE(d.password->displayText(), QStringLiteral("***"));
        // The password is emptied again so that the Ok checks below see an empty password after it
        // has held text.
        d.password->clear();
        QCOMPARE(d.cxButton1->text(), QStringLiteral("Ok"));
        QCOMPARE(d.cxButton1->geometry(), QRect(157, 110, 75, 25));
        // As the default button, Ok is what Enter presses inside the dialog, and it stays disabled
        // while the password is empty.
        QVERIFY(d.cxButton1->isDefault());
        QVERIFY(!d.cxButton1->isEnabled());
        // Nothing is handed on before the dialog is accepted.
        QVERIFY(d.EnteredUser.isEmpty());
        QVERIFY(d.EnteredPassword.isEmpty());
    }

    // Tab walks user, password, Ok, Cancel; an edit that focus reaches from the keyboard has its text
    // selected, so typing replaces it, from the opening "SYSDBA" on.
    void tabOrderAndSelection()
    {
        TfrmDetails d;
        d.show();
        d.activateWindow(); // no window manager does it under a bare X server
        // Focus and the selection checked below are only settled once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Focus starts in the user name, with its whole opening text selected.
        QCOMPARE(QApplication::focusWidget(), d.username);
        QCOMPARE(d.username->selectedText(), QStringLiteral("SYSDBA"));
        d.password->setText(QStringLiteral("x")); // Ok takes focus only while enabled
        QList<QWidget*> visited;
        // Each Tab goes to whichever widget holds focus, as a user's key would. Four of them walk
        // the whole ring and come back to the start.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited, (QList<QWidget*>{d.password, d.cxButton1, d.CancelButton, d.username}));
        // Reaching the user name again by Tab selects its text anew, so the typing below replaces
        // it.
        QCOMPARE(d.username->selectedText(), QStringLiteral("SYSDBA"));
        QTest::keyClicks(d.username, QStringLiteral("reports"));
        QCOMPARE(d.username->text(), QStringLiteral("reports"));
        // Tab into the password selects the one character typed there earlier.
        QTest::keyClick(d.username, Qt::Key_Tab);
        QCOMPARE(d.password->selectedText(), QStringLiteral("x"));
        // Closed here so that no window outlives the test function.
        d.close();
    }

    // Each row types into the fields, notes whether Ok is enabled, finishes one way, and states
    // what exec() returns and what is handed on. For example, the second row types x and then one
    // Backspace. The password is empty again, so Ok is disabled, Enter leaves the dialog open, and
    // the run ends Rejected with both texts empty.
    void run_data()
    {
        QTest::addColumn<bool>("clearUser");
        QTest::addColumn<QString>("userKeys");
        QTest::addColumn<QString>("passwordKeys");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QString>("finish"); // "Ok", "Enter", "Esc", "Cancel" or "close box"
        QTest::addColumn<bool>("closes");    // when it does not, the close box ends the run
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        // The result column is an int because exec() returns int.
        const int ok = QDialog::Accepted;
        const int cancel = QDialog::Rejected;
        QTest::newRow("one character enables Ok; Ok hands both texts on")
            << false << ""
            << "x" << 0 << true << "Ok" << true << ok << "SYSDBA"
            << "x";
        QTest::newRow("deleting the character disables Ok again; Enter does nothing")
            << false << ""
            << "x" << 1 << false << "Enter" << false << cancel << ""
            << "";
        QTest::newRow("a single space enables Ok and is handed on unchanged")
            << false << ""
            << " " << 0 << true << "Enter" << true << ok << "SYSDBA"
            << " ";
        // Ok follows the password alone. With the user name emptied it stays enabled, and the
        // empty name is handed on as it is.
        QTest::newRow("an emptied user name does not disable Ok")
            << true << ""
            << "pw" << 0 << true << "Ok" << true << ok << ""
            << "pw";
        QTest::newRow("Enter with an empty password does nothing")
            << false << ""
            << "" << 0 << false << "Enter" << false << cancel << ""
            << "";
        QTest::newRow("Enter with a password presses Ok")
            << true << "alice"
            << "s3 cret" << 0 << true << "Enter" << true << ok << "alice"
            << "s3 cret";
        // A close box after typing ends Rejected with EnteredUser and EnteredPassword still empty.
        // The Esc and Cancel rows expect the same empty texts.
        QTest::newRow("close box after typing leaves both texts empty")
            << true << "bob"
            << "secret" << 0 << true << "close box" << true << cancel << ""
            << "";
        QTest::newRow("Esc cancels: nothing handed on")
            << true << "bob"
            << "secret" << 0 << true << "Esc" << true << cancel << ""
            << "";
        QTest::newRow("Cancel cancels: nothing handed on")
            << true << "bob"
            << "secret" << 0 << true << "Cancel" << true << cancel << ""
            << "";
        // 20 letters of two bytes each: 40 bytes, over the server's 31 however few the letters.
        QTest::newRow("a user name over 31 bytes is refused under the field")
            << true << QString(20, QChar(0x00e9)) << "secret" << 0 << true << "Ok" << false << cancel << ""
            << "";
        // Fifteen two-byte letters and one ASCII letter make exactly 31 bytes, the largest name
        // that passes.
        QTest::newRow("a user name of 31 bytes is handed on")
            << true << QString(15, QChar(0x00e9)) + QStringLiteral("a") << "secret" << 0 << true << "Ok" << true << ok
            << QString(15, QChar(0x00e9)) + QStringLiteral("a") << "secret";
        // 256 ASCII characters are 256 bytes, one over the 255 a password may take.
        QTest::newRow("a password over 255 bytes is refused under the field")
            << false << "" << QString(256, QLatin1Char('p')) << 0 << true << "Ok" << false << cancel << ""
            << "";
    }

    void run()
    {
        QFETCH(bool, clearUser);
        QFETCH(QString, userKeys);
        QFETCH(QString, passwordKeys);
        QFETCH(int, backspaces);
        QFETCH(bool, okEnabled);
        QFETCH(QString, finish);
        QFETCH(bool, closes);
        QFETCH(int, result);
        QFETCH(QString, user);
        QFETCH(QString, password);

        // Every row ends by checking that fakes.messages.errors stayed empty, the too-long rows
        // included.
        test::FakeSeams fakes;
        TfrmDetails d;
        // These flags are set inside the callback and compared only after exec() returns. A
        // QCOMPARE inside the lambda would return from the lambda alone and would not fail the
        // test function.
        bool enabledBeforeFinish = false;
        bool closedByFinish = false;
        // Whatever happens here, the dialog ends so that exec() returns.
        test::whenModal<TfrmDetails>(&d, [&](TfrmDetails&) {
            // Ctrl+A then Backspace empties the user name through the field's own key handling.
            // The name is then typed only if it survives a Latin-1 round trip with as many Latin-1
            // bytes as UTF-8 bytes, which holds for ASCII alone. alice gives 5 and 5 and is typed,
            // while twenty é letters give 20 and 40 and are inserted instead.
            if (clearUser) {
                QTest::keyClick(d.username, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(d.username, Qt::Key_Backspace);
            }
            // QTest types ASCII only: other letters go in as an input method would put them.
            if (QString::fromLatin1(userKeys.toLatin1()) == userKeys && userKeys.toLatin1().size() == userKeys.toUtf8().size())
                QTest::keyClicks(d.username, userKeys);
            else
                d.username->insert(userKeys);
            // The password is always typed key by key, even the 256-character one, so Ok follows
            // each keystroke.
            QTest::keyClicks(d.password, passwordKeys);
            for (int i = 0; i < backspaces; ++i)
                QTest::keyClick(d.password, Qt::Key_Backspace);
            // Read before the finishing action, because Ok or Enter may close the dialog.
            enabledBeforeFinish = d.cxButton1->isEnabled();
            // Enter and Esc go to the password field, where a user finishing the form would press
            // them.
            if (finish == QLatin1String("Ok"))
                QTest::mouseClick(d.cxButton1, Qt::LeftButton);
            else if (finish == QLatin1String("Enter"))
                QTest::keyClick(d.password, Qt::Key_Return);
            else if (finish == QLatin1String("Esc"))
                QTest::keyClick(d.password, Qt::Key_Escape);
            else if (finish == QLatin1String("Cancel"))
                QTest::mouseClick(d.CancelButton, Qt::LeftButton);
            else
                test::pressCloseBox(&d);
            // False here means the finishing action closed the dialog at once, before the callback
            // returned.
            closedByFinish = !d.isVisible();
        });
        // Accepted or Rejected. Every row whose finish leaves the dialog open expects Rejected.
        QCOMPARE(d.exec(), result);
        QCOMPARE(enabledBeforeFinish, okEnabled);
        QCOMPARE(closedByFinish, closes);
        QCOMPARE(d.EnteredUser, user);
        QCOMPARE(d.EnteredPassword, password);
        QVERIFY(fakes.messages.errors.isEmpty());
    }

    // A refused name or password is said under its field, in full, and nothing is tried.
    void tooLongIsSaidUnderTheField_data()
    {
        // Each row gives the texts to set, the object name of the label that must report them, and
        // its exact wording with the byte count.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("said");
        QTest::newRow("user name of 40 bytes")
            << QString(20, QChar(0x00e9)) << "secret" << "UserProblem"
            << QStringLiteral("User name too long: 40 bytes, the server takes at most 31 (\u00e9 counts two).");
        QTest::newRow("user name of 32 ASCII bytes")
            << QString(32, QLatin1Char('u')) << "secret" << "UserProblem"
            << QStringLiteral("User name too long: 32 bytes, the server takes at most 31 (\u00e9 counts two).");
        QTest::newRow("password of 300 bytes")
            << "SYSDBA" << QString(300, QLatin1Char('p')) << "Reason"
            << QStringLiteral("Password too long: 300 bytes, the server takes at most 255 (\u00e9 counts two).");
    }

    void tooLongIsSaidUnderTheField()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, line);
        QFETCH(QString, said);
        TfrmDetails d;
        int attempts = 0;
        // Counts calls to the login attempt. The count must stay zero because a refused length
        // stops Ok before any attempt is made.
        d.attempt = [&](const QString&, const QString&) {
            ++attempts;
            return LoginOutcome{};
        };
        d.show();
        // Waits until the window is exposed so that the label geometry checked below has been laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // setText puts the long texts in at once, without typing hundreds of keys.
        d.username->setText(user);
        d.password->setText(password);
        QTest::mouseClick(d.cxButton1, Qt::LeftButton);
        // Still visible, because a refused length keeps the dialog open.
        QVERIFY(d.isVisible());
        QCOMPARE(attempts, 0);
        // The label is found by object name: UserProblem for the user name, Reason for the
        // password.
        auto* shown = d.findChild<QLabel*>(line);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->text(), said);
        // Never cut: the line has the height its wrapped text needs, inside the dialog.
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        // The label lies wholly inside the dialog and does not overlap Ok.
        QVERIFY(d.rect().contains(shown->geometry()));
        QVERIFY(!shown->geometry().intersects(d.cxButton1->geometry()));
        d.close();
    }

    // With a login attempt: a refusal keeps the dialog open with the reason under the password,
    // the password selected and the server's words on a details line; the right password then
    // closes it. An unreachable database ends the dialog with that outcome.
    void attempt_data()
    {
        // Each row lists the answer to each Ok in turn, then the exec() result and the kind of
        // outcome the dialog keeps.
        QTest::addColumn<QList<int>>("answers"); // one LoginOutcome::Kind per Ok
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("kind");
        QTest::newRow("refused, then accepted") << QList<int>{LoginOutcome::Refused, LoginOutcome::Connected}
                                                << int(QDialog::Accepted) << int(LoginOutcome::Connected);
        QTest::newRow("unreachable") << QList<int>{LoginOutcome::Unreachable} << int(QDialog::Rejected)
                                     << int(LoginOutcome::Unreachable);
    }

    void attempt()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, result);
        QFETCH(int, kind);
        test::FakeSeams fakes;
        TfrmDetails d;
        QStringList tried;
        // Each call appends user/password, then answers with the kind listed at its own position:
        // the first call reads index 0, the second index 1.
        d.attempt = [&](const QString& user, const QString& password) {
            tried << user + QLatin1Char('/') + password;
            // QList::value returns Connected for an index past the list, so any call beyond the
            // listed answers connects.
            const auto answer = LoginOutcome::Kind(answers.value(tried.size() - 1, LoginOutcome::Connected));
            // The server's text holds a newline followed by a dash. The details line is expected
            // to show them as a single space after Details:.
            return LoginOutcome{answer, QStringLiteral("The user name or password is wrong."),
                                QStringLiteral("Your user name and password are not defined.\n-Ask your administrator")};
        };
        bool reasonShown = false, detailsShown = false, passwordSelected = false;
        test::whenModal<TfrmDetails>(&d, [&](TfrmDetails&) {
            QTest::keyClicks(d.password, QStringLiteral("wrong"));
            QTest::keyClick(d.password, Qt::Key_Return);
            // An unreachable answer closes the dialog on the first Ok, and that row checks nothing
            // more here.
            if (!d.isVisible())
                return;
            reasonShown = d.Reason->isVisible() && d.Reason->text() == QStringLiteral("The user name or password is wrong.");
            detailsShown = d.DetailsLine->isVisible() &&
                           d.DetailsLine->text() ==
                               QStringLiteral("Details: Your user name and password are not defined. Ask your administrator");
            // Focus must be back in the password, with the refused text selected.
            passwordSelected = QApplication::focusWidget() == d.password && d.password->selectedText() == "wrong";
            QTest::keyClicks(d.password, QStringLiteral("right")); // replaces the selection
            QTest::keyClick(d.password, Qt::Key_Return);
        });
        QCOMPARE(d.exec(), result);
        // The outcome of the last attempt stays on the dialog whichever way the dialog ended.
        QCOMPARE(int(d.outcome.kind), kind);
        if (answers.size() == 2) {
            // SYSDBA is the name the dialog opens with; nothing was typed into the user name.
            QCOMPARE(tried, (QStringList{QStringLiteral("SYSDBA/wrong"), QStringLiteral("SYSDBA/right")}));
            QVERIFY(reasonShown);
            QVERIFY(detailsShown);
            QVERIFY(passwordSelected);
            QCOMPARE(d.EnteredPassword, QStringLiteral("right"));
        } else {
            QCOMPARE(tried.size(), 1);
        }
        QVERIFY(fakes.messages.errors.isEmpty());
    }
};

// Under the program's own look, as the dialog is seen.
int main(int argc, char** argv)
{
    // The application object is constructed before any widget, and qExec is called directly so
    // that the tests run under it.
    Application app(argc, argv);
    applyLook(app);
    DetailsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_details.moc"
