#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

// SIGTERM and SIGINT during a batch run. The signal handler only writes the signal's
// number into a pipe; a watcher thread reads it and acts, where a lock and the client
// library may be used:
// - while a cancel action is set and says it reached the connection, it asks the statement
//   in progress to stop, and the run stops itself at its next check (before each statement,
//   fetch and write); when the run has not ended half a second later (a server that does
//   not answer), the cancel action is run again to cut the connection; when even that has
//   not ended it another half second later, the scratch files are removed and the process
//   ends, with exit status 1 and the same message;
// - before there is anything to cancel (the attach is in progress, nothing is staged),
//   it says why on standard error and ends the process with exit status 1;
// - once the outputs are being committed, the commit is let finish: it takes moments and
//   leaves whole files.
class BatchInterruption {
public:
    BatchInterruption();
    ~BatchInterruption();
    BatchInterruption(const BatchInterruption&) = delete;
    BatchInterruption& operator=(const BatchInterruption&) = delete;

    // Set for as long as the returned guard lives; run on the watcher thread, with `hard`
    // false first and true when the run did not stop. Returns false when there is nothing
    // it could stop.
    class CancelGuard;
    [[nodiscard]] CancelGuard cancelWith(std::function<bool(bool hard)> cancel);

    bool interrupted() const;
    // "stopped by SIGTERM: no file was changed"
    QString message() const;
    // Raises Error with message() when a signal has arrived.
    void check() const;
    // From now on a signal no longer stops the run; raises as check() does when one came
    // before.
    void beginCommit();

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
    void setCancel(std::function<bool(bool hard)> cancel);
};

class BatchInterruption::CancelGuard {
public:
    explicit CancelGuard(BatchInterruption* owner) : owner_(owner) {}
    ~CancelGuard()
    {
        if (owner_)
            owner_->setCancel({});
    }
    CancelGuard(CancelGuard&& o) noexcept : owner_(o.owner_) { o.owner_ = nullptr; }
    CancelGuard(const CancelGuard&) = delete;
    CancelGuard& operator=(const CancelGuard&) = delete;
    CancelGuard& operator=(CancelGuard&&) = delete;

private:
    BatchInterruption* owner_;
};

} // namespace quorvel
