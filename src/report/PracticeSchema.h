#pragma once

namespace quorvel {

namespace fb {
class Database;
}

// The columns the report reads, checked for their types when a connection opens: a practice
// database whose treatment date is text, or whose company name is a BLOB, would otherwise give
// a report of zeros or of "(unsupported)". Raises Error naming the table and the column.
void checkPracticeSchema(fb::Database& db);

} // namespace quorvel
