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

// One printed line of the selection page: a heading, or an entry below it with its number
// (a company's) when it has one.
struct Line {
    bool heading = false;
    QString text;
    QString number;
    friend bool operator==(const Line&, const Line&) = default;
};

// The lines in print order: the period, then the companies (number "24", text "North Care"),
// the GP and the consultant referral values, each under its heading; a null referral as
// "(none)", an empty one as "(blank)", as the lists show them.
QList<Line> lines(const Selection& selection, const RegionalSettings& regional);

// Lays the selection page out after the pages already in `store`, in the report's fonts,
// flowing down two to four columns (as many as the widest entry of the page allows) and onto
// further pages as it needs. Every page has the title "Selection" and ends with "Page N of M";
// a column that continues a list begins with its heading and "(continued)"; numbers stand
// right-aligned in a column of their own. The pages already there stay as they are, but for
// the count of their own page numbers.
void append(const Selection& selection, const RegionalSettings& regional, reporting::PageStore& store,
            const QPaintDevice& device);

} // namespace selectionpage
} // namespace quorvel
