/*
 * Builds test databases through isql: the old file is deleted, then one isql run creates the
 * database over TCP on the loopback address, runs the script and commits.
 */
#include "FirebirdFixture.h"

#include <QDir>
#include <QFile>

namespace quorvel::test {

QString makeScriptDatabase(const QString& fileName, const QByteArray& charset, const QByteArray& script,
                           int dialect)
{
    const QString path = QDir(databaseFolder()).filePath(fileName);
    QFile::remove(path);
    const QString name = QStringLiteral("127.0.0.1:") + path;
    isql({}, "set sql dialect " + QByteArray::number(dialect) + ";\ncreate database '" + name.toUtf8() +
                 "' default character set " + charset + ";\n" + script + "\ncommit;\n");
    return name;
}

} // namespace quorvel::test
