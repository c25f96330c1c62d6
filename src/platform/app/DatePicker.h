#pragma once

#include <QDateEdit>

namespace quorvel {

// A date picker holding one whole calendar date in the short date format its owner gives
// (a Qt date format, the same as the report's period line), edited part by part or picked
// from a drop-down month calendar, no empty state and no limits.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(const QString& displayFormat, QWidget* parent = nullptr);
};

} // namespace quorvel
