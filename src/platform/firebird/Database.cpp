#include "platform/firebird/Database.h"
#include "platform/firebird/ExtraAttachments.h"

#include "platform/firebird/ClientObjects.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <mutex>

#include <langinfo.h>

namespace quorvel::fb {

using namespace Firebird;

namespace {

// Windows-1252's 0x80..0x9F; the five bytes it leaves undefined stand for themselves.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr unsigned charsetUtf8 = 4;

} // namespace

QString Database::notOpenMessage() { return QStringLiteral("Cannot perform operation -- DB is not open"); }

QString Database::credentialsProblem(const QString& user, const QString& password)
{
    const qsizetype userBytes = user.toUtf8().size();
    if (userBytes > longestUserNameBytes)
        return QStringLiteral("The user name is %1 bytes long in UTF-8 (%2 characters); the server takes at most %3 "
                              "bytes")
            .arg(userBytes)
            .arg(user.size())
            .arg(longestUserNameBytes);
    if (user.contains(QChar(0)))
        return QStringLiteral("The user name holds a NUL character, which no user name can hold");
    const qsizetype passwordBytes = password.toUtf8().size();
    if (passwordBytes > longestPasswordBytes)
        return QStringLiteral("The password is %1 bytes long in UTF-8; the server takes at most %2 bytes")
            .arg(passwordBytes)
            .arg(longestPasswordBytes);
    if (password.contains(QChar(0)))
        return QStringLiteral("The password holds a NUL character, which no password can hold");
    return {};
}

QString Database::decodeText(const QByteArray& bytes, int charset)
{
    if ((unsigned(charset) & 0xFF) == charsetUtf8)
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray Database::encodeWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += char(u);
            continue;
        }
        const auto* found = std::find(std::begin(cp1252High), std::end(cp1252High), u);
        bytes += found != std::end(cp1252High) ? char(0x80 + (found - std::begin(cp1252High))) : '?';
    }
    return bytes;
}

QByteArray Database::encodeStatement(const QString& text) const
{
    return utf8_ ? text.toUtf8() : encodeWindows1252(text);
}

bool Database::canHold(const QString& text) const
{
    if (utf8_)
        return text.isValidUtf16();
    return encodeWindows1252(text).count('?') == text.count(QLatin1Char('?'));
}

bool Database::cancelOperation()
{
    extras_->cancelOperation(); // the statements of one report run on all of them
    const std::lock_guard lock(attachmentLock_);
    if (!attachment_)
        return false;
    cancelRequested_ = true;
    // Sent only while the server works on the statement's rows: a request that reaches the
    // server before its work begins is dropped there. Asked again, it is sent again only when
    // the same statement still runs a second later (the first request was dropped).
    // Nor while the client may still be sending the statement itself: the request and the
    // statement would cross on the one connection.
    const auto now = std::chrono::steady_clock::now();
    if (!statementAtServer_ || now - atServerSince_ < std::chrono::milliseconds(100)
        || (cancelSent_ && now - cancelSentAt_ < std::chrono::seconds(1)))
        return true; // not yet, or just asked: the caller asks again; a statement starting now is refused
    cancelSent_ = true;
    cancelSentAt_ = now;
    try {
        call([&](ThrowStatusWrapper* status) {
            attachment_->handle->cancelOperation(status, fb_cancel_raise);
            return 0;
        });
    } catch (const Error&) {
        // The statement ended as the request went: nothing left to stop.
    }
    return true;
}

void Database::clearCancel()
{
    extras_->clearCancel();
    const std::lock_guard lock(attachmentLock_);
    cancelRequested_ = false;
    if (!cancelSent_ || !attachment_)
        return;
    cancelSent_ = false;
    // Disabling cancels drops a request still pending at the server; enabling them again
    // leaves the next statement free to be cancelled.
    try {
        call([&](ThrowStatusWrapper* status) {
            attachment_->handle->cancelOperation(status, fb_cancel_disable);
            attachment_->handle->cancelOperation(status, fb_cancel_enable);
            return 0;
        });
    } catch (const Error&) {
        // A connection that cannot take this says so on its next use.
    }
}

bool Database::cancelRequested() const
{
    const std::lock_guard lock(attachmentLock_);
    return cancelRequested_;
}

bool Database::statementRunning() const
{
    if (extras_->statementRunning())
        return true;
    const std::lock_guard lock(attachmentLock_);
    return statementAtServer_;
}

qint64 Database::statementRunningFor() const
{
    const qint64 extras = extras_->statementRunningFor();
    const std::lock_guard lock(attachmentLock_);
    if (!statementRunning_)
        return extras;
    return std::max(extras, qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - statementStarted_)
                                       .count()));
}

bool Database::abortConnection()
{
    extras_->abortConnections();
    const std::lock_guard lock(attachmentLock_);
    if (!attachment_)
        return false;
    cancelRequested_ = true;
    try {
        call([&](ThrowStatusWrapper* status) {
            attachment_->handle->cancelOperation(status, fb_cancel_abort);
            return 0;
        });
    } catch (const Error&) {
        // Already cut.
    }
    return true;
}

void Database::beginStatement()
{
    const std::lock_guard lock(attachmentLock_);
    if (cancelRequested_)
        throw Error(QStringLiteral("operation was cancelled"));
    statementRunning_ = true;
    statementStarted_ = std::chrono::steady_clock::now();
}

void Database::statementAtServer()
{
    const std::lock_guard lock(attachmentLock_);
    if (cancelRequested_)
        throw Error(QStringLiteral("operation was cancelled"));
    statementAtServer_ = true;
    atServerSince_ = std::chrono::steady_clock::now();
}

void Database::endStatement()
{
    const std::lock_guard lock(attachmentLock_);
    statementRunning_ = statementAtServer_ = false;
}

bool Database::connectionLost()
{
    if (!attachment_)
        return false;
    try {
        call([&](ThrowStatusWrapper* status) {
            attachment_->handle->ping(status);
            return 0;
        });
    } catch (const Error&) {
        return true;
    }
    return false;
}

Database::Database() : extras_(std::make_unique<ExtraAttachments>(*this)) {}

Database::~Database()
{
    try {
        disconnect(false);
    } catch (...) {
        // A connection that cannot even be closed cleanly is dropped.
    }
    for (Transaction* t : transactions_)
        t->databaseGone();
    for (Query* q : queries_)
        q->databaseGone();
}

void Database::setDefaultTransaction(Transaction* transaction)
{
    defaultTransaction_ = transaction;
    if (transaction && !transaction->defaultDatabase())
        transaction->setDefaultDatabase(this);
}

void Database::ensureClosed() const
{
    if (connected())
        throw Error(QStringLiteral("Cannot perform operation -- DB is currently open"));
}

void Database::setDatabaseName(const QString& name)
{
    ensureClosed();
    name_ = name;
}

void Database::setParam(const QString& name, const QString& value)
{
    ensureClosed();
    const QString prefix = name + QLatin1Char('=');
    const auto line = std::find_if(params_.begin(), params_.end(), [&](const QString& l) {
        return l.startsWith(prefix, Qt::CaseInsensitive);
    });
    if (value.isEmpty()) {
        if (line != params_.end())
            params_.erase(line);
    } else if (line != params_.end()) {
        *line = prefix + value;
    } else {
        params_ << prefix + value;
    }
}

void Database::forgetPassword() noexcept
{
    params_.removeIf([](const QString& line) { return line.startsWith(QLatin1String("password="), Qt::CaseInsensitive); });
}

QString Database::param(const QString& name) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : params_)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

bool Database::connected() const { return attachment_ != nullptr; }

namespace {

// The client reads the path it is given through the process's character type even when told
// it is UTF-8, and fails on any non-ASCII character under an ASCII one: cron starts the
// program without LANG. The character type is set to UTF-8, once, before the first attach.
void useUtf8CharacterType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* codeset = ::nl_langinfo(CODESET);
        if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
            return;
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            std::setlocale(LC_CTYPE, "en_US.UTF-8");
    });
}

} // namespace

// Attaches with the connection's parameters; the text of every column comes back as its bytes.
void Database::attachDatabase(Attachment& attachment) const
{
    useUtf8CharacterType();
    call([&](ThrowStatusWrapper* status) {
        IXpbBuilder* builder = util()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
        struct Dispose {
            IXpbBuilder* b;
            ~Dispose() { b->dispose(); }
        } dispose{builder};
        const QString user = param(QStringLiteral("user_name"));
        const QString password = param(QStringLiteral("password"));
        if (!user.isEmpty())
            builder->insertString(status, isc_dpb_user_name, user.toUtf8().constData());
        if (!password.isEmpty())
            builder->insertString(status, isc_dpb_password, password.toUtf8().constData());
        builder->insertString(status, isc_dpb_lc_ctype, "NONE");
        // The path, user name and password go as UTF-8, said so: without the mark the client
        // converts them from the process's locale, which under cron (no LANG) is ASCII and
        // turns a non-ASCII path into "Cannot transliterate".
        builder->insertTag(status, isc_dpb_utf8_filename);
        bool timeoutGiven = false;
        const int timeout = param(QStringLiteral("connect_timeout")).toInt(&timeoutGiven);
        if (timeoutGiven && timeout > 0)
            builder->insertInt(status, isc_dpb_connect_timeout, timeout);
        const QByteArray file = name_.toUtf8();
        Ref<IProvider> provider(master()->getDispatcher());
        attachment.handle = Ref<IAttachment>(provider->attachDatabase(
            status, file.constData(), builder->getBufferLength(status), builder->getBuffer(status)));
        return 0;
    });
}

void Database::readCharacterSet(const Attachment& attachment)
{
    // The database's own character set decides how statements are sent.
    call([&](ThrowStatusWrapper* status) {
        Ref<ITransaction> t(attachment.handle->startTransaction(status, 0, nullptr));
        Ref<IMessageMetadata> meta;
        Ref<IResultSet> rs(attachment.handle->openCursor(
            status, t.get(), 0, "select cast(rdb$character_set_name as char(31)) from rdb$database", 3,
            nullptr, nullptr, nullptr, nullptr, 0));
        meta = Ref<IMessageMetadata>(rs->getMetadata(status));
        QByteArray row(int(meta->getMessageLength(status)), 0);
        QByteArray set;
        if (rs->fetchNext(status, row.data()) == IStatus::RESULT_OK
            && !*reinterpret_cast<short*>(row.data() + meta->getNullOffset(status, 0)))
            set = QByteArray(row.constData() + meta->getOffset(status, 0), int(meta->getLength(status, 0))).trimmed();
        utf8_ = set == "UTF8" || set == "UNICODE_FSS";
        characterSet_ = set.isEmpty() ? QStringLiteral("NONE") : QString::fromLatin1(set);
        rs->close(status);
        rs.forget();
        t->commit(status);
        t.forget();
        return 0;
    });
}

void Database::setConnected(bool connect)
{
    if (connect == connected())
        return;
    if (!connect) {
        disconnect(true);
        return;
    }
    if (name_.isEmpty())
        throw Error(QStringLiteral("Database name is missing"));
    // Refused here, where every path to the server passes, before anything is sent.
    if (const QString problem = credentialsProblem(param(QStringLiteral("user_name")), param(QStringLiteral("password")));
        !problem.isEmpty())
        throw Error(problem);
    auto attachment = std::make_unique<Attachment>();
    attachDatabase(*attachment);
    readCharacterSet(*attachment);
    {
        const std::lock_guard lock(attachmentLock_);
        attachment_ = std::move(attachment);
    }
    if (afterConnect)
        afterConnect();
}

void Database::disconnect(bool runHooks, bool serverGone)
{
    if (!connected())
        return;
    // A server that has gone is asked nothing: no commit, no close, only the release.
    const bool orderly = runHooks && !serverGone;
    extras_->close(/*quietly=*/!orderly);
    if (orderly && beforeDisconnect)
        beforeDisconnect();
    for (Query* q : std::vector<Query*>(queries_)) {
        if (orderly)
            q->close();
        else
            q->closeQuietly();
    }
    for (Transaction* t : std::vector<Transaction*>(transactions_))
        t->endQuietly();
    std::unique_ptr<Attachment> attachment;
    {
        const std::lock_guard lock(attachmentLock_);
        attachment = std::move(attachment_);
        cancelRequested_ = cancelSent_ = false;
    }
    characterSet_.clear();
    try {
        call([&](ThrowStatusWrapper* status) {
            attachment->handle->detach(status);
            attachment->handle.forget();
            return 0;
        });
    } catch (const Error&) {
        if (!serverGone)
            throw;
        // The handle is released with the attachment.
    }
    if (runHooks && afterDisconnect)
        afterDisconnect();
}

ExtraAttachments& Database::extras() { return *extras_; }

void Database::abandon() { disconnect(true, /*serverGone=*/true); }

void Database::attach(Transaction* t) { transactions_.push_back(t); }
void Database::detach(Transaction* t) { std::erase(transactions_, t); }
void Database::attach(Query* q) { queries_.push_back(q); }
void Database::detach(Query* q) { std::erase(queries_, q); }

} // namespace quorvel::fb
