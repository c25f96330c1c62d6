/*
 * Keeps further Database objects attached to the same database as the main connection; the first
 * open_ of them in databases_ are the open ones. open() grows that open prefix up to the limit,
 * while close() and dropLost() shrink it. No object is removed from the list, so a dataset bound
 * to one stays valid. lock_ guards the list and the count because the cancel, abort and
 * running-statement calls walk the open prefix from any thread. The password lives in password_
 * and is copied into each extra only for its attach.
 */
#include "platform/firebird/ExtraAttachments.h"

#include "platform/core/Error.h"
#include "platform/firebird/Database.h"

#include <algorithm>

namespace quorvel::fb {

ExtraAttachments::ExtraAttachments(Database& main) : main_(main) {}

ExtraAttachments::~ExtraAttachments()
{
    close(/*quietly=*/true);
}

void ExtraAttachments::setLimit(int extras)
{
    const std::lock_guard lock(lock_);
    // A negative count becomes 0, which turns the extras off.
    limit_ = std::max(0, extras);
}

int ExtraAttachments::limit() const
{
    const std::lock_guard lock(lock_);
    return limit_;
}

void ExtraAttachments::keepPassword(const QString& password) { password_ = password; }

void ExtraAttachments::forgetPassword() { password_.clear(); }

int ExtraAttachments::open(int wanted)
{
    // Cleared first, so refusal() speaks only of this call.
    refusal_.clear();
    // The limit caps the request: with the default limit of 3, open(5) opens at most 3.
    wanted = std::min(wanted, limit());
    if (!main_.connected())
        return count();
    // Each pass opens the object at index count(), the first one past the open prefix. An object
    // left there by an earlier close or dropLost() is reused instead of a new one being made.
    while (count() < wanted) {
        const int i = count();
        if (int(databases_.size()) <= i) {
            // A push may move the vector's storage while another thread walks it in
            // cancelOperation(), so it is done under the lock.
            const std::lock_guard lock(lock_);
            databases_.push_back(std::make_unique<Database>());
        }
        Database& db = *databases_[size_t(i)];
        // The same database, user and parameters as the main attachment; the password the
        // main one has already dropped comes from here.
        for (const QString& line : main_.params()) {
            // Every line setParam() writes is name=value, so splitting at the first '=' gives the
            // pair back.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            db.setParam(line.left(eq), line.mid(eq + 1));
        }
        // An empty password_ removes the extra's password line, since setParam() drops a line with
        // an empty value.
        db.setParam(QStringLiteral("password"), password_);
        db.setDatabaseName(main_.databaseName());
        try {
            db.open();
        } catch (const Error& e) {
            // Any other exception gets a generic text, so open() itself never throws.
            refusal_ = e.message();
        } catch (...) {
            refusal_ = QStringLiteral("The server refused a further connection");
        }
        // Database::open() can still throw after storing its attachment (from afterConnect), so a
        // connected extra is let go of. It stays past the open prefix and is not counted.
        if (!refusal_.isEmpty()) {
            db.forgetPassword();
            if (db.connected())
                db.abandon(); // attached, but not of use
            break;
        }
        db.forgetPassword();
        // The count grows only once the extra is fully open, so a cancel from another thread never
        // reaches one still attaching.
        const std::lock_guard lock(lock_);
        ++open_;
    }
    return count();
}

int ExtraAttachments::count() const
{
    const std::lock_guard lock(lock_);
    return open_;
}

// The index is not checked; it must be below count() to name an open one.
Database& ExtraAttachments::at(int i) const { return *databases_[size_t(i)]; }

QString ExtraAttachments::refusal() const { return refusal_; }

void ExtraAttachments::close(bool quietly)
{
    password_.clear(); // the main connection is closing: a new one comes with its own
    int n = 0;
    {
        const std::lock_guard lock(lock_);
        // The count is taken and zeroed under the lock before any close, so cancels from other
        // threads stop walking these extras first.
        n = open_;
        open_ = 0;
    }
    for (int i = 0; i < n; ++i) {
        Database& db = *databases_[size_t(i)];
        // An orderly close that throws falls through to abandon().
        if (!quietly) {
            try {
                db.close();
                continue;
            } catch (...) {
                // A server that no longer answers is let go of below.
            }
        }
        db.abandon();
    }
}

// Pings each open extra outside the lock, because the ping waits on the network. It then reorders
// them under the lock: live ones first in their old order, lost ones after. For example, four open
// with the second lost become 1, 3, 4, 2 with open_ 3. The lost ones are abandoned only after the
// lock is released.
int ExtraAttachments::dropLost()
{
    const int n = count();
    std::vector<bool> alive;
    for (int i = 0; i < n; ++i)
        alive.push_back(databases_[size_t(i)]->connected() && !databases_[size_t(i)]->connectionLost());
    std::vector<Database*> lost;
    {
        // The objects stay (datasets may point at them); the open ones come first. Under the
        // lock: a cancel from another thread walks the open ones.
        const std::lock_guard lock(lock_);
        std::vector<std::unique_ptr<Database>> kept, gone;
        for (int i = 0; i < n; ++i)
            (alive[size_t(i)] ? kept : gone).push_back(std::move(databases_[size_t(i)]));
        open_ = int(kept.size());
        size_t i = 0;
        for (auto* group : {&kept, &gone})
            for (std::unique_ptr<Database>& db : *group) {
                if (group == &gone)
                    lost.push_back(db.get());
                databases_[i++] = std::move(db);
            }
    }
    for (Database* db : lost)
        db->abandon();
    return count();
}

void ExtraAttachments::cancelOperation()
{
    const std::lock_guard lock(lock_);
    for (int i = 0; i < open_; ++i)
        databases_[size_t(i)]->cancelOperation();
}

void ExtraAttachments::clearCancel()
{
    const std::lock_guard lock(lock_);
    for (int i = 0; i < open_; ++i)
        databases_[size_t(i)]->clearCancel();
}

void ExtraAttachments::abortConnections()
{
    const std::lock_guard lock(lock_);
    for (int i = 0; i < open_; ++i)
        databases_[size_t(i)]->abortConnection();
}

bool ExtraAttachments::statementRunning() const
{
    const std::lock_guard lock(lock_);
    for (int i = 0; i < open_; ++i)
        if (databases_[size_t(i)]->statementRunning())
            return true;
    return false;
}

qint64 ExtraAttachments::statementRunningFor() const
{
    const std::lock_guard lock(lock_);
    // Starts at -1, the value for none, so it stays -1 unless an extra reports a running
    // statement.
    qint64 longest = -1;
    for (int i = 0; i < open_; ++i)
        longest = std::max(longest, databases_[size_t(i)]->statementRunningFor());
    return longest;
}

} // namespace quorvel::fb
