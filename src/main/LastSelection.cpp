#include "main/LastSelection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace quorvel {
namespace {

// One group per database; the settings keys must not hold the path's slashes.
QString groupOf(const QString& server, const QString& database)
{
    return QStringLiteral("LastSelection/")
           + QString::fromLatin1(QUrl::toPercentEncoding(server + QLatin1Char(':') + database));
}

// Why the file must not be written, in the user's words, or empty. QSettings cannot say it
// reliably: it reads a file once per process and hands later readers its cached keys without
// complaint, and writing those back drops every line it did not understand. So the file is
// read here each time, and a file written only when every one of its lines is one QSettings
// writes back as it stands: a [section], a key=value, or an empty line.
QString fileProblem(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    const QString shown = QDir::toNativeSeparators(fileName);
    // A pipe or a device would block the window, or never end.
    if (const QFileInfo info(fileName); !info.isFile() || info.size() > 16 * 1024 * 1024)
        return QStringLiteral("Cannot read the settings file %1: it is not a settings file. The last selection is not "
                              "saved until it is removed")
            .arg(shown);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the settings file %1: it cannot be opened. The last selection is not "
                              "saved until the file is readable again or removed")
            .arg(shown);
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const bool understood = line.isEmpty() || (line.startsWith('[') && line.endsWith(']')) ||
                                (line.indexOf('=') > 0 && !line.startsWith(';') && !line.startsWith('#'));
        if (!understood)
            return QStringLiteral("Cannot read the settings file %1: line %2 is not understood. The last selection is "
                                  "not saved until the file is fixed or removed")
                .arg(shown)
                .arg(i + 1);
    }
    return {};
}

// "Cannot read the settings file F: it cannot be opened"; empty while the settings are sound.
QString problemOf(const QSettings& settings, const char* doing)
{
    if (const QString problem = fileProblem(settings.fileName()); !problem.isEmpty())
        return problem;
    if (settings.status() == QSettings::NoError)
        return {};
    return QStringLiteral("Cannot %1 the settings file %2: %3")
        .arg(QString::fromLatin1(doing), QDir::toNativeSeparators(settings.fileName()),
             settings.status() == QSettings::FormatError ? QStringLiteral("it is not a settings file")
                                                         : QStringLiteral("it cannot be opened"));
}

void writeBytes(QSettings& settings, const QString& name, const QByteArrayList& values)
{
    settings.beginWriteArray(name, int(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        settings.setArrayIndex(int(i));
        // Hexadecimal: the exact bytes, readable in the file and untouched by any text codec.
        settings.setValue(QStringLiteral("bytes"), QString::fromLatin1(values[i].toHex()));
    }
    settings.endArray();
}

QByteArrayList readBytes(QSettings& settings, const QString& name)
{
    QByteArrayList values;
    const int count = settings.beginReadArray(name);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        values << QByteArray::fromHex(settings.value(QStringLiteral("bytes")).toString().toLatin1());
    }
    settings.endArray();
    return values;
}

} // namespace

SelectionMemory::SelectionMemory() : SelectionMemory(defaultFileName()) {}

SelectionMemory::SelectionMemory(QString fileName) : fileName_(std::move(fileName)) {}

QString SelectionMemory::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quorvel/quorvel.conf");
}

RememberedSelection SelectionMemory::load(const QString& server, const QString& database)
{
    RememberedSelection selection;
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return selection; // before QSettings, which would read a pipe for ever
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    if (!error_.isEmpty())
        return selection;
    settings.beginGroup(groupOf(server, database));
    const int companies = settings.beginReadArray(QStringLiteral("companies"));
    for (int i = 0; i < companies; ++i) {
        settings.setArrayIndex(i);
        bool ok = false;
        const qint32 number = settings.value(QStringLiteral("number")).toInt(&ok);
        if (ok)
            selection.companies << number;
    }
    settings.endArray();
    selection.gpReferrals = readBytes(settings, QStringLiteral("gp"));
    selection.consultantReferrals = readBytes(settings, QStringLiteral("consultant"));
    selection.preset = presets::fromKey(settings.value(QStringLiteral("period"), presets::key(selection.preset)).toString());
    selection.first = QDate::fromString(settings.value(QStringLiteral("from")).toString(), Qt::ISODate);
    selection.last = QDate::fromString(settings.value(QStringLiteral("to")).toString(), Qt::ISODate);
    settings.endGroup();
    selection.selectionPage = settings.value(QStringLiteral("Preview/selectionPage"), false).toBool();
    return selection;
}

bool SelectionMemory::save(const QString& server, const QString& database, const RememberedSelection& selection)
{
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    if (!error_.isEmpty())
        return false; // writing would lose what the file holds
    settings.beginGroup(groupOf(server, database));
    settings.remove(QString()); // the group's old entries: a shorter list must not keep a tail
    settings.beginWriteArray(QStringLiteral("companies"), int(selection.companies.size()));
    for (qsizetype i = 0; i < selection.companies.size(); ++i) {
        settings.setArrayIndex(int(i));
        settings.setValue(QStringLiteral("number"), selection.companies[i]);
    }
    settings.endArray();
    writeBytes(settings, QStringLiteral("gp"), selection.gpReferrals);
    writeBytes(settings, QStringLiteral("consultant"), selection.consultantReferrals);
    settings.setValue(QStringLiteral("period"), presets::key(selection.preset));
    if (selection.preset == PeriodPreset::Custom) {
        settings.setValue(QStringLiteral("from"), selection.first.toString(Qt::ISODate));
        settings.setValue(QStringLiteral("to"), selection.last.toString(Qt::ISODate));
    }
    settings.endGroup();
    settings.sync();
    error_ = problemOf(settings, "write");
    return error_.isEmpty();
}

bool SelectionMemory::previewPage(const QString& name)
{
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return false;
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    return error_.isEmpty() && settings.value(QStringLiteral("Preview/") + name, false).toBool();
}

QVariant SelectionMemory::value(const QString& key)
{
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return {};
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    return error_.isEmpty() ? settings.value(key) : QVariant();
}

bool SelectionMemory::saveValue(const QString& key, const QVariant& value)
{
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    if (!error_.isEmpty())
        return false;
    settings.setValue(key, value);
    settings.sync();
    error_ = problemOf(settings, "write");
    return error_.isEmpty();
}

bool SelectionMemory::savePreviewPage(const QString& name, bool on)
{
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    if (!error_.isEmpty())
        return false;
    settings.setValue(QStringLiteral("Preview/") + name, on);
    settings.sync();
    error_ = problemOf(settings, "write");
    return error_.isEmpty();
}

bool SelectionMemory::oneAttachment()
{
    if (error_ = fileProblem(fileName_); !error_.isEmpty())
        return false;
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    return error_.isEmpty() && settings.value(QStringLiteral("Report/oneAttachment"), false).toBool();
}

} // namespace quorvel
