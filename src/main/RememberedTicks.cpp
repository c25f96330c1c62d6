/*
 * Converts the ticks of the three lists into a remembered selection and back again. gatherTicks
 * stores company numbers as integers and referral values as the bytes `db` encodes them into.
 * restoreTicks runs tickExactly once per grid, passing a key function of the same kind, so a
 * restore matches what a gather stored. It returns the total count of remembered keys that no
 * record holds.
 */
#include "main/RememberedTicks.h"

#include "main/GridColumns.h"
#include "platform/widgets/TickGrid.h"
#include "platform/firebird/Database.h"

#include <QSet>

namespace quorvel::remembered {
namespace {

// The first column whose definition is a tick column, or -1 when there is none.
int tickColumnOf(const TickListModel& model)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.columns()[c].isTick())
            return c;
    return -1;
}

QByteArrayList tickedReferrals(const TickGrid& grid, const fb::Database& db)
{
    const TickListModel& model = *grid.model();
    const int referral = model.columnIndex(QStringLiteral("Referral"));
    QByteArrayList values;
    for (int r = 0; r < model.recordCount(); ++r) {
        const QVariant value = model.value(r, referral);
        // A ticked record whose referral is null is left out of the selection.
        if (grid.isTicked(r) && !value.isNull())
            values << db.encodeStatement(value.toString());
    }
    return values;
}

// Ticks the records whose key is in `wanted` and unticks the other ticked ones; returns how
// many wanted keys no record has.
template <typename Key, typename KeyOf>
int tickExactly(TickGrid& grid, const QList<Key>& wanted, KeyOf keyOf)
{
    TickListModel& model = *grid.model();
    const int tick = tickColumnOf(model);
    QSet<Key> missing(wanted.begin(), wanted.end());
    // `missing` shrinks as keys are found, so membership is tested against this full copy. For
    // example, with wanted {5, 7} and two records keyed 5, both records are ticked, missing ends
    // as {7}, and the result is 1. A key repeated in `wanted` collapses in the set and is counted
    // once.
    const QSet<Key> all = missing;
    for (int r = 0; r < model.recordCount(); ++r) {
        const std::optional<Key> key = keyOf(model, r);
        // A record with a null key is never wanted, so a tick on it is removed.
        const bool want = key && all.contains(*key);
        if (want) {
            missing.remove(*key);
            model.setTick(r, tick, true);
        } else if (grid.isTicked(r)) {
            model.setTick(r, tick, false);
        }
    }
    return int(missing.size());
}

} // namespace

void gatherTicks(const TickGrid& companies, const TickGrid& gp, const TickGrid& consultants, const fb::Database& db,
                 RememberedSelection& into)
{
    const TickListModel& model = *companies.model();
    const int number = model.columnIndex(grid::comnumber);
    into.companies.clear();
    for (int r = 0; r < model.recordCount(); ++r)
        if (companies.isTicked(r))
            into.companies << model.value(r, number).toInt();
    into.gpReferrals = tickedReferrals(gp, db);
    into.consultantReferrals = tickedReferrals(consultants, db);
}

int restoreTicks(const RememberedSelection& selection, TickGrid& companies, TickGrid& gp, TickGrid& consultants,
                 const fb::Database& db)
{
    auto companyKey = [](const TickListModel& model, int r) -> std::optional<qint32> {
        const QVariant v = model.value(r, model.columnIndex(grid::comnumber));
        if (v.isNull())
            return std::nullopt;
        return v.toInt();
    };
    auto referralKey = [&db](const TickListModel& model, int r) -> std::optional<QByteArray> {
        const QVariant v = model.value(r, model.columnIndex(QStringLiteral("Referral")));
        if (v.isNull())
            return std::nullopt;
        return db.encodeStatement(v.toString());
    };
    // Each grid is handled independently, and the three missing counts are added together.
    return tickExactly(companies, selection.companies, companyKey)
           + tickExactly(gp, selection.gpReferrals, referralKey)
           + tickExactly(consultants, selection.consultantReferrals, referralKey);
}

} // namespace quorvel::remembered
