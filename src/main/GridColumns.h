#pragma once

#include <QLatin1StringView>

// The names of the wizard's three lists' columns and of the fields they show, each written
// once here; code and tests use these constants, so a misspelt name does not compile.
namespace quorvel::grid {

// The columns, by the names the wizard's grids give them.
inline constexpr QLatin1StringView comnumber{"Comnumber"};
inline constexpr QLatin1StringView insName{"InsDBTableView1NAME"};
inline constexpr QLatin1StringView selected{"Selected"};
inline constexpr QLatin1StringView gpReferral{"GPGridDBTableView1REFERRAL"};
inline constexpr QLatin1StringView selectedGP{"SelectedGP"};
inline constexpr QLatin1StringView consReferral{"ConsGridDBTableView1REFERRAL"};
inline constexpr QLatin1StringView selectedCons{"SelectedCons"};

// The fields of the lists' rows. A column that shows a field is also found by the field's
// name, in any case.
namespace field {
inline constexpr QLatin1StringView comnumber{"COMNUMBER"};
inline constexpr QLatin1StringView name{"NAME"};
inline constexpr QLatin1StringView referral{"REFERRAL"};
} // namespace field

} // namespace quorvel::grid
