// QuickRep1: one A4 page with a title band, a detail band of twelve figures and an
// empty page footer; the bands' layout is ReportLayout's, their texts come from here.
#include "report/TfrmReport.h"

#include "platform/firebird/Query.h"
#include "platform/reporting/Generator.h"
#include "platform/reporting/Painter.h"
#include "platform/reporting/Report.h"
#include "report/NarrativeTexts.h"
#include "report/ReportElements.h"
#include "report/ReportLayout.h"
#include "report/SelectionPage.h"

#include "quorvel/Version.h"

#include <utility>

namespace quorvel {
namespace {

// The report's rows are those of the company query: one aggregate row.
class QueryRows final : public reporting::ReportDataset {
public:
    explicit QueryRows(fb::Query& query) : query_(query) {}
    void first() override {} // an opened query already stands on its first row
    bool eof() const override { return !query_.isOpen() || query_.eof(); }
    void next() override { query_.next(); }

private:
    fb::Query& query_;
};

reporting::Element& element(reporting::Band& band, QLatin1StringView name)
{
    for (reporting::Element& e : band.elements)
        if (e.name == name)
            return e;
    qFatal("The report has no element %.*s", int(name.size()), name.data());
}

} // namespace

void TfrmReport::defineReport()
{
    QuickRep1_ = std::make_unique<reporting::Report>();
    reporting::Report& r = *QuickRep1_;
    r.paperSize = QSizeF(210, 297);
    r.margins = QMarginsF(10, 10, 10, 10);
    r.printIfEmpty = true;
    dataset_ = std::make_unique<QueryRows>(*IBQuery1_);
    r.dataset = dataset_.get();
    r.beforePrint = [this](bool& printReport) { QuickRep1BeforePrint(printReport); };
    r.appendices << companiesAppendix()
                 << reporting::Appendix{QStringLiteral("Selection page"),
                                        QStringLiteral("selection-page"),
                                        false,
                                        [this](reporting::PageStore& store, const QPaintDevice& device) {
                                            selectionpage::append(selection_, regional_, store, device);
                                        },
                                        {}};
    defineExports();

    auto step = [this](void (TfrmReport::*handler)(QString&)) {
        return [this, handler](QString& value) { (this->*handler)(value); };
    };
    using Group = StatisticsRow ReportFigures::*;
    auto count = [this](Group group, qint64 StatisticsRow::*column) {
        return [this, group, column] { return formatCount((figures().*group).*column); };
    };
    auto money = [this](Group group) {
        return [this, group] { return moneyFieldText((figures().*group).subtotal.value, regional_); };
    };

    reporting::Band title = titleBandLayout();
    element(title, elementName::QRLabel11).onPrint = step(&TfrmReport::QRLabel11Print);
    element(title, elementName::QRLabel12).onPrint = step(&TfrmReport::QRLabel12Print);
    element(title, elementName::QRLabel13).onPrint = step(&TfrmReport::QRLabel13Print);
    // A money text or a percentage in a paragraph is one word to the wrapping: "R$" never
    // ends a line with its amount on the next.
    element(title, elementName::QRLabel12).unbreakable = [this](const QString&) {
        return practiceParagraphFigures(figures().practice, regional_);
    };

    reporting::Band detail = detailBandLayout();
    const std::pair<QLatin1StringView, std::function<QString()>> sources[] = {
        {elementName::QRDBText1, count(&ReportFigures::companies, &StatisticsRow::num)},
        {elementName::QRDBText2, count(&ReportFigures::companies, &StatisticsRow::numAccounts)},
        {elementName::QRDBText3, money(&ReportFigures::companies)},
        {elementName::QRDBText4, count(&ReportFigures::gp, &StatisticsRow::num)},
        {elementName::QRDBText5, count(&ReportFigures::gp, &StatisticsRow::numAccounts)},
        {elementName::QRDBText6, money(&ReportFigures::gp)},
        {elementName::QRDBText7, count(&ReportFigures::consultant, &StatisticsRow::num)},
        {elementName::QRDBText8, count(&ReportFigures::consultant, &StatisticsRow::numAccounts)},
        {elementName::QRDBText9, money(&ReportFigures::consultant)},
    };
    for (const auto& [name, source] : sources)
        element(detail, name).dataText = source;
    using Handler = void (TfrmReport::*)(QString&);
    const std::pair<QLatin1StringView, Handler> detailSteps[] = {
        {elementName::QRDBText3, &TfrmReport::QRDBText3Print},
        {elementName::QRDBText6, &TfrmReport::QRDBText6Print},
        {elementName::QRDBText9, &TfrmReport::QRDBText9Print},
        {elementName::QRLabel15, &TfrmReport::QRLabel15Print},
        {elementName::QRLabel17, &TfrmReport::QRLabel17Print},
        {elementName::QRLabel19, &TfrmReport::QRLabel19Print},
    };
    for (const auto& [name, handler] : detailSteps)
        element(detail, name).onPrint = step(handler);

    // Only a report of more than one page prints these: its later pages' heading, and the
    // page numbers.
    reporting::Band header = pageHeaderBandLayout();
    element(header, elementName::PageHeaderPeriod).onPrint = step(&TfrmReport::QRLabel11Print);
    const reporting::Band footer = pageFooterBandLayout();

    // Stored in the order the holder defines them; the band type decides the print order.
    r.bands = {detail, footer, title, header};
    r.document.creator = QStringLiteral("Quorvel Insurance Statistics " QUORVEL_VERSION);
}

void TfrmReport::generate(reporting::PageStore& store)
{
    reporting::generate(*QuickRep1_, store, reporting::paperMetrics());
}

} // namespace quorvel
