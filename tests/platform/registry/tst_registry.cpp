// The settings accessor over the settings file: opening keys by absolute and relative paths,
// reading values as text, the order of value names, where the file lives, and a missing or
// malformed file.
#include "TestSupport.h"
#include "platform/core/Error.h"
#include "platform/registry/Registry.h"

#include <QtTest>
#include <optional>

using namespace quorvel;

namespace {

// Settings text in the registry export format the Registry reads, with CRLF line ends. It holds
// one key with a value of each kind the tests read: string, empty string, dword, hex, hex(2),
// empty hex, and the default value written as @. It also holds a subkey of that key and a Remote
// Servers key. No section is written for software or software\quorvel, yet openKey_data expects
// those keys to exist because keys lie below them.
const char settings[] = "Windows Registry Editor Version 5.00\r\n"
                        "\r\n"
                        "[HKEY_CURRENT_USER\\software\\quorvel\\current]\r\n"
                        "\"Current Database\"=\"/data/practice.gdb\"\r\n"
                        "\"Server\"=\"alpha\"\r\n"
                        "\"Empty\"=\"\"\r\n"
                        "\"Count\"=dword:0000000a\r\n"
                        "\"Blob\"=hex:01,02\r\n"
                        "\"Expand\"=hex(2):41,00,00,00\r\n"
                        "\"Nothing\"=hex:\r\n"
                        "@=\"default\"\r\n"
                        "\r\n"
                        "[HKEY_CURRENT_USER\\software\\quorvel\\current\\sub]\r\n"
                        "\"Inner\"=\"i\"\r\n"
                        "\r\n"
                        "[HKEY_CURRENT_USER\\software\\quorvel\\Remote Servers]\r\n"
                        "\"z:/b.gdb\"=\"\"\r\n"
                        "\"a:/a.gdb\"=\"\"\r\n"
                        "\"M:/m.gdb\"=dword:00000001\r\n";

// Value names of the current key in the order the file lists them. The default value @ comes last
// as an empty name, so valueNames must report it, and keep the file's order, for the comparison to
// hold.
const QStringList currentNames{QStringLiteral("Current Database"),
                               QStringLiteral("Server"),
                               QStringLiteral("Empty"),
                               QStringLiteral("Count"),
                               QStringLiteral("Blob"),
                               QStringLiteral("Expand"),
                               QStringLiteral("Nothing"),
                               QString()};
// Listed z, a, M: neither sorted nor in one case, so a match shows valueNames keeps the order of
// the file.
const QStringList remoteNames{QStringLiteral("z:/b.gdb"), QStringLiteral("a:/a.gdb"),
                              QStringLiteral("M:/m.gdb")};

// Creates the folders above path and writes all of bytes; the QFile closes when it goes out of
// scope, before any Registry reads the file. Callers wrap the call in QVERIFY so that a failed
// write stops the test instead of letting it read an old or missing file.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes)
{
    VERIFY_OR_FALSE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    VERIFY_OR_FALSE(file.open(QIODevice::WriteOnly));
    VERIFY_OR_FALSE(file.write(bytes) == bytes.size());
    return true;
}

} // namespace

class RegistryTest : public QObject {
    Q_OBJECT
private slots:
    // Gives each test function a new empty temporary folder as XDG_CONFIG_HOME. settingsFilePath()
    // then points inside it, so no test reads the user's own settings or a file an earlier test
    // wrote.
    void init()
    {
        // emplace builds a fresh QTemporaryDir for each test; the reset in cleanup destroys it,
        // which removes the folder and the settings file written into it.
        config_.emplace();
        QVERIFY(config_->isValid());
        qputenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit());
    }

    void cleanup()
    {
        // The variable is unset before the folder is removed, so the environment never names a
        // deleted folder.
        qunsetenv("XDG_CONFIG_HOME");
        config_.reset();
    }

    // Each row lists paths opened one after another on one Registry, the y or n result of each
    // call, the key that should be open at the end (empty when none) and that key's value names.
    void openKey_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("opened"); // one letter per path: y opened, n not
        QTest::addColumn<QString>("openKey");
        QTest::addColumn<QStringList>("names");

        const QString current = QStringLiteral("software\\quorvel\\current");
        const QString remote = QStringLiteral("software\\quorvel\\Remote Servers");
        QTest::newRow("path from the hive when no key is open")
            << QStringList{current} << "y" << current << currentNames;
        QTest::newRow("names compare without regard to case")
            << QStringList{QStringLiteral("SOFTWARE\\Quorvel\\CURRENT")} << "y"
            << QStringLiteral("SOFTWARE\\Quorvel\\CURRENT") << currentNames;
        QTest::newRow("relative to the open key")
            << QStringList{QStringLiteral("software\\quorvel"), QStringLiteral("Remote Servers")} << "yy"
            << remote << remoteNames;
        QTest::newRow("leading backslash starts at the hive while a key is open")
            << QStringList{current, QStringLiteral("\\") + remote} << "yy" << remote << remoteNames;
        // The second path has no leading backslash, so it is looked up below current, where no
        // such key exists; the call fails and current stays open.
        QTest::newRow("full path without backslash is taken below the open key")
            << QStringList{current, remote} << "yn" << current << currentNames;
        QTest::newRow("a subkey is a key of its own")
            << QStringList{current, QStringLiteral("sub")} << "yy" << current + QStringLiteral("\\sub")
            << QStringList{QStringLiteral("Inner")};
        // software has no section and no values of its own; it exists because keys below it do.
        QTest::newRow("a key above a named key exists")
            << QStringList{QStringLiteral("software")} << "y" << QStringLiteral("software") << QStringList();
        QTest::newRow("missing key leaves no key open")
            << QStringList{QStringLiteral("software\\other")} << "n" << QString() << QStringList();
        // A failed open of a path from the hive does not close the key that was already open.
        QTest::newRow("missing key keeps the open key")
            << QStringList{current, QStringLiteral("\\software\\other")} << "yn" << current << currentNames;
        // Server names a value of the current key, not a key, so it cannot be opened.
        QTest::newRow("a value is not a key")
            << QStringList{current + QStringLiteral("\\Server")} << "n" << QString() << QStringList();
    }

    // Opens each path in turn on the same Registry, so every path after the first resolves against
    // whatever key the earlier calls left open; results gathers one letter per call to compare
    // with opened.
    void openKey()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, opened);
        QFETCH(QString, openKey);
        QFETCH(QStringList, names);
        QVERIFY(writeFile(settingsFilePath(), settings));

        Registry registry;
        QString results;
        for (const QString& path : paths)
            results += registry.openKey(path) ? QLatin1Char('y') : QLatin1Char('n');
        QCOMPARE(results, opened);
        // currentPath is empty when no key is open; value_or turns that into an empty string,
        // matching the rows that expect no open key.
        QCOMPARE(registry.currentPath().value_or(QString()), openKey);
        QCOMPARE(registry.valueNames(), names);
    }

    // After closeKey no key is open and the former key's values are no longer found. A path
    // without a leading backslash then starts at the hive again rather than below the closed key.
    void closeKeyMakesPathsStartAtTheHive()
    {
        QVERIFY(writeFile(settingsFilePath(), settings));
        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("software\\quorvel\\current")));
        registry.closeKey();
        QVERIFY(!registry.currentPath());
        QVERIFY(!registry.valueExists(QStringLiteral("Server")));
        QVERIFY(registry.valueNames().isEmpty());
        QVERIFY(registry.openKey(QStringLiteral("software\\quorvel\\Remote Servers")));
        QCOMPARE(registry.valueNames(), remoteNames);
    }

    // exists is what valueExists reports, text is what readString returns, and error is the
    // message of the Error it raises, empty when none is raised. Only text kinds read: dword and
    // plain hex raise, while hex(2) and an empty hex read as text. A missing value raises nothing
    // and reads empty.
    void readString_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        QTest::newRow("string") << "Server" << true << "alpha"
                                << "";
        QTest::newRow("name in other case") << "current database" << true << "/data/practice.gdb"
                                            << "";
        QTest::newRow("empty string") << "Empty" << true << ""
                                      << "";
        QTest::newRow("default value") << "" << true << "default"
                                       << "";
        QTest::newRow("dword") << "Count" << true << ""
                               << "Invalid data type for 'Count'";
        QTest::newRow("binary") << "Blob" << true << ""
                                << "Invalid data type for 'Blob'";
        QTest::newRow("expandable string written as hex(2) reads as text") << "Expand" << true << "A"
                                                                           << "";
        // The message repeats the name as the caller spelled it, BLOB, though the file stores
        // Blob.
        QTest::newRow("the name as asked for, not as stored") << "BLOB" << true << ""
                                                              << "Invalid data type for 'BLOB'";
        QTest::newRow("empty binary data reads as empty text") << "Nothing" << true << ""
                                                               << "";
        QTest::newRow("missing value") << "Absent" << false << ""
                                       << "";
    }

    // When readString raises, read keeps its empty start value, so each row checks either the text
    // or the message while the other stays empty.
    void readString()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QVERIFY(writeFile(settingsFilePath(), settings));

        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("software\\quorvel\\current")));
        QCOMPARE(registry.valueExists(name), exists);
        QString raised;
        QString read;
        try {
            read = registry.readString(name);
        } catch (const Error& e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        QCOMPARE(read, text);
    }

    // Expected paths are relative to the test's temporary folder. HOME is pointed at its home
    // subfolder, so the ~/.config fallback also lands inside it.
    void settingsFileLocation_data()
    {
        QTest::addColumn<bool>("setXdg");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("expected"); // below the temporary folder

        QTest::newRow("XDG_CONFIG_HOME") << true << "cfg"
                                         << "cfg/quorvel/registry.reg";
        QTest::newRow("XDG_CONFIG_HOME unset: ~/.config") << false << ""
                                                          << "home/.config/quorvel/registry.reg";
        QTest::newRow("XDG_CONFIG_HOME empty: ~/.config") << true << ""
                                                          << "home/.config/quorvel/registry.reg";
    }

    // The scope guard restores HOME even when a failing QCOMPARE returns early. An empty xdg sets
    // the variable to an empty value rather than removing it, and must fall back to ~/.config just
    // as the unset case does.
    void settingsFileLocation()
    {
        QFETCH(bool, setXdg);
        QFETCH(QString, xdg);
        QFETCH(QString, expected);
        const QString base = config_->path() + QLatin1Char('/');
        const QByteArray savedHome = qgetenv("HOME");
        const auto restore = qScopeGuard([&] { qputenv("HOME", savedHome); });
        qputenv("HOME", (base + QStringLiteral("home")).toLocal8Bit());
        if (setXdg)
            qputenv("XDG_CONFIG_HOME", xdg.isEmpty() ? QByteArray() : (base + xdg).toLocal8Bit());
        else
            qunsetenv("XDG_CONFIG_HOME");

        QCOMPARE(settingsFilePath(), base + expected);
        // Writing the file at the expected place and then opening a key from it shows the Registry
        // reads the same path that settingsFilePath reports.
        QVERIFY(writeFile(base + expected, settings));
        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("software\\quorvel\\current")));
    }

    // No file is written here, so the folder from init is empty. Every lookup fails without
    // raising, readString returns empty text, and reading does not create the file.
    void missingFileMeansMissingKeys()
    {
        Registry registry;
        QVERIFY(!registry.openKey(QStringLiteral("software\\quorvel\\current")));
        QVERIFY(!registry.openKey(QStringLiteral("software\\quorvel\\Remote Servers")));
        QVERIFY(!registry.valueExists(QStringLiteral("Server")));
        QCOMPARE(registry.readString(QStringLiteral("Server")), QString());
        QVERIFY(!QFile::exists(settingsFilePath()));
    }

    void malformedFileRaisesNamingFileAndLine()
    {
        QVERIFY(writeFile(settingsFilePath(),
                          QByteArray(settings).replace("\"Blob\"=hex:01,02", "\"Blob\"=hex:01,xy")));
        // The file's bytes before the Registry runs, so the test can show afterwards that a failed
        // parse leaves the file untouched.
        const QByteArray before = [] {
            QFile f(settingsFilePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        Registry registry;
        try {
            // The file is parsed when it is first used, so openKey is where the error comes out.
            registry.openKey(QStringLiteral("software\\quorvel\\current"));
            QFAIL("the malformed file was accepted");
        } catch (const Error& e) {
            QCOMPARE(e.message(),
                     settingsFilePath() + QStringLiteral(", line 8: \"xy\" is not a hexadecimal byte"));
        }
        QFile after(settingsFilePath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before); // never written
    }

private:
    // Empty between tests; init fills it and cleanup resets it.
    std::optional<QTemporaryDir> config_;
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
