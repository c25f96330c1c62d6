/*
 * Wraps the Firebird object API for the tool: an Attachment creates or attaches a database through
 * one shared dispatcher, starts transactions, runs SQL without parameters, prepares statements and
 * reads a single count. Every server call runs inside fb::call with a ThrowStatusWrapper, and each
 * object keeps its interface in a Handle. After a call that ends the interface on the server
 * (detach, drop, commit, free), forget is called so that the handle does not end it again. A
 * Statement owns a byte buffer laid out by its input metadata: the setters write a value at its
 * offset and clear its null indicator, and execute sends the whole buffer.
 */
#include "FirebirdClient.h"

#include "platform/core/Error.h"

#include <cstring>

namespace quorvel::practicedb {

namespace {

using fb::call;
using fb::master;
using Firebird::ThrowStatusWrapper;

// Builds the database parameter block as bytes: user name, password and connection character set
// from every caller, and page size, dialect and database character set only when creating.
std::vector<unsigned char> connectionParameters(const Credentials& credentials, bool creating)
{
    return call([&](ThrowStatusWrapper* status) {
        Handle<Firebird::IXpbBuilder> dpb(
            fb::util()->getXpbBuilder(status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(status, isc_dpb_user_name, credentials.user.c_str());
        dpb->insertString(status, isc_dpb_password, credentials.password.c_str());
        // Connection character set NONE passes text bytes through without conversion, so
        // single-byte values such as the 0xFC referral reach the columns unchanged.
        dpb->insertString(status, isc_dpb_lc_ctype, "NONE");
        if (creating) {
            dpb->insertInt(status, isc_dpb_page_size, 8192);
            dpb->insertInt(status, isc_dpb_sql_dialect, 3);
            dpb->insertString(status, isc_dpb_set_db_charset, "NONE");
        }
        // The bytes belong to the builder, which the handle releases when the lambda returns, so
        // they are copied into the returned vector first.
        const unsigned char* bytes = dpb->getBuffer(status);
        return std::vector<unsigned char>(bytes, bytes + dpb->getBufferLength(status));
    });
}

// One dispatcher for the whole run, obtained on first use; the static handle keeps it until the
// program exits, and both create and attach go through it.
Firebird::IProvider* provider()
{
    static Handle<Firebird::IProvider> instance(master()->getDispatcher());
    return instance.get();
}

} // namespace

Attachment Attachment::create(const std::string& connectString, const Credentials& credentials)
{
    const std::vector<unsigned char> dpb = connectionParameters(credentials, true);
    return call([&](ThrowStatusWrapper* status) {
        return Attachment(provider()->createDatabase(status, connectString.c_str(),
                                                     static_cast<unsigned>(dpb.size()), dpb.data()));
    });
}

Attachment Attachment::attach(const std::string& connectString, const Credentials& credentials)
{
    const std::vector<unsigned char> dpb = connectionParameters(credentials, false);
    return call([&](ThrowStatusWrapper* status) {
        return Attachment(provider()->attachDatabase(status, connectString.c_str(),
                                                     static_cast<unsigned>(dpb.size()), dpb.data()));
    });
}

Attachment::~Attachment()
{
    // An attachment that was already detached or dropped holds no interface and needs nothing
    // here.
    if (!attachment_)
        return;
    // A destructor must not throw, so a failed detach is swallowed; forget is then skipped,
    // leaving the interface to the handle.
    try {
        call([&](ThrowStatusWrapper* status) {
            attachment_->detach(status);
            attachment_.forget(); // a successful detach released it
        });
    } catch (const Error&) {
        // Leaving anyway: the handle releases the interface.
    }
}

void Attachment::drop()
{
    call([&](ThrowStatusWrapper* status) {
        // Dropping also ends the attachment, so the handle forgets it and the destructor later
        // finds nothing to detach.
        attachment_->dropDatabase(status);
        attachment_.forget();
    });
}

void Attachment::detach()
{
    call([&](ThrowStatusWrapper* status) {
        attachment_->detach(status);
        attachment_.forget();
    });
}

Transaction Attachment::startTransaction()
{
    return call([&](ThrowStatusWrapper* status) {
        // An empty transaction parameter block leaves the server's default transaction options.
        return Transaction(attachment_->startTransaction(status, 0, nullptr));
    });
}

void Attachment::execute(Transaction& transaction, std::string_view sql)
{
    call([&](ThrowStatusWrapper* status) {
        // No input or output message is passed, so only SQL without parameters or results, such as
        // DDL, can run this way.
        attachment_->execute(status, transaction.get(), static_cast<unsigned>(sql.size()), sql.data(),
                             SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    });
}

Statement Attachment::prepare(Transaction& transaction, std::string_view sql)
{
    return call([&](ThrowStatusWrapper* status) {
        // Held in a handle until take() so that, if reading the input metadata throws, the
        // prepared statement is still released.
        Handle<Firebird::IStatement> statement(
            attachment_->prepare(status, transaction.get(), static_cast<unsigned>(sql.size()), sql.data(),
                                 SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        Firebird::IMessageMetadata* metadata = statement->getInputMetadata(status);
        return Statement(statement.take(), metadata);
    });
}

std::int64_t Attachment::count(Transaction& transaction, std::string_view sql)
{
    return call([&](ThrowStatusWrapper* status) {
        Handle<Firebird::IStatement> statement(attachment_->prepare(
            status, transaction.get(), static_cast<unsigned>(sql.size()), sql.data(), SQL_DIALECT_V6, 0));
        Handle<Firebird::IMessageMetadata> output(statement->getOutputMetadata(status));
        // Clearing the low bit, which marks a nullable column, accepts either form of BIGINT;
        // COUNT(*) in dialect 3 is BIGINT, so any other first column is refused before the query
        // runs.
        if (output->getCount(status) < 1 || (output->getType(status, 0) & ~1u) != SQL_INT64)
            throw Error(QStringLiteral("make-practice-db: the query does not give a count"));
        // Output buffer laid out by the metadata; COUNT(*) is never NULL, so only the value at the
        // first column's offset is read and its null indicator is ignored.
        std::vector<unsigned char> row(output->getMessageLength(status));
        statement->execute(status, transaction.get(), nullptr, nullptr, output.get(), row.data());
        std::int64_t value = 0;
        std::memcpy(&value, row.data() + output->getOffset(status, 0), sizeof value);
        // Freed explicitly so that a failure surfaces as an Error; forget then keeps the handle
        // from releasing the statement a second time.
        statement->free(status);
        statement.forget();
        return value;
    });
}

Transaction::~Transaction()
{
    // Only commit forgets the interface, so every transaction that was not committed reaches the
    // rollback below.
    if (!transaction_)
        return;
    try {
        call([&](ThrowStatusWrapper* status) {
            transaction_->rollback(status);
            transaction_.forget();
        });
    } catch (const Error&) {
        // Leaving anyway: the handle releases the interface.
    }
}

void Transaction::commit()
{
    call([&](ThrowStatusWrapper* status) {
        transaction_->commit(status);
        // After a commit the destructor finds no interface and rolls nothing back.
        transaction_.forget();
    });
}

Statement::Statement(Firebird::IStatement* statement, Firebird::IMessageMetadata* metadata)
    : statement_(statement), metadata_(metadata)
{
    call([&](ThrowStatusWrapper* status) {
        // Zero-filled to the message length, then every parameter's null indicator is set, so an
        // execute before any setter sends all NULLs.
        buffer_.assign(metadata_->getMessageLength(status), 0);
        // Every value starts NULL until it is set.
        for (unsigned i = 0, n = metadata_->getCount(status); i < n; ++i)
            setNull(i);
    });
}

Statement::~Statement()
{
    if (!statement_)
        return;
    try {
        call([&](ThrowStatusWrapper* status) {
            statement_->free(status);
            statement_.forget();
        });
    } catch (const Error&) {
        // Leaving anyway: the handle releases the interface.
    }
}

// Returns the parameter's offset in the buffer, not its type, after checking that the type with
// the nullable bit cleared equals the expected one; callers write only when nothing was thrown.
unsigned Statement::checkedType(unsigned index, unsigned expectedType) const
{
    return call([&](ThrowStatusWrapper* status) {
        const unsigned type = metadata_->getType(status, index) & ~1u;
        if (type != expectedType)
            throw Error(QStringLiteral("make-practice-db: parameter %1 has type %2, not %3")
                            .arg(index)
                            .arg(type)
                            .arg(expectedType));
        return metadata_->getOffset(status, index);
    });
}

void Statement::markPresent(unsigned index)
{
    call([&](ThrowStatusWrapper* status) {
        // Null indicators are 16-bit: 0 marks a value as present, while setNull writes -1 for
        // NULL.
        const std::int16_t present = 0;
        std::memcpy(buffer_.data() + metadata_->getNullOffset(status, index), &present, sizeof present);
    });
}

void Statement::setNull(unsigned index)
{
    call([&](ThrowStatusWrapper* status) {
        const std::int16_t null = -1;
        std::memcpy(buffer_.data() + metadata_->getNullOffset(status, index), &null, sizeof null);
    });
}

void Statement::setInt(unsigned index, std::int32_t value)
{
    // The type check runs before the copy, so a mismatch leaves both the value and its indicator
    // as they were.
    std::memcpy(buffer_.data() + checkedType(index, SQL_LONG), &value, sizeof value);
    markPresent(index);
}

void Statement::setNumeric(unsigned index, std::int64_t scaledValue)
{
    // The value arrives already scaled: 35.00 for a column of scale 2 is passed as 3500, and the
    // column must be stored as a 64-bit integer.
    std::memcpy(buffer_.data() + checkedType(index, SQL_INT64), &scaledValue, sizeof scaledValue);
    markPresent(index);
}

void Statement::setDate(unsigned index, int year, int month, int day)
{
    const ISC_DATE date = fb::util()->encodeDate(static_cast<unsigned>(year), static_cast<unsigned>(month),
                                                 static_cast<unsigned>(day));
    std::memcpy(buffer_.data() + checkedType(index, SQL_TYPE_DATE), &date, sizeof date);
    markPresent(index);
}

void Statement::setText(unsigned index, const char* value)
{
    if (!value) {
        setNull(index);
        return;
    }
    call([&](ThrowStatusWrapper* status) {
        const unsigned type = metadata_->getType(status, index) & ~1u;
        const unsigned offset = metadata_->getOffset(status, index);
        // Capacity is in bytes, and strlen counts bytes, so the text must fit by its byte count.
        const unsigned capacity = metadata_->getLength(status, index);
        const std::size_t length = std::strlen(value);
        if (length > capacity)
            throw Error(QStringLiteral("make-practice-db: text of %1 bytes for a column of %2")
                            .arg(length)
                            .arg(capacity));
        unsigned char* field = buffer_.data() + offset;
        // VARCHAR takes a 16-bit length followed by the bytes; the rest of the field is left as it
        // was.
        if (type == SQL_VARYING) {
            const auto size = static_cast<std::uint16_t>(length);
            std::memcpy(field, &size, sizeof size);
            std::memcpy(field + sizeof size, value, length);
        } else if (type == SQL_TEXT) {
            // CHAR is padded with spaces to its full width, so "Bath" in a CHAR(10) becomes four
            // letters and six spaces.
            std::memset(field, ' ', capacity);
            std::memcpy(field, value, length);
        } else {
            throw Error(QStringLiteral("make-practice-db: parameter %1 is not text").arg(index));
        }
    });
    // Reached only when the text was written; an error above leaves the previous indicator in
    // place.
    markPresent(index);
}

void Statement::execute(Transaction& transaction)
{
    call([&](ThrowStatusWrapper* status) {
        // Sends the whole buffer as the input message. The values stay in it afterwards, so a
        // later execute repeats any parameter that is not set again.
        statement_->execute(status, transaction.get(), metadata_.get(), buffer_.data(), nullptr, nullptr);
    });
}

} // namespace quorvel::practicedb
