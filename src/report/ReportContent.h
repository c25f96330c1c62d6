#pragma once

#include "report/CompanyFigures.h"
#include "report/NarrativeTexts.h"
#include "report/Selection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// Everything one generation of the report says, as the exports write it: the request, the
// figures of the four groups, the texts as printed and, when asked for, the companies' table.
struct ReportContent {
    Selection selection;
    ReportFigures figures;
    QString periodText, practiceText, selectionText;
    QStringList averages; // the three averages as printed; blank where there is no patient
    std::optional<CompanyTable> companies;
};

} // namespace quorvel
