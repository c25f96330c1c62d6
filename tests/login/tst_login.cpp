// The database chooser: the tree it builds from the settings and the disk, double clicks on
// databases and elsewhere, Cancel and the close box, the credentials handed back, and the
// tree's own behaviour (AutoExpand, HotTrack, images, read-only).
#include "FakeSeams.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "details/TfrmDetails.h"
#include "login/TfrmLogIn.h"
#include "platform/app/Application.h"
#include "platform/app/Look.h"
#include "platform/widgets/TreeView.h"
#include "platform/registry/Registry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>
#include <dirent.h>
#include <optional>

using namespace quorvel;

namespace {

// Settings files are written in the text format of a registry export: this header, then bracketed
// keys followed by quoted name and value lines, each ending in CR LF.
const QString header = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
// The key that holds Current Database and Server.
const QString currentKey = QStringLiteral("[HKEY_CURRENT_USER\\software\\quorvel\\current]\r\n");
// The key whose value names are the remote database paths, in the order they are written.
const QString remoteKey = QStringLiteral("[HKEY_CURRENT_USER\\software\\quorvel\\Remote Servers]\r\n");

QString value(const QString& name, const QString& text)
{
    // Builds one string value line: value of Server and alpha gives "Server"="alpha" followed by
    // CR LF. Neither text is escaped, so quotes or backslashes in it go in as they are.
    return QLatin1Char('"') + name + QStringLiteral("\"=\"") + text + QStringLiteral("\"\r\n");
}

QString database(const QString& text)
{
    return value(QStringLiteral("Current Database"), text);
}
QString server(const QString& text)
{
    return value(QStringLiteral("Server"), text);
}
// A remote database is stored as a value whose name is its path and whose text is empty.
QString remote(const QString& path)
{
    return value(path, QString());
}

// The entries of a folder that "*.gdb" matches, in the order the file system lists them:
// the order the chooser must show, read here with readdir rather than through Qt.
QStringList databasesOnDisk(const QString& folder)
{
    // Names come back in readdir order, unsorted, and are matched on their ending alone, with no
    // check of the entry's type. Of b.gdb, PRACTICE.GDB, .hidden.gdb, the folder archive.gdb,
    // notes.txt, old.gdb.bak and gdb, four match; . and .. never do.
    QStringList names;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives an empty list.
    if (!dir)
        return names;
    // Closes the directory on every way out of the function.
    const auto closeDir = qScopeGuard([dir] { closedir(dir); });
    while (const dirent* entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(QStringLiteral(".gdb"), Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

// Roots as "text(child,child)", joined by " | ".
QString dumpTree(const TreeView* tree)
{
    // Only two levels are read. Local with A.gdb and B.gdb next to alpha with D dumps as
    // Local(A.gdb,B.gdb) | alpha(D), and a root without children dumps as Local().
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree->topLevelItem(i);
        QStringList children;
        for (int j = 0; j < root->childCount(); ++j)
            children << root->child(j)->text(0);
        roots << root->text(0) + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return roots.join(QStringLiteral(" | "));
}

// A node by "root" or "root/child" (the child's text may hold "/" itself).
QTreeWidgetItem* nodeAt(const TreeView* tree, const QString& path)
{
    // Only the first slash splits the path. alpha/z:/data/x.gdb finds root alpha and child
    // z:/data/x.gdb, and /D finds child D under a root whose text is empty.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString rootText = slash < 0 ? path : path.left(slash);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        if (root->text(0) != rootText)
            continue;
        if (slash < 0)
            return root;
        for (int j = 0; j < root->childCount(); ++j)
            if (root->child(j)->text(0) == path.mid(slash + 1))
                return root->child(j);
    }
    // Null when no root or child matches; callers check for it before using the node.
    return nullptr;
}

QPoint centreOf(const TreeView* tree, const QTreeWidgetItem* node)
{
    // The centre of the node's visual rectangle. A node inside a closed branch has an empty
    // rectangle, so it must be made visible first.
    return tree->visualItemRect(node).center();
}

QPoint belowTheNodes(const TreeView* tree)
{
    // A point four pixels above the bottom of the viewport, halfway across. It lies below the last
    // node only while the nodes do not fill the view.
    return {tree->viewport()->width() / 2, tree->viewport()->height() - 4};
}

// Clicks the node's way down from its root, as a user opens the branch and picks the node.
void clickNode(TreeView* tree, const QTreeWidgetItem* node)
{
    // Builds the chain root first. Clicking the root opens its branch, so each child has a place
    // on screen when its turn comes.
    QList<const QTreeWidgetItem*> way;
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        way.prepend(n);
    for (const QTreeWidgetItem* n : way)
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, n));
}

} // namespace

// Each test function runs against a fresh scratch folder, which is both the database folder and
// the current folder, with its own configuration home.
class LogInTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // emplace replaces any earlier scratch folder with a new one, and the optional lets
        // cleanup delete it with reset.
        scratch_.emplace();
        QVERIFY(scratch_->isValid());
        // Ends in a slash, so %DIR%A.gdb expands to a full path inside the scratch folder.
        folder_ = scratch_->path() + QStringLiteral("/db/");
        QVERIFY(QDir().mkpath(folder_));
        // Points the XDG configuration home into the scratch folder, so configuration resolved
        // through that variable belongs to the scratch folder and not to the user.
        qputenv("XDG_CONFIG_HOME", (scratch_->path() + QStringLiteral("/config")).toLocal8Bit());
        // "Current Database" absent means the current folder: make that one ours.
        savedCurrent_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder_));
    }

    void cleanup()
    {
        // The current folder is restored before the scratch folder is removed, because the scratch
        // folder is the current folder until then.
        QDir::setCurrent(savedCurrent_);
        qunsetenv("XDG_CONFIG_HOME");
        scratch_.reset();
        test::verifyNoWindowLeft();
    }

    // No settings file is written here, so the chooser is built from nothing.
    void definedWindow()
    {
        test::FakeSeams fakes;
        TfrmLogIn d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Quorvel Practice Log In"));
        QCOMPARE(d.minimumSize(), QSize(441, 333));
        QCOMPARE(d.maximumSize(), QSize(441, 333));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(d.font().pixelSize(), 12);
        // The dialog keeps the application's window colour; only the two strips take the panel
        // colour.
        QCOMPARE(d.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));

        QCOMPARE(d.Panel2->geometry(), QRect(0, 0, 441, 41));
        QCOMPARE(d.Panel2->palette().color(QPalette::Window), look::panelColour());
        QCOMPARE(d.Panel2Caption->text(),
                 QStringLiteral("Please double click the database you wish to Log in to."));
        QVERIFY(d.Panel2Caption->alignment() & Qt::AlignHCenter);
        // The three areas stack without gaps: 41 plus 251 plus 41 fill the 333-pixel height.
        QCOMPARE(d.fileview->geometry(), QRect(0, 41, 441, 251));
        QCOMPARE(d.Panel1->geometry(), QRect(0, 292, 441, 41));
        QCOMPARE(d.Panel1->palette().color(QPalette::Window), look::panelColour());
        QCOMPARE(d.cxButton1->parentWidget(), d.Panel1);
        QCOMPARE(d.cxButton1->text(), QStringLiteral("Cancel"));
        QCOMPARE(d.cxButton1->geometry(), QRect(16, 7, 75, 25));
        // "Log in" at the other end of the strip: the default button, idle until a database is selected.
        QCOMPARE(d.cxButton2->parentWidget(), d.Panel1);
        QCOMPARE(d.cxButton2->text(), QStringLiteral("&Log in"));
        // 441 - 16 - 75 = 350, which gives the same 16-pixel margin from the right edge as Cancel
        // has from the left.
        QCOMPARE(d.cxButton2->geometry(), QRect(441 - 16 - 75, 7, 75, 25));
        QVERIFY(d.cxButton2->isDefault());
        QVERIFY(!d.cxButton2->isEnabled());

        // Three 16 by 16 images: a closed folder, an open folder and a database, each different
        // from the other two.
        QCOMPARE(d.FileImages.count(), 3);
        QCOMPARE(d.FileImages.size(), QSize(16, 16));
        const QImage closed = d.FileImages.pixmap(0).toImage();
        const QImage open = d.FileImages.pixmap(1).toImage();
        QCOMPARE(closed.size(), QSize(16, 16));
        QVERIFY(closed != open);
        const QImage database = d.FileImages.pixmap(2).toImage();
        QVERIFY(database != closed && database != open);
        // Each image must be see-through at its corner and solid at (8, 10).
        for (const QImage& image : {closed, open, database}) {
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // transparent around the folder
            QCOMPARE(image.pixelColor(8, 10).alpha(), 255);
        }
        // SettingsRegistry is null once construction has finished, and nothing is chosen yet.
        QVERIFY(!d.SettingsRegistry);
        QVERIFY(d.ChosenServer.isEmpty() && d.ChosenDatabase.isEmpty());
        QVERIFY(d.ChosenUser.isEmpty() && d.ChosenPassword.isEmpty());
    }

    // Each row writes entries into the folder and a settings text, then states the tree,
    // CurrentDatabase, ServerName and error messages that the constructor leaves.
    void buildsTree_data()
    {
        QTest::addColumn<QString>("settings"); // "%DIR%" is the database folder; null: no file
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("matches");
        QTest::addColumn<QString>("tree"); // "%FOUND%": the matches in file-system order
        QTest::addColumn<QString>("currentDatabase");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QStringList>("errors");

        // B is created first and A second, but the file system decides their order. %FOUND% takes
        // that order from databasesOnDisk, so no row assumes the names are sorted.
        const QStringList two{QStringLiteral("B.gdb"), QStringLiteral("A.gdb")};
        // The remote children keep the order in which their values were written: z:/data/x.gdb
        // before /srv/a.gdb.
        QTest::newRow("both keys: two databases in file-system order, remote paths in stored order")
            << header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                   server(QStringLiteral("alpha")) + remoteKey + remote(QStringLiteral("z:/data/x.gdb")) +
                   remote(QStringLiteral("/srv/a.gdb"))
            << two << 2 << "Local(%FOUND%) | alpha(z:/data/x.gdb,/srv/a.gdb)"
            << "%DIR%A.gdb"
            << "alpha" << QStringList();
        QTest::newRow("every matching entry: upper case, hidden, folders; nothing else")
            << header + currentKey + database(QStringLiteral("%DIR%A.gdb"))
            << QStringList{QStringLiteral("b.gdb"),       QStringLiteral("PRACTICE.GDB"),
                           QStringLiteral(".hidden.gdb"), QStringLiteral("archive.gdb/"),
                           QStringLiteral("notes.txt"),   QStringLiteral("old.gdb.bak"),
                           QStringLiteral("gdb")}
            << 4 << "Local(%FOUND%)"
            << "%DIR%A.gdb"
            << "Unknown" << QStringList();
        // Without the current key neither Local nor a server name is read. The result is one root
        // with empty text, and CurrentDatabase and ServerName are both empty.
        QTest::newRow("only the remote key: one root with empty text")
            << header + remoteKey + remote(QStringLiteral("D")) << two << 2 << "(D)"
            << ""
            << "" << QStringList();
        QTest::newRow("Server absent: the remote root reads Unknown")
            << header + currentKey + database(QStringLiteral("%DIR%A.gdb")) + remoteKey +
                   remote(QStringLiteral("D"))
            << two << 2 << "Local(%FOUND%) | Unknown(D)"
            << "%DIR%A.gdb"
            << "Unknown" << QStringList();
        // CurrentDatabase reads Unknown, yet the current folder, which init made the database
        // folder, is still searched.
        QTest::newRow("Current Database absent: the current folder is searched")
            << header + currentKey + server(QStringLiteral("alpha")) << two << 2 << "Local(%FOUND%)"
            << "Unknown"
            << "alpha" << QStringList();
        // A Current Database inside a folder that does not exist keeps its path but gives Local no
        // children.
        QTest::newRow("folder that does not exist: Local without children")
            << header + currentKey + database(QStringLiteral("%DIR%gone/A.gdb")) << two << 2 << "Local()"
            << "%DIR%gone/A.gdb"
            << "Unknown" << QStringList();
        // A null string makes writeSettings write no file at all, whereas an empty string would
        // write an empty file.
        QTest::newRow("no settings file: empty tree") << QString() << two << 2 << ""
                                                      << ""
                                                      << "" << QStringList();
        // No full stop is added to these: the closing quote sorts before ".".
        QTest::newRow("Server not a string: error box, no nodes yet")
            << header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                   QStringLiteral("\"Server\"=dword:00000001\r\n") + remoteKey + remote(QStringLiteral("D"))
            << two << 2 << ""
            << "%DIR%A.gdb"
            << "" << QStringList{QStringLiteral("Invalid data type for 'Server'")};
        // A hex value for Current Database is refused the same way, leaving both names empty.
        QTest::newRow("Current Database not a string: error box, no nodes yet")
            << header + currentKey + QStringLiteral("\"Current Database\"=hex:41,00\r\n") << two << 2 << ""
            << ""
            << "" << QStringList{QStringLiteral("Invalid data type for 'Current Database'")};
        QTest::newRow("malformed settings file: error box naming file and line")
            << header + currentKey + QStringLiteral("\"Server\"=\"alpha\r\n") << two << 2 << ""
            << ""
            << "" << QStringList{QStringLiteral("%FILE%, line 4: the closing quote is missing.")};
    }

    void buildsTree()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, entries);
        QFETCH(int, matches);
        QFETCH(QString, tree);
        QFETCH(QString, currentDatabase);
        QFETCH(QString, serverName);
        QFETCH(QStringList, errors);
        // Entries and settings go in before the dialog is built, because the tree is already
        // checked right after construction.
        QVERIFY(makeEntries(entries));
        QVERIFY(writeSettings(settings));
        // Matches are counted from the disk first, so a row whose entries give another count fails
        // before the dialog is judged.
        const QStringList found = databasesOnDisk(folder_);
        QCOMPARE(found.size(), matches);
        // Fills %FOUND% with the matches in readdir order.
        tree.replace(QStringLiteral("%FOUND%"), found.join(QLatin1Char(',')));
        // Error texts name the settings file by its real path.
        errors.replaceInStrings(QStringLiteral("%FILE%"), settingsFilePath());

        test::FakeSeams fakes;
        TfrmLogIn d;
        // expand puts the scratch folder in place of %DIR% in the expected texts.
        QCOMPARE(dumpTree(d.fileview), expand(tree));
        QCOMPARE(d.CurrentDatabase, expand(currentDatabase));
        QCOMPARE(d.ServerName, serverName);
        QCOMPARE(fakes.messages.errors, errors);
        // SettingsRegistry is null again once the tree is built, and every root starts closed.
        QVERIFY(!d.SettingsRegistry);
        for (int i = 0; i < d.fileview->topLevelItemCount(); ++i)
            QVERIFY(!d.fileview->topLevelItem(i)->isExpanded());
    }

    // Rows give the settings, the node to act on and how to act on it, and the server, path, user
    // and password the chooser must hand back.
    void doubleClickChoosesDatabase_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("how"); // "double click", "double click below" (the last node), "Enter",
                                          // "Log in" (clicked) or "Alt+L"
        QTest::addColumn<bool>("credentialsByCloseBox");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        // Settings with both keys: Local from the scratch folder, and alpha holding z:/data/x.gdb.
        const QString both = header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                             server(QStringLiteral("alpha")) + remoteKey +
                             remote(QStringLiteral("z:/data/x.gdb"));
        // A local database goes to LOCALHOST, with the folder of Current Database put before its
        // name: %DIR% followed by B.gdb.
        QTest::newRow("local database: LOCALHOST and the folder of Current Database")
            << both << "Local/B.gdb" << "double click" << false << "LOCALHOST"
            << "%DIR%B.gdb"
            << "alice"
            << "secret";
        // A remote database goes to the server named by its group, with its path exactly as it was
        // stored.
        QTest::newRow("remote database: the server and the path as listed")
            << both << "alpha/z:/data/x.gdb" << "double click" << false << "alpha"
            << "z:/data/x.gdb"
            << "alice"
            << "secret";
        // clickNode has already selected A.gdb, and the double click below the last node acts on
        // that selection.
        QTest::newRow("double click below the nodes acts on the selected node")
            << both << "Local/A.gdb" << "double click below" << false << "LOCALHOST"
            << "%DIR%A.gdb"
            << "alice"
            << "secret";
        QTest::newRow("Enter on a local database: as its double click")
            << both << "Local/B.gdb" << "Enter" << false << "LOCALHOST"
            << "%DIR%B.gdb"
            << "alice"
            << "secret";
        QTest::newRow("Enter on a remote database: as its double click")
            << both << "alpha/z:/data/x.gdb" << "Enter" << false << "alpha"
            << "z:/data/x.gdb"
            << "alice"
            << "secret";
        QTest::newRow("Log in clicked on a local database: as its double click")
            << both << "Local/B.gdb" << "Log in" << false << "LOCALHOST"
            << "%DIR%B.gdb"
            << "alice"
            << "secret";
        QTest::newRow("Alt+L on a remote database: as its double click")
            << both << "alpha/z:/data/x.gdb" << "Alt+L" << false << "alpha"
            << "z:/data/x.gdb"
            << "alice"
            << "secret";
        // Server local upper-cases to LOCAL, so its group is handled as the local one: LOCALHOST,
        // with the Current Database folder put before B.gdb.
        QTest::newRow("Server that upper-cases to LOCAL: the remote group acts as the local one")
            << header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                   server(QStringLiteral("local")) + remoteKey + remote(QStringLiteral("B.gdb"))
            << "local/B.gdb" << "double click" << false << "LOCALHOST"
            << "%DIR%B.gdb"
            << "alice"
            << "secret";
        // With no current key the remote root's text is empty, so the node is found as /D and the
        // server handed back is empty.
        QTest::newRow("only the remote key: empty server")
            << header + remoteKey + remote(QStringLiteral("D")) << "/D" << "double click" << false << ""
            << "D"
            << "alice"
            << "secret";
        // With Server absent, the remote group is named Unknown, and that text is handed back as
        // the server.
        QTest::newRow("Server absent: Unknown is the server")
            << header + currentKey + remoteKey + remote(QStringLiteral("D")) << "Unknown/D" << "double click" << false
            << "Unknown"
            << "D"
            << "alice"
            << "secret";
        // With no Current Database the folder part is empty, as folderPart gives for Unknown, so
        // the path is the bare B.gdb.
        QTest::newRow("Current Database absent: the bare file name")
            << header + currentKey << "Local/B.gdb" << "double click" << false << "LOCALHOST"
            << "B.gdb"
            << "alice"
            << "secret";
        // A cancelled credentials dialog tries nothing: the chooser stays open (closed here by
        // its own close box) and hands nothing on.
        QTest::newRow("credentials closed by their close box: the chooser stays, nothing chosen")
            << both << "Local/B.gdb" << "double click" << true << ""
            << ""
            << ""
            << "";
    }

    void doubleClickChoosesDatabase()
    {
        QFETCH(QString, settings);
        QFETCH(QString, node);
        QFETCH(QString, how);
        QFETCH(bool, credentialsByCloseBox);
        QFETCH(QString, server);
        QFETCH(QString, path);
        QFETCH(QString, user);
        QFETCH(QString, password);
        // Two database files are made for every row; the settings decide which roots and remote
        // paths appear beside them.
        QVERIFY(makeEntries({QStringLiteral("A.gdb"), QStringLiteral("B.gdb")}));
        QVERIFY(writeSettings(settings));

        test::FakeSeams fakes;
        TfrmLogIn d;
        // Found before exec(), which blocks; the callbacks below reach the node by reference.
        QTreeWidgetItem* target = nodeAt(d.fileview, node);
        QVERIFY2(target, qPrintable(dumpTree(d.fileview)));
        int credentialsShown = 0;
        // The outer callback picks the node and acts. The inner one, registered before the action,
        // answers the credentials dialog that the action opens.
        test::whenModal<TfrmLogIn>(&d, [&](TfrmLogIn&) {
            clickNode(d.fileview, target);
            test::whenModal<TfrmDetails>(&d, [&](TfrmDetails& details) {
                // Only a credentials dialog without a parent is counted and answered. A parented
                // one would leave credentialsShown at 0 and fail the check after exec().
                if (details.parent())
                    return; // created without an owner
                ++credentialsShown;
                // This row types nothing and leaves the credentials dialog unanswered. It expects
                // the chooser to end Rejected with every chosen text empty.
                if (credentialsByCloseBox)
                    return;
                // setText fills the name, while the password is typed so that Ok follows its text;
                // Return then presses Ok.
                details.username->setText(QStringLiteral("alice"));
                QTest::keyClicks(details.password, QStringLiteral("secret"));
                QTest::keyClick(details.password, Qt::Key_Return);
            });
            // The same credentials flow must follow from Enter on the tree, a click on Log in, its
            // mnemonic, or a double click on the target or below the nodes.
            if (how == QLatin1String("Enter"))
                QTest::keyClick(d.fileview, Qt::Key_Return);
            else if (how == QLatin1String("Log in"))
                QTest::mouseClick(d.cxButton2, Qt::LeftButton);
            else if (how == QLatin1String("Alt+L")) {
                QVERIFY(QTest::qWaitForWindowActive(&d)); // shortcuts reach the active window only
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
                QTRY_COMPARE(credentialsShown, 1); // a mnemonic presses its button a moment later
            }
            else
                QTest::mouseDClick(d.fileview->viewport(), Qt::LeftButton, {},
                                   how == QLatin1String("double click below") ? ::belowTheNodes(d.fileview)
                                                                              : centreOf(d.fileview, target));
        });
        // Accepted once credentials are given; Rejected in the row whose credentials dialog goes
        // unanswered.
        QCOMPARE(d.exec(), int(credentialsByCloseBox ? QDialog::Rejected : QDialog::Accepted));
        // Exactly one credentials dialog opens for every way of choosing.
        QCOMPARE(credentialsShown, 1);
        QCOMPARE(d.ChosenServer, server);
        // The expected path is expanded too, since local paths begin with the scratch folder.
        QCOMPARE(d.ChosenDatabase, expand(path));
        QCOMPARE(d.ChosenUser, user);
        QCOMPARE(d.ChosenPassword, password);
        QVERIFY(fakes.messages.errors.isEmpty());
        // No modal dialog remains once exec() has returned.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Given a login attempt, the chooser tries the login from the credentials dialog: a database
    // that cannot be reached is said in the user's words, with the server's own on the details
    // line, and the chooser stays open with that database selected; a cancelled credentials
    // dialog tries nothing and leaves the chooser open.
    void attemptFromTheCredentials_data()
    {
        // Each row gives how the credentials dialog ends, how many login attempts follow, and the
        // information boxes shown.
        QTest::addColumn<QString>("finish"); // how the credentials dialog ends: "Ok" or "Esc"
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("unreachable: said, back to the chooser with the database selected")
            << "Ok" << 1 << QStringList{QStringLiteral("Cannot reach the database server alpha.")};
        QTest::newRow("Esc in the credentials: nothing tried, the chooser stays") << "Esc" << 0 << QStringList{};
    }

    void attemptFromTheCredentials()
    {
        QFETCH(QString, finish);
        QFETCH(int, attempts);
        QFETCH(QStringList, boxes);
        QVERIFY(makeEntries({QStringLiteral("A.gdb")}));
        QVERIFY(writeSettings(header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                              server(QStringLiteral("alpha")) + remoteKey + remote(QStringLiteral("D"))));
        test::FakeSeams fakes;
        TfrmLogIn d;
        QStringList tried;
        // Records server:path for each attempt, and always answers Unreachable with a reason and
        // the server's own words.
        d.attempt = [&](const QString& server, const QString& path, const QString&, const QString&) {
            tried << server + QLatin1Char(':') + path;
            return LoginOutcome{LoginOutcome::Unreachable, QStringLiteral("Cannot reach the database server alpha."),
                                QStringLiteral("Unable to complete network request to host \"alpha\".")};
        };
        // The remote database D in the alpha group.
        QTreeWidgetItem* target = nodeAt(d.fileview, QStringLiteral("alpha/D"));
        QVERIFY(target);
        bool stayed = false;
        QTreeWidgetItem* selectedAfter = nullptr;
        test::whenModal<TfrmLogIn>(&d, [&](TfrmLogIn&) {
            clickNode(d.fileview, target);
            test::whenModal<TfrmDetails>(&d, [&](TfrmDetails& details) {
                QTest::keyClicks(details.password, QStringLiteral("secret"));
                // Esc ends the credentials without Ok, while Return presses Ok and reaches the
                // attempt.
                QTest::keyClick(details.password, finish == QLatin1String("Esc") ? Qt::Key_Escape : Qt::Key_Return);
            });
            // Enter on the selected database opens the credentials dialog.
            QTest::keyClick(d.fileview, Qt::Key_Return);
            // Lets any pending close or message box run before visibility and the selection are
            // read.
            QCoreApplication::processEvents();
            stayed = d.isVisible();
            selectedAfter = d.fileview->selected();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected)); // closed by its close box in the end
        QVERIFY(stayed);
        // The database stays selected both after the unreachable answer and after Esc.
        QCOMPARE(selectedAfter, target);
        // One attempt after Ok, none after Esc.
        QCOMPARE(tried.size(), attempts);
        // The reason goes to an information box and the server's words to its details. The Esc row
        // shows no box at all.
        QCOMPARE(fakes.messages.informations, boxes);
        if (!boxes.isEmpty())
            QCOMPARE(fakes.messages.informationDetails,
                     QStringList{QStringLiteral("Unable to complete network request to host \"alpha\".")});
        QVERIFY(fakes.messages.errors.isEmpty());
        // Neither credential is kept after the failed or cancelled try.
        QVERIFY(d.ChosenUser.isEmpty() && d.ChosenPassword.isEmpty());
    }

    void nothingHappens_data()
    {
        // Each row names a node to select, or none, and an action that must open nothing.
        QTest::addColumn<QString>("node"); // empty: nothing selected
        QTest::addColumn<QString>("action");

        QTest::newRow("local root double-clicked") << "Local"
                                                   << "double click";
        QTest::newRow("remote root double-clicked") << "alpha"
                                                    << "double click";
        QTest::newRow("nothing selected, double click below the nodes") << ""
                                                                        << "double click below";
        QTest::newRow("nothing selected, Enter") << ""
                                                 << "Enter";
        QTest::newRow("Enter on the local root") << "Local"
                                                 << "Enter";
        QTest::newRow("Enter on the remote root") << "alpha"
                                                  << "Enter";
    }

    void nothingHappens()
    {
        QFETCH(QString, node);
        QFETCH(QString, action);
        QVERIFY(makeEntries({QStringLiteral("A.gdb")}));
        QVERIFY(writeSettings(header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                              server(QStringLiteral("alpha")) + remoteKey + remote(QStringLiteral("D"))));

        test::FakeSeams fakes;
        TfrmLogIn d;
        // Null for the rows with nothing selected; then no node is clicked.
        QTreeWidgetItem* target = node.isEmpty() ? nullptr : nodeAt(d.fileview, node);
        QVERIFY(node.isEmpty() || target);
        bool stayedOpen = false;
        QStringList otherDialogs;
        test::whenModal<TfrmLogIn>(&d, [&](TfrmLogIn&) {
            // Any other dialog that opens is noted and closed, so that a fault cannot hang the test.
            QTimer watch;
            // Any modal window other than the chooser is noted by title and closed by its close
            // box.
            connect(&watch, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal != &d) {
                    otherDialogs << modal->windowTitle();
                    test::pressCloseBox(modal);
                }
            });
            // A zero interval fires on each pass of the event loop. The timer lives only inside
            // this callback, so it watches the actions below and any dialog loop they start.
            watch.start(0);
            if (target)
                clickNode(d.fileview, target);
            // In the double click rows the node is a root, so the double click lands on a group,
            // not on a database.
            if (action == QLatin1String("double click"))
                QTest::mouseDClick(d.fileview->viewport(), Qt::LeftButton, {}, centreOf(d.fileview, target));
            else if (action == QLatin1String("double click below"))
                QTest::mouseDClick(d.fileview->viewport(), Qt::LeftButton, {}, belowTheNodes(d.fileview));
            else
                QTest::keyClick(d.fileview, Qt::Key_Return);
            // Lets any action queued by the key or the click run before the check.
            QCoreApplication::processEvents();
            stayedOpen = d.isVisible();
        });
        // Rejected, because no database was chosen.
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(stayedOpen);
        // No other window, not even an error box, opened while the actions ran.
        QCOMPARE(otherDialogs, QStringList());
        // The selection is what clickNode left, or none.
        QCOMPARE(d.fileview->selected(), target);
        QVERIFY(!d.cxButton2->isEnabled()); // no database to log in to
        QVERIFY(d.ChosenServer.isEmpty() && d.ChosenDatabase.isEmpty());
    }

    // The chooser can open on a database chosen before: selected, its group open, so that Enter
    // (or "Log in") goes straight to the credentials. A database the tree does not hold changes
    // nothing.
    void preselect_data()
    {
        // Each row gives the server and path to preselect, and the node expected to be selected,
        // or none.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("selected"); // empty: nothing
        const QString none;
        QTest::newRow("local database by its full path") << "LOCALHOST" << "%DIR%B.gdb" << "Local/B.gdb";
        // The host matches the group's server name in any case, so ALPHA finds alpha.
        QTest::newRow("remote database; the server's name in any case") << "ALPHA" << "D" << "alpha/D";
        QTest::newRow("a database the tree does not hold") << "alpha" << "E" << none;
        // A path that sits under Local is not found when the host is alpha.
        QTest::newRow("a local name on the wrong server") << "alpha" << "%DIR%B.gdb" << none;
    }

    void preselect()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, selected);
        // Both local files exist, so Local holds A.gdb and B.gdb and alpha holds D.
        QVERIFY(makeEntries({QStringLiteral("A.gdb"), QStringLiteral("B.gdb")}));
        QVERIFY(writeSettings(header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                              server(QStringLiteral("alpha")) + remoteKey + remote(QStringLiteral("D"))));
        test::FakeSeams fakes;
        TfrmLogIn d;
        // preselect returns true exactly when the tree holds the database.
        QCOMPARE(d.preselect(host, expand(path)), !selected.isEmpty());
        QTreeWidgetItem* target = selected.isEmpty() ? nullptr : nodeAt(d.fileview, selected);
        QCOMPARE(d.fileview->selected(), target);
        // Log in is enabled exactly when a database is selected.
        QCOMPARE(d.cxButton2->isEnabled(), target != nullptr);
        if (!target)
            return;
        // The selected database's group is opened.
        QVERIFY(target->parent()->isExpanded());
        bool asked = false;
        test::whenModal<TfrmLogIn>(&d, [&](TfrmLogIn&) {
            test::whenModal<TfrmDetails>(&d, [&](TfrmDetails& details) {
                asked = true;
                QTest::keyClicks(details.password, QStringLiteral("secret"));
                QTest::keyClick(details.password, Qt::Key_Return);
            });
            // No click comes first: Enter alone on the preselected database opens the credentials.
            QTest::keyClick(d.fileview, Qt::Key_Return);
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY(asked);
        // The chosen path is the preselected one.
        QCOMPARE(d.ChosenDatabase, expand(path));
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("byCloseBox");
        QTest::addColumn<int>("errors");

        // Settings with a local database and one remote path, so there is a node to select before
        // cancelling.
        const QString both = header + currentKey + database(QStringLiteral("%DIR%A.gdb")) + remoteKey +
                             remote(QStringLiteral("D"));
        QTest::newRow("Cancel button") << both << false << 0;
        QTest::newRow("close box") << both << true << 0;
        // Server is a dword, so one error is shown and no node is built. nodeAt then finds no
        // Local/A.gdb and nothing is clicked, yet the dialog still opens and cancels.
        QTest::newRow("empty tree after an error: the dialog opens and cancels")
            << header + currentKey + QStringLiteral("\"Server\"=dword:00000001\r\n") << false << 1;
    }

    void cancel()
    {
        QFETCH(QString, settings);
        QFETCH(bool, byCloseBox);
        QFETCH(int, errors);
        QVERIFY(makeEntries({QStringLiteral("A.gdb")}));
        QVERIFY(writeSettings(settings));

        test::FakeSeams fakes;
        TfrmLogIn d;
        bool shown = false;
        test::whenModal<TfrmLogIn>(&d, [&](TfrmLogIn&) {
            // Proves the dialog went modal even with an empty tree.
            shown = true;
            if (QTreeWidgetItem* database = nodeAt(d.fileview, QStringLiteral("Local/A.gdb")))
                clickNode(d.fileview, database); // a selection does not make Cancel choose
            if (byCloseBox)
                test::pressCloseBox(&d);
            else
                QTest::mouseClick(d.cxButton1, Qt::LeftButton);
        });
        // Rejected whether Cancel or the close box ended it.
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(shown);
        QCOMPARE(fakes.messages.errors.size(), errors);
        QVERIFY(d.ChosenServer.isEmpty());
        QVERIFY(d.ChosenDatabase.isEmpty());
        QVERIFY(d.ChosenUser.isEmpty());
        QVERIFY(d.ChosenPassword.isEmpty());
    }

    void treeBehaviour()
    {
        QVERIFY(makeEntries({QStringLiteral("A.gdb"), QStringLiteral("B.gdb")}));
        QVERIFY(writeSettings(header + currentKey + database(QStringLiteral("%DIR%A.gdb")) +
                              server(QStringLiteral("alpha")) + remoteKey + remote(QStringLiteral("D")) +
                              remote(QStringLiteral("E"))));
        test::FakeSeams fakes;
        TfrmLogIn d;
        // Shown non-modally and exposed, so clicks and mouse moves hit laid-out nodes.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        TreeView* tree = d.fileview;
        QTreeWidgetItem* local = nodeAt(tree, QStringLiteral("Local"));
        QTreeWidgetItem* remote = nodeAt(tree, QStringLiteral("alpha"));
        QVERIFY(local && remote);

        // AutoExpand: each selection opens its branch and closes the one held open before.
        auto expanded = [&] {
            // L or R when the local or the remote root is open, and - when it is closed; L- means
            // only Local is open.
            return QString::fromLatin1(local->isExpanded() ? "L" : "-") + (remote->isExpanded() ? "R" : "-");
        };
        QCOMPARE(expanded(), QStringLiteral("--"));
        clickNode(tree, local);
        QCOMPARE(expanded(), QStringLiteral("L-"));
        // Selecting a child keeps its own branch open.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, local->child(1)));
        QCOMPARE(expanded(), QStringLiteral("L-"));
        // Selecting the other root opens it and closes Local.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, remote));
        QCOMPARE(expanded(), QStringLiteral("-R"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, remote->child(0)));
        QCOMPARE(expanded(), QStringLiteral("-R"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, local));
        // Going back to Local swaps again, so only one branch is ever held open here.
        QCOMPARE(expanded(), QStringLiteral("L-"));

        // HotTrack: the node under the mouse, none below the nodes.
        QTest::mouseMove(tree->viewport(), centreOf(tree, local->child(0)));
        // hotNode follows a mouse move, without any click.
        QCOMPARE(tree->hotNode(), local->child(0));
        QTest::mouseMove(tree->viewport(), centreOf(tree, remote));
        QCOMPARE(tree->hotNode(), remote);
        QTest::mouseMove(tree->viewport(), belowTheNodes(tree));
        // Below the nodes there is no hot node.
        QCOMPARE(tree->hotNode(), nullptr);

        // Images: the groups show folder 0; the remote root shows folder 1 while selected; the
        // databases show image 2, selected or not.
        auto shows = [&](QTreeWidgetItem* node, QIcon::Mode mode, int image) {
            // Renders the node's icon at 16 by 16, scale 1, in the given mode, and compares it
            // with the image at that index.
            return node->icon(0).pixmap(QSize(16, 16), 1.0, mode).toImage() ==
                   d.FileImages.pixmap(image).toImage();
        };
        QVERIFY(shows(local, QIcon::Normal, 0) && shows(local, QIcon::Selected, 0));
        QVERIFY(shows(local->child(0), QIcon::Normal, 2) && shows(local->child(0), QIcon::Selected, 2));
        QVERIFY(shows(remote->child(0), QIcon::Normal, 2) && shows(remote->child(0), QIcon::Selected, 2));
        // The remote root is the only node checked here whose icon changes with selection.
        QVERIFY(shows(remote, QIcon::Normal, 0) && shows(remote, QIcon::Selected, 1));
        // The static indexes agree: 1 while selected, 0 otherwise.
        QCOMPARE(TreeView::selectedIndex(remote), 1);
        QCOMPARE(TreeView::imageIndex(remote), 0);

        // The selection stays visible without focus; texts cannot be edited.
        const QPalette colours = tree->palette();
        // The highlight is the same colour whether or not the tree has focus.
        QCOMPARE(colours.color(QPalette::Inactive, QPalette::Highlight),
                 colours.color(QPalette::Active, QPalette::Highlight));
        tree->setFocus();
        // F2, a usual key for starting an edit, must open no editor.
        QTest::keyClick(tree, Qt::Key_F2);
        // editItem on a node that is not editable makes Qt warn. Declaring the warning makes it
        // expected, and the test fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        tree->editItem(local);
        QVERIFY(tree->findChildren<QLineEdit*>().isEmpty()); // no editor opened
        // The root has no editable flag, which is why both attempts open nothing.
        QVERIFY(!(local->flags() & Qt::ItemIsEditable));
        d.close();
    }

    // folderPart keeps everything up to and including the last slash, or nothing when there is no
    // slash. /data/practice/x.gdb gives /data/practice/, while x.gdb and Unknown give an empty
    // string.
    void folderPartOfPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("full path") << "/data/practice/x.gdb"
                                   << "/data/practice/";
        QTest::newRow("folder only") << "/data/"
                                     << "/data/";
        QTest::newRow("bare name") << "x.gdb"
                                   << "";
        QTest::newRow("Unknown") << "Unknown"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void folderPartOfPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(folderPart(path), folder);
    }

private:
    // Takes the text by value and replaces %DIR% with the scratch folder, which ends in a slash.
    QString expand(QString text) const { return text.replace(QStringLiteral("%DIR%"), folder_); }

    // A name ending in a slash makes a folder and anything else an empty file, since only names
    // are read from the disk, never contents.
    [[nodiscard]] bool makeEntries(const QStringList& entries)
    {
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                // chopped(1) drops the trailing slash before mkdir.
                VERIFY_OR_FALSE(QDir(folder_).mkdir(entry.chopped(1)));
            } else {
                QFile file(folder_ + entry);
                // Opening for writing creates the file empty; QFile closes it at the end of the
                // loop step.
                VERIFY_OR_FALSE(file.open(QIODevice::WriteOnly));
            }
        }
        return true;
    }

    [[nodiscard]] bool writeSettings(const QString& settings)
    {
        // Writes nothing for a null string, so a row can test the absence of any settings file.
        if (settings.isNull())
            return true;
        const QString path = settingsFilePath();
        // The folders above the settings file are created first.
        VERIFY_OR_FALSE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        VERIFY_OR_FALSE(file.open(QIODevice::WriteOnly));
        // %DIR% is expanded before writing, and the text is stored as UTF-8.
        VERIFY_OR_FALSE(file.write(expand(settings).toUtf8()) >= 0);
        return true;
    }

    // Empty between test functions. init fills it, and cleanup resets it, which removes the folder
    // and everything in it.
    std::optional<QTemporaryDir> scratch_;
    QString folder_;
    QString savedCurrent_;
};

// Under the program's own look, as the dialog is seen.
int main(int argc, char** argv)
{
    // The application object is constructed before any widget, and qExec is called directly so
    // that the tests run under it.
    Application app(argc, argv);
    applyLook(app);
    LogInTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_login.moc"
