/*
 * Checks a user name or password against the server's byte limits, returning a message in the
 * user's words when the UTF-8 text is too long, or an empty text when it fits.
 */
#include "details/Credentials.h"

namespace quorvel::credentials {
namespace {

QString tooLong(const QString& what, qsizetype bytes, int limit)
{
    return QStringLiteral("%1 too long: %2 bytes, the server takes at most %3 (\u00e9 counts two).")
        .arg(what)
        .arg(bytes)
        .arg(limit);
}

} // namespace

QString userNameProblem(const QString& user)
{
    // Counts UTF-8 bytes rather than characters: "José" is four characters but five bytes, so 31
    // characters can still exceed 31 bytes.
    const qsizetype bytes = user.toUtf8().size();
    return bytes > maxUserNameBytes ? tooLong(QStringLiteral("User name"), bytes, maxUserNameBytes) : QString();
}

QString passwordProblem(const QString& password)
{
    const qsizetype bytes = password.toUtf8().size();
    return bytes > maxPasswordBytes ? tooLong(QStringLiteral("Password"), bytes, maxPasswordBytes) : QString();
}

} // namespace quorvel::credentials
