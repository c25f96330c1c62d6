// The settings file's format: encodings, line ends, escapes, value types, continuation lines,
// what is ignored, and the message that names the file and line of a malformed entry.
#include "platform/core/Error.h"
#include "platform/registry/RegFile.h"

#include <QStringEncoder>
#include <QtTest>

#include <sys/stat.h>

using namespace quorvel;

namespace {

const QString v5 = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
// The hive name is dropped from paths: this key dumps as "software\quorvel\current".
const QString current = QStringLiteral("[HKEY_CURRENT_USER\\software\\quorvel\\current]\n");

// What regedit writes: UTF-16LE with a byte-order mark and CRLF line ends.
QByteArray regeditExport(const QString& text)
{
    // The newlines become CRLF before encoding, and WriteBom puts the two-byte UTF-16LE mark
    // first. rejects strips exactly those two bytes with mid(2).
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return utf16(crlf);
}

QByteArray utf8WithBom(const QString& text)
{
    // EF BB BF is the UTF-8 byte-order mark.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Every key with its values, one line each; the hive's own key only when it has values.
QString dump(const RegFile& file)
{
    // The hive's own key has an empty path and is skipped unless it holds values. The default
    // value shows as '@', strings show quoted text, and other data shows its byte count.
    QStringList lines;
    for (const RegKey& key : file.keys()) {
        if (key.path.isEmpty() && key.values.isEmpty())
            continue;
        QStringList values;
        for (const RegValue& value : key.values) {
            const QString name = value.name.isEmpty() ? QStringLiteral("@") : value.name;
            values << (value.isString ? name + QStringLiteral("=\"") + value.text + QLatin1Char('"')
                                      : name + QStringLiteral("=<%1 bytes>").arg(value.dataSize));
        }
        lines << QLatin1Char('[') + key.path + QLatin1Char(']') +
                     (values.isEmpty() ? QString() : QLatin1Char(' ') + values.join(QStringLiteral(" | ")));
    }
    // No trailing newline, so a file with only a header dumps as an empty string.
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class RegFileTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("keys");

        // A key's ancestors come out as keys of their own, with no values, listed before it.
        const QString parents = QStringLiteral("[software]\n[software\\quorvel]\n");
        // The file text holds doubled backslashes, written as four in the C++ literal, and the
        // parsed value has single ones.
        QTest::newRow("regedit export: UTF-16LE with byte-order mark and CRLF")
            << regeditExport(v5 + current +
                             QStringLiteral("\"Current Database\"=\"C:\\\\Zoë\\\\data.gdb\"\n"
                                            "\"Server\"=\"alpha\"\n"))
            << parents +
                   QStringLiteral("[software\\quorvel\\current] Current Database=\"C:\\Zoë\\data.gdb\" | "
                                  "Server=\"alpha\"");
        QTest::newRow("UTF-8 with byte-order mark and LF")
            << utf8WithBom(v5 + current + QStringLiteral("\"Server\"=\"Zoë\"\n"))
            << parents + QStringLiteral("[software\\quorvel\\current] Server=\"Zoë\"");
        QTest::newRow("REGEDIT4 in the ANSI code page")
            << QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\software\\quorvel\\current]\r\n"
                          "\"Server\"=\"Zo\xEB \x80\"\r\n")
            << parents + QStringLiteral("[software\\quorvel\\current] Server=\"Zoë €\"");
        QTest::newRow("escaped quotes and backslashes in names and texts")
            << (v5 + current + QStringLiteral("\"say \\\"hi\\\"\"=\"a\\\\b\\\"c\\\\\"\n")).toUtf8()
            << parents + QStringLiteral("[software\\quorvel\\current] say \"hi\"=\"a\\b\"c\\\"");
        // dword gives 4 bytes and hex(b) 8. hex(2) and hex(1) bytes read as UTF-16LE text with the
        // ending NUL dropped: 41,00,42,00,00,00 becomes "AB".
        QTest::newRow("dword and hex data are not strings; hex(1) and hex(2) are")
            << (v5 + current +
                QStringLiteral("\"D\"=dword:0000000a\n\"B\"=hex:01,02,03\n\"E\"=hex(2):41,00,00,00\n"
                               "\"S\"=hex(1):41,00,42,00,00,00\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"))
                   .toUtf8()
            << parents +
                   QStringLiteral(
                       "[software\\quorvel\\current] D=<4 bytes> | B=<3 bytes> | E=\"A\" | S=\"AB\" | "
                       "Q=<8 bytes>");
        // A backslash at a line's end continues the byte list, and the next line's indent is
        // skipped, so 01 through 05 make five bytes. An empty list gives zero bytes.
        QTest::newRow("hex data continued over lines, and empty hex data")
            << regeditExport(v5 + current +
                             QStringLiteral("\"Blob\"=hex:01,02,\\\n  03,04,\\\n  05\n\"Empty\"=hex:\n"
                                            "\"After\"=\"x\"\n"))
            << parents + QStringLiteral(
                             "[software\\quorvel\\current] Blob=<5 bytes> | Empty=<0 bytes> | After=\"x\"");
        // A value set to "-" and a key written "[-...]" are skipped, and so is every value under
        // the deleted key until the next key line.
        QTest::newRow("comments, deletion lines and deleted keys are ignored")
            << (v5 + QStringLiteral("; made by hand\n") + current +
                QStringLiteral("  ; indented comment\n\"Old\"=-\n\"Kept\"=\"1\"\n"
                               "[-HKEY_CURRENT_USER\\software\\gone]\n\"Lost\"=\"2\"\n"))
                   .toUtf8()
            << parents + QStringLiteral("[software\\quorvel\\current] Kept=\"1\"");
        // Names compare without case, so "a" replaces the text of "A" but keeps the first spelling
        // and position.
        QTest::newRow("default value; a value set again keeps its place")
            << (v5 + current + QStringLiteral("@=\"def\"\n\"A\"=\"1\"\n\"B\"=\"2\"\n\"a\"=\"3\"\n")).toUtf8()
            << parents + QStringLiteral("[software\\quorvel\\current] @=\"def\" | A=\"3\" | B=\"2\"");
        QTest::newRow("keys of other hives are left out")
            << (v5 +
                QStringLiteral("[HKEY_LOCAL_MACHINE\\software\\quorvel\\current]\n\"Server\"=\"machine\"\n") +
                current + QStringLiteral("\"Server\"=\"user\"\n"))
                   .toUtf8()
            << parents + QStringLiteral("[software\\quorvel\\current] Server=\"user\"");
        // Values of a key named twice gather into one entry, still listed before its subkey.
        QTest::newRow("subkeys are keys of their own; a key named twice gathers its values")
            << (v5 + current +
                QStringLiteral("\"A\"=\"1\"\n[HKEY_CURRENT_USER\\software\\quorvel\\current\\sub]\n"
                               "\"Inner\"=\"2\"\n") +
                current + QStringLiteral("\"B\"=\"3\"\n"))
                   .toUtf8()
            << parents + QStringLiteral("[software\\quorvel\\current] A=\"1\" | B=\"3\"\n"
                                        "[software\\quorvel\\current\\sub] Inner=\"2\"");
        // The hive's own key dumps as "[]". Blanks around '=' and at the line's end are allowed.
        QTest::newRow("the hive's own values and blanks around =")
            << (v5 + QStringLiteral("[HKEY_CURRENT_USER]\n  \"Top\" = \"t\"  \n")).toUtf8()
            << QStringLiteral("[] Top=\"t\"");
        QTest::newRow("header only") << v5.toUtf8() << QString();
    }

    void parses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, keys);
        QCOMPARE(dump(RegFile::parse(bytes, QStringLiteral("settings.reg"))), keys);
    }

    // Each message is "<name>, line N: <text>", counting lines from 1 in the file as given.
    void rejects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        const QString notRegistry =
            QStringLiteral("not a registry file: the first line must be "
                           "\"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("settings.reg, line 1: ") + notRegistry;
        QTest::newRow("no header") << (current + QStringLiteral("\"A\"=\"1\"\n")).toUtf8()
                                   << QStringLiteral("settings.reg, line 1: ") + notRegistry;
        QTest::newRow("UTF-16 without byte-order mark")
            << regeditExport(v5).mid(2) << QStringLiteral("settings.reg, line 1: ") + notRegistry;
        QTest::newRow("value before the first key")
            << (v5 + QStringLiteral("\"A\"=\"1\"\n")).toUtf8()
            << QStringLiteral("settings.reg, line 3: a value before the first key");
        QTest::newRow("key without closing bracket")
            << (v5 + QStringLiteral("[HKEY_CURRENT_USER\\software\n")).toUtf8()
            << QStringLiteral("settings.reg, line 3: the key name lacks its closing \"]\"");
        QTest::newRow("text without closing quote")
            << (v5 + current + QStringLiteral("\"Server\"=\"alpha\n")).toUtf8()
            << QStringLiteral("settings.reg, line 4: the closing quote is missing");
        QTest::newRow("single backslash in a path, in a regedit export (CRLF)")
            << regeditExport(v5 + current +
                             QStringLiteral("\"A\"=\"1\"\n\"Current Database\"=\"C:\\Data\\x.gdb\"\n"))
            << QStringLiteral(
                   "settings.reg, line 5: unknown escape \"\\D\" (write \"\\\\\" for a backslash)");
        QTest::newRow("text after the closing quote")
            << (v5 + current + QStringLiteral("\"Server\"=\"alpha\" beta\n")).toUtf8()
            << QStringLiteral("settings.reg, line 4: unexpected text after the closing quote");
        QTest::newRow("name without =")
            << (v5 + current + QStringLiteral("\"Server\" \"alpha\"\n")).toUtf8()
            << QStringLiteral("settings.reg, line 4: the value name must be followed by \"=\"");
        QTest::newRow("dword with a letter that is no digit")
            << (v5 + current + QStringLiteral("\"D\"=dword:0000000g\n")).toUtf8()
            << QStringLiteral(
                   "settings.reg, line 4: \"0000000g\" is not a dword of 1 to 8 hexadecimal digits");
        QTest::newRow("dword of nine digits")
            << (v5 + current + QStringLiteral("\"D\"=dword:000000001\n")).toUtf8()
            << QStringLiteral(
                   "settings.reg, line 4: \"000000001\" is not a dword of 1 to 8 hexadecimal digits");
        QTest::newRow("bad byte on a continuation line names the value's first line")
            << (v5 + current + QStringLiteral("\"B\"=hex:01,02,\\\n  zz,04\n\"C\"=\"x\"\n")).toUtf8()
            << QStringLiteral("settings.reg, line 4: \"zz\" is not a hexadecimal byte");
        QTest::newRow("unquoted text") << (v5 + current + QStringLiteral("\"A\"=alpha\n")).toUtf8()
                                       << QStringLiteral("settings.reg, line 4: unknown data \"alpha\"");
        QTest::newRow("hex of no type")
            << (v5 + current + QStringLiteral("\"A\"=hex(zz):01\n")).toUtf8()
            << QStringLiteral("settings.reg, line 4: unknown data \"hex(zz):01\"");
        QTest::newRow("a line that is neither key, value nor comment")
            << (v5 + current + QStringLiteral("\n\n# not a comment\n")).toUtf8()
            << QStringLiteral(
                   "settings.reg, line 6: \"# not a comment\" is neither a key, a value nor a comment");
    }

    // Only a thrown Error passes, and its whole message must match. A parse that returns fails
    // through QFAIL.
    void rejects()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            RegFile::parse(bytes, QStringLiteral("settings.reg"));
            QFAIL("the file was accepted");
        } catch (const Error& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The lowercase hive name is accepted, and lookups ignore case while path keeps the spelling
    // from the file. A subkey the file never names is not found.
    void keysCompareWithoutRegardToCase()
    {
        const RegFile file = RegFile::parse(
            (v5 + QStringLiteral("[hkey_current_user\\SOFTWARE\\Quorvel\\Current]\n\"Server\"=\"a\"\n"))
                .toUtf8(),
            QStringLiteral("settings.reg"));
        const RegKey* key = file.key(QStringLiteral("software\\quorvel\\CURRENT"));
        QVERIFY(key);
        QCOMPARE(key->path, QStringLiteral("SOFTWARE\\Quorvel\\Current"));
        QVERIFY(key->value(QStringLiteral("SERVER")));
        QVERIFY(!file.key(QStringLiteral("software\\quorvel\\current\\sub")));
    }

    // What is not a settings file at all gets a plain message, never an endless read.
    void loadRefuses_data()
    {
        // Each kind names a thing created at the settings path, with the message load must give
        // for it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a link to /dev/zero") << "zero" << "the settings file is not a regular file";
        QTest::newRow("a FIFO") << "fifo" << "the settings file is not a regular file";
        QTest::newRow("a folder") << "folder" << "the settings file is not a regular file";
        QTest::newRow("a file of 300 MiB") << "large"
                                           << "the settings file is 300 MiB; the program reads settings files of up "
                                              "to 256 MiB";
    }

    // Each row builds its thing in a fresh temporary folder, and the expected error is prefixed
    // with the path and ": ".
    void loadRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("registry.reg"));
        if (kind == QLatin1String("zero")) {
            // The expected message shows that a link is judged by what it points to, a device
            // here, not by the link itself.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path); // sparse: it takes no room on the disk
            // resize extends the empty file to 300 MiB, and the message reports that size against
            // the 256 MiB limit.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(300) * 1024 * 1024));
        }
        try {
            RegFile::load(path);
            QFAIL("the file was read");
        } catch (const Error& error) {
            QCOMPARE(error.message(), path + QStringLiteral(": ") + message);
        }
    }

    // Unlike the refusals above, a path with nothing at it loads without error as a file with no
    // keys.
    void missingFileHasNoKeys()
    {
        QTemporaryDir dir;
        const RegFile file = RegFile::load(dir.filePath(QStringLiteral("absent.reg")));
        QVERIFY(!file.key(QStringLiteral("software")));
    }
};

// Builds a main with a QCoreApplication that runs RegFileTest.
QTEST_GUILESS_MAIN(RegFileTest)
#include "tst_regfile.moc"
