#pragma once

#include "platform/regional/RegionalSettings.h"

#include <QDate>
#include <QString>

class QWidget;

namespace quorvel {

// What differs by machine or by person reaches the program through these seams:
// the windows never ask the system directly, so tests can put fixed values in.

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

// Every box has the program's name as its title, a one-line summary in the user's words first
// and, where there is one, the server's own text below it as a "Details" line.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The error box of the top-level error handler.
    virtual void error(const QString& summary, const QString& details) = 0;
    // A modal box with the information icon and one "OK" button.
    virtual void information(QWidget* parent, const QString& summary, const QString& details) = 0;
};

// The title of every box of the program: its name, never the name of its file.
QString programName();
// The line a box shows under its summary: "Details: " and the text's lines (the server's start
// with "-") on one line, joined by "; " where a line does not end a sentence.
QString detailsLine(const QString& details);

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void setHourglass() = 0;
    virtual void setDefault() = 0;
    virtual bool isHourglass() const = 0;
};

// The user's regional settings: the date pickers' short date format and the report's formats.
class Regional {
public:
    virtual ~Regional() = default;
    virtual RegionalSettings settings() const = 0;
};

// The seams in force. The defaults talk to the real system; tests install their own
// and give the old ones back when done (see ScopedSeams).
struct Seams {
    Clock* clock = nullptr;
    MessageBoxes* messages = nullptr;
    Cursor* cursor = nullptr;
    Regional* regional = nullptr;
};

Seams& seams();

// Installs other seams for the life of the object (null members keep the current ones).
class ScopedSeams {
public:
    explicit ScopedSeams(Seams replacement);
    ~ScopedSeams();
    ScopedSeams(const ScopedSeams&) = delete;
    ScopedSeams& operator=(const ScopedSeams&) = delete;

private:
    Seams saved_;
};

} // namespace quorvel
