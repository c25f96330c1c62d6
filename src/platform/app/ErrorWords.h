#pragma once

#include "platform/core/Error.h"

#include <QString>

namespace quorvel {

// What a failure means to the user, told apart by the server's codes rather than its words.
namespace errorwords {

// The server refused the user name or the password.
bool loginRefused(const ServerCodes& codes);
// The server cannot be reached, or it has ended the connection (shut down, restarted, an
// administrator ended the attachment, the network went away).
bool connectionGone(const ServerCodes& codes);
// The server answered but cannot open the database file (no such file, not a database).
bool databaseUnavailable(const ServerCodes& codes);

// The one-line summary of a failure: for a failure of the server, plain words chosen by its
// codes (its own text goes to the details); for one of ours, the message's first line.
QString summary(const Error& error);
// What goes below the summary: the server's own text, or the lines of our message after the
// first; empty when there is nothing more to say.
QString details(const Error& error);

} // namespace errorwords
} // namespace quorvel
