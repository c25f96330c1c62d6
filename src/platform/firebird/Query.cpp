/*
 * Runs a SQL statement with named :markers against a Database and keeps every row it returns in
 * memory as the raw message buffer the client fetched. setSql() rewrites each marker outside
 * strings and comments as '?' and makes one Param per marker, plus one per distinct name.
 * execute() encodes the text and text values in the connection's character set, then prepares,
 * binds and fetches all rows. The prepared statement is reused for the same bytes on the same
 * attachment. Each Field holds its Column and a pointer to currentRow_, so first() and next()
 * change what every Field returns without rebuilding them. A column's bytes are decoded only when
 * a value is asked for.
 */
#include "platform/firebird/Query.h"

#include "platform/firebird/ClientObjects.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Transaction.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::fb {

using namespace Firebird;

namespace {

bool isMarkerChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

template <typename T>
T read(const char* at)
{
    // Copied through memcpy so an offset inside the row buffer needs no alignment.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A null row pointer counts as null, so a Field with no current row reads as null. Otherwise a
// non-zero indicator short at nullOffset marks null.
bool isNull(const Column& c, const char* row) { return !row || read<short>(row + c.nullOffset) != 0; }

bool isExact(const Column& c) { return c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64; }

// The column's raw scaled integer. Its scale says where the decimal point goes.
qint64 mantissaOf(const Column& c, const char* row)
{
    const char* at = row + c.offset;
    switch (c.type) {
    case SQL_SHORT: return read<qint16>(at);
    case SQL_LONG: return read<qint32>(at);
    default: return read<qint64>(at);
    }
}

// Built by repeated multiplication in long double, so 10^n is exact for the small scales used
// here; for example, n=2 gives 100.
long double powerOfTen(int n)
{
    long double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A VARCHAR stores a 16-bit length before its bytes; a CHAR takes its full declared length.
QByteArray textBytes(const Column& c, const char* row)
{
    const char* at = row + c.offset;
    if (c.type == SQL_VARYING)
        return QByteArray(at + sizeof(short), read<unsigned short>(at));
    return QByteArray(at, int(c.length));
}

QDate dateOf(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime timeOf(ISC_TIME time)
{
    unsigned h = 0, mi = 0, s = 0, f = 0;
    util()->decodeTime(time, &h, &mi, &s, &f);
    // The client's fraction counts ten-thousandths of a second, so dividing by 10 gives
    // milliseconds: 12345 becomes 1234 ms.
    return QTime(int(h), int(mi), int(s), int(f / 10));
}

// Writes an exact decimal from its digits without going through double. Mantissa 12345 with scale
// -2 gives "123.45"; mantissa 5 with scale -3 is padded to "0005" and becomes "0.005"; mantissa 7
// with scale 2 gives "700".
QString exactText(qint64 mantissa, int scale)
{
    if (scale >= 0)
        return QString::number(mantissa) + QString(scale, QLatin1Char('0'));
    const bool negative = mantissa < 0;
    // Negated as unsigned, so even the lowest qint64 gets a digit string.
    QString digits = QString::number(negative ? -(quint64)mantissa : (quint64)mantissa);
    digits = digits.rightJustified(1 - scale, QLatin1Char('0'));
    digits.insert(digits.size() + scale, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + digits;
}

QVariant decode(const Column& c, const char* row)
{
    if (isNull(c, row))
        return {};
    const char* at = row + c.offset;
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0)
            return QVariant(qlonglong(mantissaOf(c, row)));
        // A scaled value comes back as a double; its exact digits stay available through
        // Field::exactDecimal() and asString().
        return QVariant(double(mantissaOf(c, row) / powerOfTen(-c.scale)));
    case SQL_FLOAT: return QVariant(double(read<float>(at)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QVariant(read<double>(at));
    case SQL_TEXT: {
        // CHAR pads with spaces to its length; the padding is no part of the value.
        QByteArray bytes = textBytes(c, row);
        qsizetype end = bytes.size();
        while (end > 0 && bytes[end - 1] == ' ')
            --end;
        bytes.truncate(end);
        return QVariant(Database::decodeText(bytes, int(c.charset)));
    }
    case SQL_VARYING: return QVariant(Database::decodeText(textBytes(c, row), int(c.charset)));
    case SQL_TYPE_DATE: return QVariant(dateOf(read<ISC_DATE>(at)));
    case SQL_TYPE_TIME: return QVariant(timeOf(read<ISC_TIME>(at)));
    case SQL_TIMESTAMP: {
        const auto ts = read<ISC_TIMESTAMP>(at);
        return QVariant(QDateTime(dateOf(ts.timestamp_date), timeOf(ts.timestamp_time)));
    }
    case SQL_BOOLEAN: return QVariant(read<unsigned char>(at) != 0);
    // A column type not handled above reads as this text rather than failing.
    default: return QVariant(QStringLiteral("(unsupported)"));
    }
}

// A text marker's value travels as a VARCHAR in the input message: its 16-bit length and its
// bytes together fit in 65,535 bytes, and the server refuses anything longer with no more
// than "SQLDA error". Cut to fit, it would match other rows than asked for.
constexpr qsizetype maxTextParameterBytes = 65533;

// text is filled only for a string value, in the bytes the connection sends.
struct MarkerValue {
    QVariant value;
    QByteArray text; // a text value as the connection sends it
};

// The markers' values in text order, text already in the bytes the connection sends.
std::vector<MarkerValue> markerValues(const std::vector<std::unique_ptr<Param>>& params, const Database& db)
{
    std::vector<MarkerValue> values;
    values.reserve(params.size());
    for (const auto& param : params) {
        MarkerValue& v = values.emplace_back(MarkerValue{param->value(), {}});
        // Only strings need encoding; other values are written by type in storeMarker().
        if (v.value.typeId() != QMetaType::QString)
            continue;
        v.text = db.encodeStatement(v.value.toString());
        // The limit is on encoded bytes, not characters: 40,000 characters of two-byte UTF-8 make
        // 80,000 bytes and are refused here, before anything reaches the server.
        if (v.text.size() > maxTextParameterBytes)
            throw Error(QStringLiteral("The value of parameter \"%1\" is %2 bytes long; a text "
                                       "parameter holds at most %3 bytes")
                            .arg(param->name())
                            .arg(v.text.size())
                            .arg(maxTextParameterBytes));
    }
    return values;
}

// The input message: the markers' types as their values carry them, and their values.
struct Input {
    Ref<IMessageMetadata> metadata; // null for a statement without markers
    // Laid out by the metadata's offsets, with a null indicator for each marker.
    QByteArray buffer;
};

// Each marker's type comes from its value rather than from what the server described. Adding 1
// sets the nullable flag, so every marker carries an indicator. A date or date-time goes as a
// timestamp, an integer as a 64-bit exact number, and text as a VARCHAR whose declared length is
// its encoded byte count.
void describeMarker(ThrowStatusWrapper* status, IMetadataBuilder* builder, IMessageMetadata* described,
                    unsigned i, const MarkerValue& v)
{
    switch (v.value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        builder->setType(status, i, SQL_TIMESTAMP + 1);
        builder->setLength(status, i, sizeof(ISC_TIMESTAMP));
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        builder->setType(status, i, SQL_INT64 + 1);
        builder->setScale(status, i, 0);
        builder->setLength(status, i, sizeof(qint64));
        break;
    case QMetaType::QString:
        builder->setType(status, i, SQL_VARYING + 1);
        builder->setCharSet(status, i, 0);
        // At least 1: an empty string is declared with length 1 and stored with length 0.
        builder->setLength(status, i, unsigned(std::max<qsizetype>(1, v.text.size())));
        break;
    default: // null: the server's own type, flagged null
        builder->setType(status, i, described->getType(status, i) | 1);
        break;
    }
}

ISC_TIMESTAMP timestampOf(const QDateTime& dt)
{
    ISC_TIMESTAMP ts;
    const QDate date = dt.date();
    ts.timestamp_date = util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
    ts.timestamp_time = util()->encodeTime(unsigned(dt.time().hour()), unsigned(dt.time().minute()),
                                           unsigned(dt.time().second()), unsigned(dt.time().msec() * 10));
    return ts;
}

void storeMarker(ThrowStatusWrapper* status, IMessageMetadata* input, QByteArray& buffer, unsigned i,
                 const MarkerValue& v)
{
    // The indicator is written for every marker first: -1 marks null.
    const short null = v.value.isNull() ? -1 : 0;
    std::memcpy(buffer.data() + input->getNullOffset(status, i), &null, sizeof null);
    char* at = buffer.data() + input->getOffset(status, i);
    switch (v.value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // A bare date is sent as midnight of that day.
        const ISC_TIMESTAMP ts = timestampOf(v.value.typeId() == QMetaType::QDate
                                                 ? QDateTime(v.value.toDate(), QTime(0, 0))
                                                 : v.value.toDateTime());
        std::memcpy(at, &ts, sizeof ts);
        break;
    }
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 n = v.value.toLongLong();
        std::memcpy(at, &n, sizeof n);
        break;
    }
    case QMetaType::QString: {
        const auto length = static_cast<unsigned short>(v.text.size()); // checked by markerValues
        std::memcpy(at, &length, sizeof length);
        std::memcpy(at + sizeof length, v.text.constData(), length);
        break;
    }
    default: break; // null
    }
}

// Returns an empty Input, with null metadata, for a statement without markers; fetch() then passes
// no buffer. The server's marker count decides the loop. A marker beyond the given values gets an
// empty MarkerValue and is sent as null with the server's own type.
Input bind(ThrowStatusWrapper* status, IStatement* statement, const std::vector<MarkerValue>& values)
{
    Ref<IMessageMetadata> described(statement->getInputMetadata(status));
    const unsigned markers = described->getCount(status);
    if (markers == 0)
        return {};
    const auto valueAt = [&](unsigned i) { return i < values.size() ? values[i] : MarkerValue{}; };
    Ref<IMetadataBuilder> builder(described->getBuilder(status));
    for (unsigned i = 0; i < markers; ++i)
        describeMarker(status, builder.get(), described.get(), i, valueAt(i));
    Input input;
    input.metadata = Ref<IMessageMetadata>(builder->getMetadata(status));
    // Zero-filled, so anything storeMarker() leaves untouched is zero.
    input.buffer = QByteArray(int(input.metadata->getMessageLength(status)), 0);
    for (unsigned i = 0; i < markers; ++i)
        storeMarker(status, input.metadata.get(), input.buffer, i, valueAt(i));
    return input;
}

std::vector<Column> columnsOf(ThrowStatusWrapper* status, IMessageMetadata* output)
{
    const unsigned count = output->getCount(status);
    std::vector<Column> columns;
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.name = QString::fromUtf8(output->getAlias(status, i));
        // The low bit is the nullable flag. It is cleared so the type compares equal to the plain
        // SQL_ constants in decode().
        c.type = output->getType(status, i) & ~1u;
        c.scale = output->getScale(status, i);
        c.length = output->getLength(status, i);
        c.charset = output->getCharSet(status, i);
        c.offset = output->getOffset(status, i);
        c.nullOffset = output->getNullOffset(status, i);
        columns.push_back(c);
    }
    return columns;
}

struct Result {
    std::vector<Column> columns;
    std::vector<QByteArray> rows;
};

// Opens a cursor with the bound input and reads every row.
Result fetch(ThrowStatusWrapper* status, Database& db, IStatement* statement, ITransaction* transaction,
             Input& input)
{
    // From here the server works on the statement: opening the cursor may already compute
    // all of it (an aggregate), the fetches the rest.
    db.statementAtServer();
    // With no markers, both the metadata and the buffer go as null.
    Ref<IResultSet> cursor(statement->openCursor(status, transaction, input.metadata.get(),
                                                 input.metadata ? input.buffer.data() : nullptr, nullptr, 0));
    Ref<IMessageMetadata> output(cursor->getMetadata(status));
    Result result;
    result.columns = columnsOf(status, output.get());
    QByteArray row(int(output->getMessageLength(status)), 0);
    while (cursor->fetchNext(status, row.data()) == IStatus::RESULT_OK) {
        // A stop asked for between two rows ends the fetch here, whatever the server does.
        if (db.cancelRequested())
            throw Error(QStringLiteral("operation was cancelled"));
        // The stored copy shares row's bytes until detach() gives row its own buffer for the next
        // fetch to write into.
        result.rows.push_back(row);
        row.detach();
    }
    cursor->close(status);
    cursor.forget();
    return result;
}

} // namespace

// Copies quoted strings, quoted identifiers, line comments and block comments unchanged, and turns
// each ':' followed by a name character into '?'. For example, "select :a, ':b' -- :c" followed by
// a newline and "where x = :A" gives names a and A and text "select ?, ':b' -- :c" with the
// newline and "where x = ?". A ':' not followed by a name character stays as it is.
Markers parseMarkers(const QString& sql)
{
    Markers m;
    m.text.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { // a string or a quoted identifier
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote such as 'it''s' stays inside the same string.
                    if (j + 1 < n && sql[j + 1] == c) { // a doubled quote stays inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote runs to the end of the text instead of past it.
            const qsizetype end = std::min(j + 1, n);
            m.text += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline itself is not consumed; the next pass copies it.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            m.text += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            m.text += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isMarkerChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isMarkerChar(sql[j]))
                ++j;
            m.names << sql.mid(i + 1, j - i - 1);
            m.text += QLatin1Char('?');
            i = j;
        } else {
            m.text += c;
            ++i;
        }
    }
    return m;
}

// ---- Field

QString Field::name() const { return column_->name; }

// *row_ is the query's currentRow_, which is null while closed or past the last row.
bool Field::isNull() const { return quorvel::fb::isNull(*column_, *row_ ? (*row_)->constData() : nullptr); }

qint64 Field::asInteger() const
{
    if (isNull())
        return 0;
    const char* row = (*row_)->constData();
    if (isExact(*column_)) {
        const qint64 m = mantissaOf(*column_, row);
        // A fraction rounds to the nearest integer, a half away from zero.
        return column_->scale >= 0 ? m * qint64(powerOfTen(column_->scale))
                                   : qint64(std::llroundl(m / powerOfTen(-column_->scale)));
    }
    const QVariant v = value();
    // Text is trimmed and parsed; text that is not a number gives 0, as QString::toLongLong() does
    // on failure.
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong() : qint64(std::llround(v.toDouble()));
}

long double Field::asFloat() const
{
    if (isNull())
        return 0;
    const char* row = (*row_)->constData();
    if (isExact(*column_)) {
        const long double m = mantissaOf(*column_, row);
        // Computed in long double from the mantissa, without first reading it as a double.
        return column_->scale >= 0 ? m * powerOfTen(column_->scale) : m / powerOfTen(-column_->scale);
    }
    const QVariant v = value();
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble() : v.toDouble();
}

bool Field::exactDecimal(qint64& mantissa, int& scale) const
{
    // False for null and for every type but the three integer ones, leaving mantissa and scale
    // untouched.
    if (isNull() || !isExact(*column_))
        return false;
    mantissa = mantissaOf(*column_, (*row_)->constData());
    scale = column_->scale;
    return true;
}

QString Field::asString() const
{
    if (isNull())
        return {};
    qint64 m = 0;
    int s = 0;
    // An exact number keeps its digits: NUMERIC(18,2) holding 12345 prints "123.45".
    if (exactDecimal(m, s))
        return exactText(m, s);
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    // Seconds only; milliseconds are dropped.
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // 15 significant digits, so a double prints without trailing binary noise.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QVariant Field::value() const { return decode(*column_, *row_ ? (*row_)->constData() : nullptr); }

// ---- Query

struct Query::Prepared {
    Ref<IStatement> statement;
    QByteArray text;
    // The serial of the attachment it was prepared on. After a reconnect the same text is prepared
    // again instead of reusing a handle from the old attachment.
    quint64 attachment = 0;
};

Query::Query() = default;

Query::~Query()
{
    // Unregisters from the transaction and the database, so neither calls back into a destroyed
    // query.
    closeQuietly();
    if (transaction_)
        transaction_->detach(this);
    if (database_)
        database_->detach(this);
}

void Query::setDatabase(Database* database)
{
    // A change of database drops the rows quietly, without afterClose.
    if (database == database_)
        return;
    closeQuietly();
    if (database_)
        database_->detach(this);
    database_ = database;
    if (database_)
        database_->attach(this);
}

void Query::setTransaction(Transaction* transaction)
{
    if (transaction == transaction_)
        return;
    closeQuietly();
    if (transaction_)
        transaction_->detach(this);
    transaction_ = transaction;
    if (transaction_) {
        transaction_->attach(this);
        // A query without a database of its own takes the transaction's default one.
        if (!database_)
            setDatabase(transaction_->defaultDatabase());
    }
}

void Query::databaseGone()
{
    closeQuietly();
    // Called from the Database's destructor, which is walking its own list, so the pointer is
    // cleared without detach().
    database_ = nullptr;
}

void Query::setSql(const QString& sql)
{
    // close() runs afterClose only if the query was open. The prepared statement goes because the
    // text changes.
    close();
    prepared_.reset();
    sql_ = sql;
    params_.clear();
    named_.clear();
    Markers markers = parseMarkers(sql);
    serverText_ = std::move(markers.text);
    // params_ gets one Param per marker in text order, and named_ one per name, compared without
    // regard to case. ":id ... :ID" gives two in params_ and one in named_ that lists both
    // markers.
    for (const QString& name : markers.names) {
        params_.push_back(std::make_unique<Param>(name));
        auto same = std::find_if(named_.begin(), named_.end(), [&](const auto& p) {
            return p->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same == named_.end()) {
            named_.push_back(std::make_unique<Param>(name));
            same = named_.end() - 1;
        }
        (*same)->markers.push_back(params_.back().get());
    }
}

Param& Query::param(int index)
{
    // The index counts markers in text order, repeats included.
    if (index < 0 || index >= paramCount())
        throw Error(QStringLiteral("Parameter index %1 out of range").arg(index));
    return *params_[size_t(index)];
}

Param& Query::paramByName(const QString& name)
{
    for (const auto& p : named_)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    throw Error(QStringLiteral("Parameter \"%1\" not found").arg(name));
}

Transaction* Query::activeTransaction() const
{
    if (transaction_)
        return transaction_;
    return database_ ? database_->defaultTransaction() : nullptr;
}

void Query::open()
{
    // Opening an open query does nothing; close() first to run it again.
    if (open_)
        return;
    if (beforeOpen)
        beforeOpen(*this);
    // If execute() throws, open_ stays false and no rows are kept.
    execute();
    open_ = true;
    first();
}

void Query::close()
{
    if (!open_)
        return;
    closeQuietly();
    if (afterClose)
        afterClose(*this);
}

// columns_ and fields_ stay; with currentRow_ null, every Field reads as null.
void Query::closeQuietly()
{
    open_ = false;
    currentRow_ = nullptr;
    rows_.clear();
    current_ = 0;
}

void Query::first()
{
    current_ = 0;
    currentRow_ = rows_.empty() || !open_ ? nullptr : &rows_.front();
}

void Query::next()
{
    if (eof())
        return;
    ++current_;
    // currentRow_ points into rows_ and becomes null once next() passes the last row, as eof()
    // reports.
    currentRow_ = eof() ? nullptr : &rows_[size_t(current_)];
}

Field& Query::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw Error(QStringLiteral("Field index %1 out of range").arg(index));
    return *fields_[size_t(index)];
}

Field* Query::findField(const QString& name)
{
    for (const auto& f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw Error(QStringLiteral("Field '%1' not found").arg(name));
}

// Reads any record directly by column name, without moving the current row. A record out of range
// or an unknown name gives an invalid QVariant.
QVariant Query::value(int record, const QString& field) const
{
    if (record < 0 || record >= recordCount())
        return {};
    for (const Column& c : columns_)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return decode(c, rows_[size_t(record)].constData());
    return {};
}

void Query::execute()
{
    Transaction* transaction = activeTransaction();
    if (!transaction)
        throw Error(QStringLiteral("Transaction not assigned"));
    // The transaction is started automatically if needed.
    if (!transaction->inTransaction())
        transaction->startTransaction(); // auto-start
    Database* db = database_ ? database_ : transaction->defaultDatabase();
    if (!db || !db->connected())
        throw Error(Database::notOpenMessage());
    // Text and values are encoded before beginStatement(), so an over-long text value fails
    // without touching the statement state.
    const QByteArray text = db->encodeStatement(serverText_);
    const std::vector<MarkerValue> values = markerValues(params_, *db);

    // After a failure the statement is prepared afresh: whatever failed may have been it.
    auto forgetOnFailure = qScopeGuard([this] { prepared_.reset(); });
    // beginStatement() may throw on a pending cancel. The guard that calls endStatement() is made
    // only after it succeeds, so it ends a begun statement on every exit.
    db->beginStatement();
    const auto ended = qScopeGuard([db] { db->endStatement(); });
    Result result = call([&](ThrowStatusWrapper* status) {
        ITransaction* tra = transaction->handle()->handle.get();
        IStatement* statement = prepare(status, *db, tra, text);
        Input input = bind(status, statement, values);
        return fetch(status, *db, statement, tra, input);
    });
    // Dismissed only when all rows were fetched; any throw above resets prepared_.
    forgetOnFailure.dismiss();
    columns_ = std::move(result.columns);
    rows_ = std::move(result.rows);
    fields_.clear();
    fields_.reserve(columns_.size());
    // Each Field points at its Column in columns_ and at currentRow_. columns_ is not changed
    // again until the next execute(), which rebuilds the Fields.
    for (const Column& c : columns_)
        fields_.push_back(std::make_unique<Field>(&c, &currentRow_));
}

IStatement* Query::prepare(ThrowStatusWrapper* status, const Database& db, ITransaction* transaction,
                           const QByteArray& text)
{
    const quint64 attachment = db.attachment()->serial;
    // Reused only for the same bytes on the same attachment.
    if (prepared_ && prepared_->text == text && prepared_->attachment == attachment)
        return prepared_->statement.get();
    // The old statement goes first; if prepare throws, prepared_ stays empty.
    prepared_.reset();
    auto fresh = std::make_unique<Prepared>();
    // The length is given, so a NUL byte inside a quoted value (a referral value may hold
    // one) is part of the statement rather than its end.
    fresh->statement = Ref<IStatement>(db.attachment()->handle->prepare(
        status, transaction, unsigned(text.size()), text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
    fresh->text = text;
    fresh->attachment = attachment;
    prepared_ = std::move(fresh);
    return prepared_->statement.get();
}

} // namespace quorvel::fb
