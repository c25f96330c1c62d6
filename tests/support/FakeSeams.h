#pragma once

// Fixed seams for the tests of the application layer and of the windows above it.

#include "platform/app/Seams.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// Seams with fixed values: today's date, the message boxes (recorded, never shown) and
// the application's pointer.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDate day) : day_(day) {}
    QDate today() const override { return day_; }

private:
    QDate day_;
};

class RecordingMessages final : public MessageBoxes {
public:
    void error(const QString& summary, const QString& details) override
    {
        errors << summary;
        errorDetails << details;
    }
    void information(QWidget*, const QString& summary, const QString& details) override
    {
        informations << summary;
        informationDetails << details;
    }
    // The summaries, and beside them the details (empty where a box had none).
    QStringList errors, errorDetails;
    QStringList informations, informationDetails;
};

class RecordingCursor final : public Cursor {
public:
    void setHourglass() override
    {
        hourglass = true;
        changes << QStringLiteral("hourglass");
    }
    void setDefault() override
    {
        hourglass = false;
        changes << QStringLiteral("default");
    }
    bool isHourglass() const override { return hourglass; }
    bool hourglass = false;
    QStringList changes;
};

// The settings a locale without conventions of its own stands for, whatever the machine's.
class FixedRegional final : public Regional {
public:
    explicit FixedRegional(RegionalSettings settings = {}) : value(std::move(settings)) {}
    RegionalSettings settings() const override { return value; }
    RegionalSettings value;
};

// All fakes installed for the life of the object.
struct FakeSeams {
    explicit FakeSeams(QDate today = QDate(2024, 3, 1))
        : clock(today), installed(Seams{&clock, &messages, &cursor, &regional})
    {
    }
    FixedClock clock;
    RecordingMessages messages;
    RecordingCursor cursor;
    FixedRegional regional;
    ScopedSeams installed;
};

} // namespace quorvel::test
