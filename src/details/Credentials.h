#pragma once

#include <QString>

#include <functional>

namespace quorvel {

// What the server accepts as credentials, checked before anything is sent: a user name longer
// than 31 bytes brings the Firebird server itself down, for every desktop of the practice. The
// client sends both texts in UTF-8, so their length counts in UTF-8 bytes ("é" is two).
namespace credentials {

inline constexpr int maxUserNameBytes = 31;
// A password travels in one item of the attach's parameter block, whose length is one byte.
inline constexpr int maxPasswordBytes = 255;

// Why the server cannot be given this user name or password, in the user's words; empty when
// it can.
QString userNameProblem(const QString& user);
QString passwordProblem(const QString& password);

} // namespace credentials

// What a login tried from the credentials dialog came to. The summary is one line in the
// user's words; the details keep the server's own text.
struct LoginOutcome {
    enum Kind {
        Connected,   // logged in: the dialogs close
        Refused,     // the server refused the user name or password: the dialog stays open
        Unreachable, // the server or the database cannot be reached: back to the chooser
    };
    Kind kind = Connected;
    QString summary;
    QString details;
};

// Tries the login with a user name and password; set by whoever knows the connection.
using LoginAttempt = std::function<LoginOutcome(const QString& user, const QString& password)>;

} // namespace quorvel
