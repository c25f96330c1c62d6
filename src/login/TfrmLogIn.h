#pragma once

#include "details/Credentials.h"
#include "platform/widgets/ImageList.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSize;
class QTreeWidgetItem;
class QWidget;

namespace quorvel {

class Registry;
class TreeView;

// The database chooser: the database files in the folder of the practice's current
// database and the databases of its remote server, both found through the practice-management
// product's per-user settings. A double click on a database asks for the credentials and
// closes the dialog with Accepted once they are given (and, given a login attempt, accepted by
// the server); a cancelled credentials dialog tries nothing and leaves the chooser open, as does
// a database that cannot be reached, which is reported with that database still selected.
// "Log in" (the default button) does what the double click does. Cancel and the close box
// close it with Rejected. The tree is built once, at creation.
// Components are public, as on a form, so that the steps and the tests reach them by name.
class TfrmLogIn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogIn(QWidget* parent = nullptr);
    ~TfrmLogIn() override;

    // Components
    QWidget* Panel2 = nullptr;
    QLabel* Panel2Caption = nullptr;
    TreeView* fileview = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* cxButton1 = nullptr; // "Cancel"
    QPushButton* cxButton2 = nullptr; // "Log in": the default button, as the double click
    // 0 and 1: a group's folder, closed and open; 2: a database.
    ImageList FileImages;

    // State
    std::unique_ptr<Registry> SettingsRegistry; // lives for the creation step only
    QString CurrentDatabase;
    QString ServerName;

    // Tries the login to the chosen server and database from the credentials dialog; without
    // one, the credentials are only handed on.
    std::function<LoginOutcome(const QString& server, const QString& database, const QString& user,
                               const QString& password)>
        attempt;

    // Results, read after Accepted
    QString ChosenServer;
    QString ChosenDatabase;
    QString ChosenUser;
    QString ChosenPassword;

    // Steps
    void FormCreate();
    void fileviewDblClick();

    // Selects the database that a login to `server` and `database` would choose, and opens its
    // group, so that Enter or "Log in" goes straight to the credentials. False, and nothing
    // changes, when the tree has no such database.
    bool preselect(const QString& server, const QString& database);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void fitTo(const QSize& screen);
    struct Choice {
        QString server, database;
    };
    // What choosing a database node gives; nothing for a group or no node.
    std::optional<Choice> choiceOf(const QTreeWidgetItem* node) const;
};

// The folder part of a path: the text up to and including its last "/" ("\" or ":" on
// Windows); empty when it has none.
QString folderPart(const QString& path);

} // namespace quorvel
