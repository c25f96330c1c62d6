/*
 * Wraps the platform's current-user store made by makeCurrentUserStore, tracking the open key's
 * path so that later paths can be relative to it; value reads go to whichever key the store last
 * opened, and it also supplies the data-type error and the settings file location.
 */
#include "platform/registry/Registry.h"

#include "platform/core/Error.h"
#include "platform/registry/RegistryStore.h"

#include <QDir>

namespace quorvel {

Registry::Registry() : store_(makeCurrentUserStore()) {}

Registry::~Registry() = default;

bool Registry::openKey(const QString& path)
{
    // A leading backslash, or no open key, starts from the hive; otherwise the path extends the
    // current one, e.g. "software\quorvel" plus "current" gives "software\quorvel\current".
    const bool fromHive = path.startsWith(QLatin1Char('\\')) || !currentPath_;
    QStringList parts = fromHive ? QStringList() : currentPath_->split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    parts += path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const QString full = parts.join(QLatin1Char('\\'));
    // On failure the previous current path stays.
    if (!store_->open(full))
        return false;
    currentPath_ = full;
    return true;
}

void Registry::closeKey()
{
    store_->close();
    currentPath_.reset();
}

bool Registry::valueExists(const QString& name) const
{
    return store_->valueExists(name);
}

QString Registry::readString(const QString& name) const
{
    return store_->readString(name);
}

QStringList Registry::valueNames() const
{
    return store_->valueNames();
}

Error invalidDataType(const QString& name)
{
    return Error(QStringLiteral("Invalid data type for '%1'").arg(name));
}

QString settingsFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Unset or empty falls back to ~/.config.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quorvel/registry.reg");
}

} // namespace quorvel
