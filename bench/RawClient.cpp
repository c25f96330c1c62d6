/*
 * Replays captured Statement values directly through the Firebird client's interfaces, over
 * attachments opened at construction. Status turns client exceptions into Error with the server's
 * text. Ref holds interface references. Transactions keeps a run's transactions open until its end
 * and rolls back any not committed. runOne prepares a statement, binds its date parameters,
 * fetches every row and reads every column into a digest and a byte checksum. run() uses one
 * attachment; runAtOnce() spreads statements over attachments on parallel threads.
 */
#include "RawClient.h"

#include "Samples.h"

#include "platform/core/Error.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

namespace quorvel::bench {

using namespace Firebird;

namespace {

IMaster* master()
{
    return fb_get_master_interface();
}

// A status that is disposed of, raising our error with the server's text on failure.
class Status {
public:
    Status() : wrapper_(master()->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    ThrowStatusWrapper* get() { return &wrapper_; }

    // Calls made through the wrapper throw FbException on failure; here that becomes an Error
    // whose text is the formatted status, cut to fit the 1024-byte buffer. Other exceptions pass
    // through unchanged.
    template <typename Call> auto operator()(Call&& call)
    {
        try {
            return call(&wrapper_);
        } catch (const FbException& e) {
            char text[1024];
            master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
            throw Error(QString::fromLocal8Bit(text));
        }
    }

private:
    ThrowStatusWrapper wrapper_;
};

// Owns one reference of a client interface.
template <typename I> class Ref {
public:
    explicit Ref(I* p = nullptr) : p_(p) {}
    ~Ref()
    {
        if (p_)
            p_->release();
    }
    // Moving leaves the source empty, so only one Ref releases the interface; move assignment is
    // deleted so a held reference is never overwritten.
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&&) = delete;
    I* operator->() const { return p_; }
    I* get() const { return p_; }
    // A successful close, free, commit or detach has released the interface already.
    void released() { p_ = nullptr; }

private:
    I* p_;
};

// The transaction parameter block for the names the program gives its transactions;
// none gives the server's default.
std::vector<unsigned char> parameterBlock(const QStringList& names)
{
    // An empty list yields an empty block, which start() passes as a null pointer with length
    // zero.
    if (names.isEmpty())
        return {};
    // The version byte comes first, then one tag per name in list order: "read_committed",
    // "rec_version", "nowait" give version3, read_committed, rec_version, nowait. Any other name
    // throws.
    std::vector<unsigned char> block{isc_tpb_version3};
    for (const QString& name : names) {
        if (name == QLatin1String("read_committed"))
            block.push_back(isc_tpb_read_committed);
        else if (name == QLatin1String("rec_version"))
            block.push_back(isc_tpb_rec_version);
        else if (name == QLatin1String("nowait"))
            block.push_back(isc_tpb_nowait);
        else if (name == QLatin1String("wait"))
            block.push_back(isc_tpb_wait);
        else if (name == QLatin1String("read"))
            block.push_back(isc_tpb_read);
        else if (name == QLatin1String("write"))
            block.push_back(isc_tpb_write);
        else
            throw Error(QStringLiteral("The raw client has no tag for \"%1\"").arg(name));
    }
    return block;
}

void writeValue(IUtil* util, unsigned type, const QDateTime& value, unsigned char* at)
{
    const QDate d = value.date();
    const QTime t = value.time();
    const ISC_DATE date = util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
    if (type == SQL_TYPE_DATE) {
        std::memcpy(at, &date, sizeof date);
    } else if (type == SQL_TIMESTAMP) {
        // The time's fraction is in ten-thousandths of a second, hence milliseconds times ten: 250
        // ms becomes 2500.
        const ISC_TIMESTAMP ts{date, util->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                      unsigned(t.second()), unsigned(t.msec() * 10))};
        std::memcpy(at, &ts, sizeof ts);
    } else {
        throw Error(QStringLiteral("The raw client binds dates only, not type %1").arg(type));
    }
}

// Where a column lies in the row buffer, read once from the output metadata.
struct Column {
    unsigned type, offset, nullOffset, length;
    int scale;
};

std::vector<Column> columnsOf(IMessageMetadata* meta, ThrowStatusWrapper* s)
{
    std::vector<Column> columns(meta->getCount(s));
    for (unsigned i = 0; i < columns.size(); ++i)
        columns[i] = {meta->getType(s, i) & ~1u, meta->getOffset(s, i), meta->getNullOffset(s, i),
                      meta->getLength(s, i), meta->getScale(s, i)};
    return columns;
}

// Reads every column of a row: each number, each text's bytes. Returns the first column
// when it is an integer, for the digest.
qint64 readRow(const std::vector<Column>& columns, const unsigned char* row, unsigned& checksum)
{
    qint64 first = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        short null = 0;
        // A nonzero null indicator skips the column: it adds nothing to the checksum and leaves
        // first at 0.
        std::memcpy(&null, row + c.nullOffset, sizeof null);
        if (null)
            continue;
        const unsigned char* at = row + c.offset;
        qint64 number = 0;
        switch (c.type) {
        // A VARYING value starts with a two-byte length; only that many bytes after it are summed,
        // not the declared length.
        case SQL_VARYING: {
            unsigned short length = 0;
            std::memcpy(&length, at, sizeof length);
            for (unsigned short b = 0; b < length; ++b)
                checksum += at[sizeof length + b];
            continue;
        }
        case SQL_TEXT:
            for (unsigned b = 0; b < c.length; ++b)
                checksum += at[b];
            continue;
        case SQL_LONG: {
            qint32 v;
            std::memcpy(&v, at, sizeof v);
            number = v;
            break;
        }
        case SQL_INT64:
            std::memcpy(&number, at, sizeof number);
            break;
        default:
            checksum += at[0];
            continue;
        }
        checksum += unsigned(number);
        // Only an unscaled first column counts: a NUMERIC with scale -2 holding 1234 stands for
        // 12.34 and is left out.
        if (i == 0 && c.scale == 0)
            first = number;
    }
    return first;
}

// The transactions of one run, rolled back unless they were committed, should a statement fail.
class Transactions {
public:
    ~Transactions()
    {
        // A failed rollback is caught and the reference released instead, so the failure does not
        // leave the destructor.
        for (ITransaction* t : open_) {
            Status s;
            try {
                s([&](ThrowStatusWrapper* w) { t->rollback(w); });
            } catch (const Error&) {
                t->release();
            }
        }
    }
    ITransaction* start(IAttachment* attachment, ThrowStatusWrapper* s, const std::vector<unsigned char>& tpb)
    {
        // Reserving first means push_back cannot fail to allocate after startTransaction has
        // returned, which would lose the new transaction.
        open_.reserve(open_.size() + 1);
        open_.push_back(
            attachment->startTransaction(s, unsigned(tpb.size()), tpb.empty() ? nullptr : tpb.data()));
        return open_.back();
    }
    void commit(ThrowStatusWrapper* s)
    {
        // Commits go newest first. Each transaction is popped only after its commit succeeds, so
        // one whose commit throws stays listed, and the destructor rolls it back with the rest.
        while (!open_.empty()) {
            open_.back()->commit(s); // releases the interface
            open_.pop_back();
        }
    }

private:
    std::vector<ITransaction*> open_;
};

} // namespace

struct RawClient::Connection {
    Status status;
    Ref<IAttachment> attachment;

    explicit Connection(const Target& target) : attachment(attach(status, target)) {}

    static Ref<IAttachment> attach(Status& status, const Target& target)
    {
        return status([&](ThrowStatusWrapper* s) {
            // The builder is disposed when the lambda leaves, whether the attach succeeds or
            // throws.
            IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0);
            struct Dispose {
                IXpbBuilder* b;
                ~Dispose() { b->dispose(); }
            } dispose{dpb};
            dpb->insertString(s, isc_dpb_user_name, target.user.toUtf8().constData());
            dpb->insertString(s, isc_dpb_password, target.password.toUtf8().constData());
            dpb->insertString(s, isc_dpb_lc_ctype, "NONE"); // the bytes as stored, as our layer reads them
            Ref<IProvider> provider(master()->getDispatcher());
            return Ref<IAttachment>(provider->attachDatabase(s,
                                                             target.connectString().toLocal8Bit().constData(),
                                                             dpb->getBufferLength(s), dpb->getBuffer(s)));
        });
    }

    ~Connection()
    {
        // The reference is marked released only after a successful detach; if detach fails, Ref's
        // destructor releases it.
        try {
            status([&](ThrowStatusWrapper* s) { attachment->detach(s); });
            attachment.released();
        } catch (const Error&) {
            // The reference still goes; the server drops the attachment with it.
        }
    }
};

RawClient::RawClient(const Target& target, int attachments)
{
    // At least one attachment is opened, even when `attachments` is zero or negative.
    for (int i = 0; i < std::max(1, attachments); ++i)
        connections_.push_back(std::make_unique<Connection>(target));
}

RawClient::~RawClient() = default;

namespace {

// One statement in a transaction of its own (left open in `transactions`): prepare, bind,
// fetch every row and read every column.
void runOne(IAttachment* attachment, ThrowStatusWrapper* s, Transactions& transactions, const Statement& statement,
            Digest& digest, unsigned& checksum)
{
    IUtil* util = master()->getUtilInterface();
    // Each statement gets its own transaction, left open in `transactions` until the caller
    // commits them all.
    ITransaction* tra = transactions.start(attachment, s, parameterBlock(statement.transactionParams));
    Ref<IStatement> prepared(
        attachment->prepare(s, tra, 0, statement.text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
    // The markers' values in the types the server described for them.
    Ref<IMessageMetadata> input(prepared->getInputMetadata(s));
    std::vector<unsigned char> in(input->getMessageLength(s));
    for (unsigned i = 0; i < input->getCount(s); ++i) {
        const short notNull = 0;
        std::memcpy(in.data() + input->getNullOffset(s, i), &notNull, sizeof notNull);
        // params.at(i) throws std::out_of_range when the statement has fewer values than markers;
        // that is no FbException and passes through Status unchanged.
        writeValue(util, input->getType(s, i) & ~1u, statement.params.at(i), in.data() + input->getOffset(s, i));
    }
    Ref<IMessageMetadata> output(prepared->getOutputMetadata(s));
    const std::vector<Column> columns = columnsOf(output.get(), s);
    Ref<IResultSet> cursor(prepared->openCursor(s, tra, input.get(), in.data(), output.get(), 0));
    std::vector<unsigned char> row(output->getMessageLength(s));
    while (cursor->fetchNext(s, row.data()) == IStatus::RESULT_OK) {
        ++digest.rows;
        digest.firstColumn += readRow(columns, row.data(), checksum);
    }
    // A successful close or free has released the interface, so its Ref is told; if either throws,
    // the Refs release them as the exception unwinds.
    cursor->close(s);
    cursor.released();
    prepared->free(s);
    prepared.released();
}

} // namespace

double RawClient::run(const std::vector<Statement>& statements, Digest& digest)
{
    Connection& connection = *connections_.front();
    Transactions transactions;
    digest = {};
    unsigned checksum = 0;

    Stopwatch watch;
    watch.start();
    // A failure in any statement throws from here before the commit; `transactions` then rolls
    // back everything opened so far.
    connection.status([&](ThrowStatusWrapper* s) {
        for (const Statement& statement : statements)
            runOne(connection.attachment.get(), s, transactions, statement, digest, checksum);
    });
    watch.stop();

    connection.status([&](ThrowStatusWrapper* s) { transactions.commit(s); });
    volatile unsigned keep = checksum; // the bytes are read, not thrown away unseen
    (void)keep;
    return watch.seconds();
}

double RawClient::runAtOnce(const std::vector<Statement>& statements, Digest& digest)
{
    // Each attachment's work, status and transactions are its own thread's.
    struct Lane {
        std::vector<const Statement*> statements;
        Transactions transactions;
        Digest digest;
        unsigned checksum = 0;
        std::exception_ptr failure;
    };
    // One lane per attachment, but no more lanes than statements and at least one: 4 attachments
    // and 3 statements give 3 lanes; 0 statements give 1.
    const size_t n = std::min(connections_.size(), std::max<size_t>(1, statements.size()));
    std::vector<Lane> lanes(n);
    // Statements are dealt round-robin: with 2 lanes, statements 0, 2 and 4 go to lane 0, and 1
    // and 3 go to lane 1.
    for (size_t i = 0; i < statements.size(); ++i)
        lanes[i % n].statements.push_back(&statements[i]);
    auto runLane = [&](size_t l) {
        Connection& connection = *connections_[l];
        // Every exception is stored in the lane rather than thrown, since one escaping a thread's
        // function would end the program.
        try {
            connection.status([&](ThrowStatusWrapper* s) {
                for (const Statement* statement : lanes[l].statements)
                    runOne(connection.attachment.get(), s, lanes[l].transactions, *statement, lanes[l].digest,
                           lanes[l].checksum);
            });
        } catch (...) {
            lanes[l].failure = std::current_exception();
        }
    };

    Stopwatch watch;
    watch.start();
    {
        // The threads join when this scope closes, so the stopwatch stops only after every lane
        // has ended.
        std::vector<std::jthread> threads;
        for (size_t l = 1; l < n; ++l)
            threads.emplace_back(runLane, l);
        runLane(0);
    }
    watch.stop();

    digest = {};
    unsigned checksum = 0;
    for (size_t l = 0; l < n; ++l) {
        // The first failed lane in order is rethrown. Lanes before it are already committed, and
        // the uncommitted ones roll back when `lanes` is destroyed.
        if (lanes[l].failure)
            std::rethrow_exception(lanes[l].failure);
        connections_[l]->status([&](ThrowStatusWrapper* s) { lanes[l].transactions.commit(s); });
        digest.rows += lanes[l].digest.rows;
        digest.firstColumn += lanes[l].digest.firstColumn;
        checksum += lanes[l].checksum;
    }
    volatile unsigned keep = checksum;
    (void)keep;
    return watch.seconds();
}

} // namespace quorvel::bench
