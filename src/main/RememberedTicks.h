#pragma once

#include "main/LastSelection.h"

namespace quorvel {

class TickGrid;
namespace fb {
class Database;
}

// The ticks of the three lists as a remembered selection, and back. A referral value is
// compared as the bytes the database holds it in (`db`'s character set).
namespace remembered {

// The ticked companies' numbers and the ticked referral values' bytes, in record order; a
// ticked null value (which no report takes) is left out.
void gatherTicks(const TickGrid& companies, const TickGrid& gp, const TickGrid& consultants, const fb::Database& db,
                 RememberedSelection& into);

// Ticks exactly the remembered rows of each list (every other tick goes); returns how many
// remembered values no row holds any more.
int restoreTicks(const RememberedSelection& selection, TickGrid& companies, TickGrid& gp, TickGrid& consultants,
                 const fb::Database& db);

} // namespace remembered
} // namespace quorvel
