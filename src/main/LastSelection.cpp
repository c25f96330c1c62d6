#include "main/LastSelection.h"

#include <QDir>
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

// "Cannot read the settings file F: it cannot be opened"; empty while the settings are sound.
QString problemOf(const QSettings& settings, const char* doing)
{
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

bool SelectionMemory::selectionPage()
{
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    return error_.isEmpty() && settings.value(QStringLiteral("Preview/selectionPage"), false).toBool();
}

bool SelectionMemory::saveSelectionPage(bool on)
{
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QSettings settings(fileName_, QSettings::IniFormat);
    error_ = problemOf(settings, "read");
    if (!error_.isEmpty())
        return false;
    settings.setValue(QStringLiteral("Preview/selectionPage"), on);
    settings.sync();
    error_ = problemOf(settings, "write");
    return error_.isEmpty();
}

} // namespace quorvel
