#pragma once

#include "details/Credentials.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// The credentials dialog: the user name and password with which the chosen database is
// opened. Ok (the default button, enabled while a password is typed) hands both texts on;
// Cancel, Esc and the close box leave them empty and try nothing. A name or password the
// server cannot take is refused under its field before anything is sent. Given a login
// attempt, Ok tries it while the dialog stays open: a refusal keeps the dialog, with the
// reason under the password (selected, to be typed again) and the server's words on a details
// line; a database that cannot be reached ends the dialog with that outcome. Components are
// public, as on a form, so that the steps and the tests reach them by name.
class TfrmDetails : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDetails(QWidget* parent = nullptr);

    // Components
    QLabel* Label1 = nullptr;
    QLineEdit* username = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* UserProblem = nullptr;  // under the user name: why the server cannot take it
    QLabel* Reason = nullptr;       // under the password: why the login was refused
    QLabel* DetailsLine = nullptr;  // the server's own words, when it gave any

    // Tries the login when Ok is pressed; without one, Ok only hands the texts on.
    LoginAttempt attempt;

    // Results, written only by Ok
    QString EnteredUser;
    QString EnteredPassword;
    // What the last attempt came to (Connected when none was made).
    LoginOutcome outcome;

    // Steps
    void passwordPropertiesChange();
    // False when the dialog stays open: a text the server cannot take, or a refused login.
    bool cxButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void say(QLabel* line, const QString& text);
    void relayout();
};

} // namespace quorvel
