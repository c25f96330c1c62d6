#pragma once

#include "platform/regional/RegionalSettings.h"
#include "report/Selection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace quorvel {

namespace reporting {
class PageStore;
}

namespace selectionpage {

// One printed line of the selection page: a heading or an entry below it.
struct Line {
    bool heading = false;
    QString text;
    friend bool operator==(const Line&, const Line&) = default;
};

// The lines in print order: the period, then the companies ("24  North Care"), the GP and the
// consultant referral values, each under its heading; a null referral as "(none)", an empty one
// as "(blank)", as the lists show them.
QList<Line> lines(const Selection& selection, const RegionalSettings& regional);

// Lays the selection page out after the pages already in `store`, in the report's fonts and
// with the same engine, flowing onto further pages as it needs; every page from the second on
// is numbered "Page N of M" at its foot. The pages already there stay as they are.
void append(const Selection& selection, const RegionalSettings& regional, reporting::PageStore& store,
            const QPaintDevice& device);

} // namespace selectionpage
} // namespace quorvel
