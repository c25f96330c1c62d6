#include "details/TfrmDetails.h"

#include "platform/app/ErrorHandler.h"
#include "platform/app/Look.h"
#include "platform/app/Seams.h"

#include <QApplication>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace quorvel {
namespace {

// The application's style, but "*" for each password character. A style sheet cannot do
// this reliably: the edit reads the character only when its style changes, and a sheet
// applied from above (the application's) never tells it.
class PasswordStars final : public QProxyStyle {
public:
    PasswordStars() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TfrmDetails::TfrmDetails(QWidget* parent) : QDialog(parent)
{
    buildLayout();
}

void TfrmDetails::buildLayout()
{
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(QStringLiteral("Quorvel Database Log In Details"));
    // A fixed dialog border: a close box, no resizing, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(280, 173); // grows when a reason shows (relayout)
    setFont(look::uiFont());
    look::paintAsPanel(this);
    // The Office 2003 edit frame.
    setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #7f9db9; background: #ffffff; padding: 0 2px; }"
                       "QLineEdit:focus { border-color: #002d96; }"));

    Label1 = new QLabel(QStringLiteral("User Name:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(33, 25);
    look::growToFitText(Label1);

    username = new QLineEdit(QStringLiteral("SYSDBA"), this);
    username->setObjectName(QStringLiteral("username"));
    username->setGeometry(111, 21, 121, 21);
    // The dialog opens with focus here and the name selected, so typing replaces it; the
    // edits select their text on Tab by themselves.
    username->selectAll();

    Label2 = new QLabel(QStringLiteral("Password:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(33, 62);
    look::growToFitText(Label2);

    password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("password"));
    password->setGeometry(111, 61, 121, 21);
    password->setEchoMode(QLineEdit::Password);
    auto* stars = new PasswordStars;
    stars->setParent(password);
    password->setStyle(stars);

    cxButton1 = new QPushButton(QStringLiteral("Ok"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(157, 110, 75, 25);
    look::growToFitText(cxButton1);
    cxButton1->setDefault(true);
    cxButton1->setEnabled(false);
    cxButton1->setAccessibleDescription(QStringLiteral("Opens the database with this user name and password"));

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(74, 110, 75, 25);
    look::growToFitText(CancelButton);
    CancelButton->setAutoDefault(false);

    auto makeLine = [this](const char* name, int top, int height) {
        auto* line = new QLabel(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setGeometry(12, top, 256, height);
        line->setWordWrap(true);
        line->setTextFormat(Qt::PlainText);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->hide();
        return line;
    };
    // Under each field, and the server's words below the buttons; the user's words in dark red.
    UserProblem = makeLine("UserProblem", 0, 0);
    Reason = makeLine("Reason", 0, 0);
    DetailsLine = makeLine("DetailsLine", 0, 0);
    DetailsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* line : {UserProblem, Reason})
        line->setStyleSheet(QStringLiteral("color: #a00000;"));

    Label1->setBuddy(username);
    Label2->setBuddy(password);
    setTabOrder(username, password);
    setTabOrder(password, cxButton1);
    setTabOrder(cxButton1, CancelButton);

    connect(password, &QLineEdit::textChanged, this,
            [this] { guarded([this] { passwordPropertiesChange(); }); });
    connect(username, &QLineEdit::textEdited, this, [this] { say(UserProblem, {}); });
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        bool close = false;
        guarded([&] { close = cxButton1Click(); });
        if (close)
            done(outcome.kind == LoginOutcome::Unreachable ? QDialog::Rejected : QDialog::Accepted);
    });
    // Esc does the same: QDialog rejects on it.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDetails::say(QLabel* line, const QString& text)
{
    line->setText(text);
    line->setToolTip(text);
    line->setVisible(!text.isEmpty());
    relayout();
}

// The defined places while no line shows; a line that shows pushes what is below it down by
// its own height, wrapped to the dialog's width, and the dialog grows, so nothing is cut.
void TfrmDetails::relayout()
{
    const int width = 256;
    auto room = [width](QLabel* line) { return line->isVisibleTo(line->parentWidget()) ? line->heightForWidth(width) + 4 : 0; };
    int shift = 0;
    Label1->move(33, 25);
    username->move(111, 21);
    if (const int h = room(UserProblem)) {
        UserProblem->setGeometry(12, 44, width, h - 4);
        shift += std::max(0, 44 + h - 59);
    }
    Label2->move(33, 62 + shift);
    password->move(111, 61 + shift);
    if (const int h = room(Reason)) {
        Reason->setGeometry(12, 85 + shift, width, h - 4);
        shift += std::max(0, 85 + h - 106);
    }
    cxButton1->move(157, 110 + shift);
    CancelButton->move(157 - 8 - CancelButton->width(), 110 + shift);
    int bottom = 173;
    if (const int h = room(DetailsLine)) {
        DetailsLine->setGeometry(12, 143 + shift, width, h - 4);
        bottom = std::max(bottom, 143 + shift + h + 6);
    } else {
        bottom += shift;
    }
    setFixedSize(280, bottom);
}

void TfrmDetails::passwordPropertiesChange()
{
    cxButton1->setEnabled(password->text().length() > 0);
}

bool TfrmDetails::cxButton1Click()
{
    say(UserProblem, {});
    say(Reason, {});
    say(DetailsLine, {});
    outcome = {};
    // Nothing leaves the dialog that the server cannot take.
    if (const QString problem = credentials::userNameProblem(username->text()); !problem.isEmpty()) {
        say(UserProblem, problem);
        username->setFocus();
        username->selectAll();
        return false;
    }
    if (const QString problem = credentials::passwordProblem(password->text()); !problem.isEmpty()) {
        say(Reason, problem);
        password->setFocus();
        password->selectAll();
        return false;
    }
    EnteredUser = username->text();
    EnteredPassword = password->text();
    if (!attempt)
        return true;
    outcome = attempt(EnteredUser, EnteredPassword);
    if (outcome.kind != LoginOutcome::Refused)
        return true;
    // Refused: the texts are not handed on, and the password is ready to be typed again.
    EnteredUser.clear();
    EnteredPassword.clear();
    say(Reason, outcome.summary);
    if (!outcome.details.trimmed().isEmpty())
        say(DetailsLine, detailsLine(outcome.details));
    password->setFocus();
    password->selectAll();
    return false;
}

void TfrmDetails::showEvent(QShowEvent* event)
{
    // Centred on the screen rather than over the window that happens to be active.
    if (!event->spontaneous())
        if (const QScreen* on = screen())
            move(on->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace quorvel
