/*
 * Checks that the practice database has every table and column the lists and statements read, each
 * with a fitting type. The column types of HEALTHCO, PATPER and PATTREAT are read from Firebird's
 * RDB$RELATION_FIELDS joined to RDB$FIELDS in a short read-only transaction. The needed list is
 * then walked in order. The first missing table, missing column or unfit type raises an Error that
 * names the type found and the kind needed.
 */
#include "report/PracticeSchema.h"

#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QHash>
#include <QStringList>

namespace quorvel {
namespace {

enum class Kind { WholeNumber, Number, Text, Date };

// One required column: its table, its name and the kind of value it must hold.
struct Needed {
    const char* table;
    const char* column;
    Kind kind;
};

// The columns the lists and the four statements read, and what each must hold.
constexpr Needed needed[] = {
    {"HEALTHCO", "NAME", Kind::Text},          {"HEALTHCO", "COMNUMBER", Kind::WholeNumber},
    {"PATPER", "ACCNUMBER", Kind::WholeNumber}, {"PATPER", "COMNUMBER", Kind::WholeNumber},
    {"PATPER", "REFERRAL", Kind::Text},        {"PATTREAT", "ACCNUMBER", Kind::WholeNumber},
    {"PATTREAT", "CHARGE", Kind::Number},      {"PATTREAT", "ISHEALTHTREAT", Kind::Text},
    {"PATTREAT", "DAT_", Kind::Date},
};

// RDB$FIELDS.RDB$FIELD_TYPE
enum : int { Smallint = 7, Integer = 8, Float = 10, Date = 12, Time = 13, Char = 14, Bigint = 16, Double = 27,
             Timestamp = 35, Varchar = 37, Blob = 261, Boolean = 23 };

// The raw type code, sub type, scale and length of a column as the system tables give them.
struct Found {
    int type = 0, subType = 0, scale = 0, length = 0;
};

bool fits(Kind kind, const Found& f)
{
    // Firebird stores NUMERIC and DECIMAL as these integer types with a negative scale, so exact
    // covers both those and plain integers.
    const bool exact = f.type == Smallint || f.type == Integer || f.type == Bigint;
    switch (kind) {
    // Scale must be 0: a NUMERIC with scale -2 is refused as a whole number.
    case Kind::WholeNumber: return exact && f.scale == 0;
    // Exact types at any scale pass, and so do FLOAT and DOUBLE.
    case Kind::Number: return exact || f.type == Float || f.type == Double;
    case Kind::Text: return f.type == Char || f.type == Varchar;
    // TIME is refused: the column must carry a date.
    case Kind::Date: return f.type == Timestamp || f.type == Date;
    }
    return false;
}

QString nameOf(Kind kind)
{
    switch (kind) {
    case Kind::WholeNumber: return QStringLiteral("a whole number");
    case Kind::Number: return QStringLiteral("a number");
    case Kind::Text: return QStringLiteral("text of CHAR or VARCHAR");
    case Kind::Date: return QStringLiteral("a date or a timestamp");
    }
    return {};
}

QString typeText(const Found& f)
{
    switch (f.type) {
    case Smallint:
    case Integer:
    case Bigint:
        // A scale of -2 reads "NUMERIC with 2 decimals".
        if (f.scale < 0)
            return QStringLiteral("NUMERIC with %1 decimals").arg(-f.scale);
        return f.type == Smallint ? QStringLiteral("SMALLINT") : f.type == Integer ? QStringLiteral("INTEGER")
                                                                                  : QStringLiteral("BIGINT");
    case Float: return QStringLiteral("FLOAT");
    case Double: return QStringLiteral("DOUBLE PRECISION");
    case Date: return QStringLiteral("DATE");
    case Time: return QStringLiteral("TIME");
    case Timestamp: return QStringLiteral("TIMESTAMP");
    case Boolean: return QStringLiteral("BOOLEAN");
    case Char: return QStringLiteral("CHAR(%1)").arg(f.length);
    case Varchar: return QStringLiteral("VARCHAR(%1)").arg(f.length);
    // Sub type 1 marks a text BLOB.
    case Blob: return f.subType == 1 ? QStringLiteral("a text BLOB") : QStringLiteral("a BLOB");
    // Any type code not listed is shown as its number.
    default: return QStringLiteral("of type %1").arg(f.type);
    }
}

} // namespace

void checkPracticeSchema(fb::Database& db)
{
    fb::Transaction transaction(&db);
    // A read-only, read-committed transaction with nowait, so the check does not wait on other
    // transactions' locks.
    transaction.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                           QStringLiteral("nowait")});
    fb::Query columns;
    columns.setDatabase(&db);
    columns.setTransaction(&transaction);
    // trim strips the padding of the system tables' CHAR names. The character length is preferred
    // and falls back to the byte length when it is null.
    columns.setSql(QStringLiteral(
        "select trim(rf.rdb$relation_name) as table_name, trim(rf.rdb$field_name) as column_name, "
        "f.rdb$field_type as field_type, f.rdb$field_sub_type as sub_type, f.rdb$field_scale as scale, "
        "coalesce(f.rdb$character_length, f.rdb$field_length) as length "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name in ('HEALTHCO', 'PATPER', 'PATTREAT')"));
    columns.open();
    QHash<QString, Found> found;
    QStringList tables;
    for (int r = 0; r < columns.recordCount(); ++r) {
        const QString table = columns.value(r, QStringLiteral("TABLE_NAME")).toString();
        Found f;
        f.type = columns.value(r, QStringLiteral("FIELD_TYPE")).toInt();
        f.subType = columns.value(r, QStringLiteral("SUB_TYPE")).toInt();
        f.scale = columns.value(r, QStringLiteral("SCALE")).toInt();
        f.length = columns.value(r, QStringLiteral("LENGTH")).toInt();
        // Keys take the form "TABLE.COLUMN" and match the names built from the needed list.
        found.insert(table + QLatin1Char('.') + columns.value(r, QStringLiteral("COLUMN_NAME")).toString(), f);
        // A table is listed once for each of its columns; contains only asks whether it is there.
        tables << table;
    }
    columns.close();
    // The commit comes before the checks, so the transaction is finished before any Error below is
    // raised.
    transaction.commit();
    for (const Needed& n : needed) {
        const QString table = QLatin1String(n.table);
        const QString column = table + QLatin1Char('.') + QLatin1String(n.column);
        // The table is tested first, so a missing table is reported as such rather than as its
        // first missing column.
        if (!tables.contains(table))
            throw Error(QStringLiteral("The practice database has no table %1, which the report reads").arg(table));
        const auto f = found.constFind(column);
        if (f == found.cend())
            throw Error(
                QStringLiteral("The practice database has no column %1, which the report reads").arg(column));
        // The message gives the column, the type found and the kind needed.
        if (!fits(n.kind, *f))
            throw Error(QStringLiteral("The practice database's column %1 is %2, where the report needs %3: this "
                                       "is not the database of a practice the report knows")
                            .arg(column, typeText(*f), nameOf(n.kind)));
    }
}

} // namespace quorvel
