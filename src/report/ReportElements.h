#pragma once

#include <QLatin1StringView>

// The names of the report's elements, each written once here. The layout, the print steps,
// the page store and the tests name an element through these constants, so a misspelt name
// does not compile instead of failing when the report is built.
namespace quorvel::elementName {

// The statistics page: its labels and the figures of its grid.
inline constexpr QLatin1StringView QRLabel1{"QRLabel1"};
inline constexpr QLatin1StringView QRLabel2{"QRLabel2"};
inline constexpr QLatin1StringView QRLabel3{"QRLabel3"};
inline constexpr QLatin1StringView QRLabel4{"QRLabel4"};
inline constexpr QLatin1StringView QRLabel5{"QRLabel5"};
inline constexpr QLatin1StringView QRLabel6{"QRLabel6"};
inline constexpr QLatin1StringView QRLabel7{"QRLabel7"};
inline constexpr QLatin1StringView QRLabel8{"QRLabel8"};
inline constexpr QLatin1StringView QRLabel9{"QRLabel9"};
inline constexpr QLatin1StringView QRLabel10{"QRLabel10"};
inline constexpr QLatin1StringView QRLabel11{"QRLabel11"};
inline constexpr QLatin1StringView QRLabel12{"QRLabel12"};
inline constexpr QLatin1StringView QRLabel13{"QRLabel13"};
inline constexpr QLatin1StringView QRLabel14{"QRLabel14"};
inline constexpr QLatin1StringView QRLabel15{"QRLabel15"};
inline constexpr QLatin1StringView QRLabel16{"QRLabel16"};
inline constexpr QLatin1StringView QRLabel17{"QRLabel17"};
inline constexpr QLatin1StringView QRLabel18{"QRLabel18"};
inline constexpr QLatin1StringView QRLabel19{"QRLabel19"};
inline constexpr QLatin1StringView QRDBText1{"QRDBText1"};
inline constexpr QLatin1StringView QRDBText2{"QRDBText2"};
inline constexpr QLatin1StringView QRDBText3{"QRDBText3"};
inline constexpr QLatin1StringView QRDBText4{"QRDBText4"};
inline constexpr QLatin1StringView QRDBText5{"QRDBText5"};
inline constexpr QLatin1StringView QRDBText6{"QRDBText6"};
inline constexpr QLatin1StringView QRDBText7{"QRDBText7"};
inline constexpr QLatin1StringView QRDBText8{"QRDBText8"};
inline constexpr QLatin1StringView QRDBText9{"QRDBText9"};

// The heading and page number that only a report of more than one page prints.
inline constexpr QLatin1StringView PageHeaderTitle{"PageHeaderTitle"};
inline constexpr QLatin1StringView PageHeaderPeriod{"PageHeaderPeriod"};
inline constexpr QLatin1StringView PageNumber{"PageNumber"};

// The selection page.
inline constexpr QLatin1StringView SelectionHeading{"SelectionHeading"};
inline constexpr QLatin1StringView SelectionGroup{"SelectionGroup"};
inline constexpr QLatin1StringView SelectionNumber{"SelectionNumber"};
inline constexpr QLatin1StringView SelectionEntry{"SelectionEntry"};
inline constexpr QLatin1StringView SelectionPageNumber{"SelectionPageNumber"};

// The companies page.
inline constexpr QLatin1StringView CompaniesHeading{"CompaniesHeading"};
inline constexpr QLatin1StringView CompaniesPeriod{"CompaniesPeriod"};
inline constexpr QLatin1StringView CompaniesHeader{"CompaniesHeader"};
inline constexpr QLatin1StringView CompaniesRow{"CompaniesRow"};
inline constexpr QLatin1StringView CompaniesTotal{"CompaniesTotal"};
inline constexpr QLatin1StringView CompaniesRule{"CompaniesRule"};
inline constexpr QLatin1StringView CompaniesNote{"CompaniesNote"};
inline constexpr QLatin1StringView CompaniesPageNumber{"CompaniesPageNumber"};

} // namespace quorvel::elementName
