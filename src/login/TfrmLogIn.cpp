#include "login/TfrmLogIn.h"

#include "details/TfrmDetails.h"
#include "platform/app/ErrorHandler.h"
#include "platform/widgets/FolderImages.h"
#include "platform/app/Look.h"
#include "platform/app/Seams.h"
#include "platform/widgets/TreeView.h"
#include "platform/registry/Registry.h"

#include <QDirIterator>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>

namespace quorvel {

namespace {

const QString currentKey = QStringLiteral("software\\quorvel\\current");
const QString remoteServersKey = QStringLiteral("software\\quorvel\\Remote Servers");
const QString unknown = QStringLiteral("Unknown");
constexpr int databaseNodeImage = 2; // in FileImages

} // namespace

QString folderPart(const QString& path)
{
#ifdef Q_OS_WIN
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
#else
    const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
#endif
    return path.left(last + 1);
}

TfrmLogIn::TfrmLogIn(QWidget* parent) : QDialog(parent)
{
    buildLayout();
    // A failure while the tree is built is shown, and the dialog opens with what was built.
    guarded([this] { FormCreate(); });
}

TfrmLogIn::~TfrmLogIn() = default;

void TfrmLogIn::buildLayout()
{
    setObjectName(QStringLiteral("frmLogIn"));
    setWindowTitle(QStringLiteral("Quorvel Practice Log In"));
    // A fixed dialog border: a close box, no resizing, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(441, 333);
    setFont(look::uiFont());

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 0, 441, 41);
    look::paintAsPanel(Panel2);
    auto* heading = new QHBoxLayout(Panel2);
    Panel2Caption =
        new QLabel(QStringLiteral("Please double click the database you wish to Log in to."), Panel2);
    Panel2Caption->setAlignment(Qt::AlignCenter);
    heading->addWidget(Panel2Caption);

    FileImages.add(folderIcon(FolderState::Closed));
    FileImages.add(folderIcon(FolderState::Open));
    FileImages.add(databaseIcon());

    fileview = new TreeView(this);
    fileview->setObjectName(QStringLiteral("fileview"));
    fileview->setGeometry(0, 41, 441, 251);
    fileview->setImages(&FileImages);
    connect(fileview, &TreeView::dblClick, this, [this] { guarded([this] { fileviewDblClick(); }); });
    // Enter on a database does what the double click does, with the same checks.
    connect(fileview, &TreeView::enterPressed, this, [this] { guarded([this] { fileviewDblClick(); }); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 292, 441, 41);
    look::paintAsPanel(Panel1);
    cxButton1 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(16, 7, 75, 25);
    look::growToFitText(cxButton1);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::reject);

    cxButton2 = new QPushButton(QStringLiteral("&Log in"), Panel1);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(441 - 16 - 75, 7, 75, 25);
    look::growToFitText(cxButton2);
    cxButton2->move(441 - 16 - cxButton2->width(), 7);
    cxButton2->setDefault(true);
    cxButton2->setEnabled(false); // until a database is selected
    connect(cxButton2, &QPushButton::clicked, this, [this] { guarded([this] { fileviewDblClick(); }); });
    connect(fileview, &QTreeWidget::itemSelectionChanged, this,
            [this] { cxButton2->setEnabled(choiceOf(fileview->selected()).has_value()); });
    setTabOrder(fileview, cxButton2);
    setTabOrder(cxButton2, cxButton1);

    fileview->setAccessibleName(QStringLiteral("Databases"));
    fileview->setAccessibleDescription(Panel2Caption->text());
    cxButton1->setAccessibleDescription(QStringLiteral("Closes the window without logging in"));
    cxButton2->setAccessibleDescription(QStringLiteral("Asks for the user name and password of the selected database"));
}

void TfrmLogIn::FormCreate()
{
    SettingsRegistry = std::make_unique<Registry>();
    const auto release = qScopeGuard([this] { SettingsRegistry.reset(); });

    if (SettingsRegistry->openKey(currentKey)) {
        const QString currentDatabase = QStringLiteral("Current Database");
        const QString server = QStringLiteral("Server");
        CurrentDatabase = SettingsRegistry->valueExists(currentDatabase)
                              ? SettingsRegistry->readString(currentDatabase)
                              : unknown;
        ServerName = SettingsRegistry->valueExists(server) ? SettingsRegistry->readString(server) : unknown;
        SettingsRegistry->closeKey();

        QTreeWidgetItem* local = fileview->addRoot(QStringLiteral("Local"));
        // Every entry that matches, folders and hidden ones included, in the order the file
        // system gives them; an empty folder part means the current folder.
        const QString folder = folderPart(CurrentDatabase);
        QDirIterator found(folder.isEmpty() ? QStringLiteral(".") : folder, {QStringLiteral("*.gdb")},
                           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (found.hasNext()) {
            found.next();
            fileview->setNodeImages(fileview->addChild(local, found.fileName()), databaseNodeImage, databaseNodeImage);
        }
    }

    if (SettingsRegistry->openKey(remoteServersKey)) {
        QTreeWidgetItem* remote = fileview->addRoot(ServerName);
        fileview->setNodeImages(remote, 0, 1);
        for (const QString& database : SettingsRegistry->valueNames())
            fileview->setNodeImages(fileview->addChild(remote, database), databaseNodeImage, databaseNodeImage);
    }
}

std::optional<TfrmLogIn::Choice> TfrmLogIn::choiceOf(const QTreeWidgetItem* node) const
{
    if (!node || !node->parent())
        return std::nullopt;
    const QString group = node->parent()->text(0);
    if (group.toUpper() == QLatin1String("LOCAL"))
        return Choice{QStringLiteral("LOCALHOST"), folderPart(CurrentDatabase) + node->text(0)};
    return Choice{group, node->text(0)};
}

bool TfrmLogIn::preselect(const QString& server, const QString& database)
{
    for (int r = 0; r < fileview->topLevelItemCount(); ++r) {
        QTreeWidgetItem* group = fileview->topLevelItem(r);
        for (int c = 0; c < group->childCount(); ++c) {
            const std::optional<Choice> choice = choiceOf(group->child(c));
            // Server names are host names, which do not care about case; paths do.
            if (choice && choice->server.compare(server, Qt::CaseInsensitive) == 0 && choice->database == database) {
                // Only the chosen database's group is open.
                for (int other = 0; other < fileview->topLevelItemCount(); ++other)
                    fileview->topLevelItem(other)->setExpanded(false);
                fileview->setCurrentItem(group->child(c));
                group->setExpanded(true);
                fileview->scrollToItem(group->child(c));
                return true;
            }
        }
    }
    return false;
}

void TfrmLogIn::fileviewDblClick()
{
    const std::optional<Choice> choice = choiceOf(fileview->selected());
    if (!choice)
        return;
    ChosenServer = choice->server;
    ChosenDatabase = choice->database;

    const auto details = std::make_unique<TfrmDetails>();
    if (attempt)
        details->attempt = [this](const QString& user, const QString& password) {
            return attempt(ChosenServer, ChosenDatabase, user, password);
        };
    const bool given = details->exec() == QDialog::Accepted;
    if (given) {
        ChosenUser = details->EnteredUser;
        ChosenPassword = details->EnteredPassword;
        done(QDialog::Accepted);
        return;
    }
    // Cancelled (Cancel, Esc, the close box): nothing was tried, and the user may choose again.
    ChosenServer.clear();
    ChosenDatabase.clear();
    if (details->outcome.kind == LoginOutcome::Unreachable) {
        // Said in the user's words, the server's own below them; the database stays selected.
        seams().messages->information(this, details->outcome.summary, details->outcome.details);
        fileview->setFocus();
    }
}

void TfrmLogIn::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        if (const QScreen* on = screen()) {
            fitTo(on->availableGeometry().size());
            // Centred on the screen rather than over the window that happens to be active.
            move(on->availableGeometry().center() - rect().center());
        }
    QDialog::showEvent(event);
}

void TfrmLogIn::fitTo(const QSize& screen)
{
    // The defined size where it fits; on a smaller screen (a small one at a large scale) the
    // dialog takes the screen and the tree gives up the room, so both buttons stay reachable.
    const int width = std::min(441, screen.width());
    const int height = std::min(333, screen.height());
    setFixedSize(width, height);
    Panel2->setGeometry(0, 0, width, 41);
    fileview->setGeometry(0, 41, width, height - 82);
    Panel1->setGeometry(0, height - 41, width, 41);
    cxButton2->move(width - 16 - cxButton2->width(), 7);
}

} // namespace quorvel
