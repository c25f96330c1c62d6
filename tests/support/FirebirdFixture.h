#pragma once

// Small databases made for the data-access tests with the server's own isql, so what the layer
// reads was written by a client other than itself.

#include "TestSupport.h"

#include <QByteArray>
#include <QString>

namespace quorvel::test {

// Creates (anew) the database fileName under databaseFolder() by feeding script to isql-fb; the
// script follows the create statement. Returns "127.0.0.1:" + path. Throws Error when isql
// fails.
QString makeScriptDatabase(const QString& fileName, const QByteArray& charset, const QByteArray& script,
                           int dialect = 3);

} // namespace quorvel::test
