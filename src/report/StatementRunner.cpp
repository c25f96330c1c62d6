#include "report/StatementRunner.h"

#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/widgets/ProgressWindow.h"

#include <QApplication>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace quorvel {
namespace {

std::atomic<int> runsInFlight{0};

} // namespace

StatementRunner::StatementRunner(fb::Database& db) : db_(db)
{
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &StatementRunner::tick);
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &StatementRunner::finish);
}

StatementRunner::~StatementRunner()
{
    if (!running_)
        return;
    // The steps read this holder's queries: the worker is stopped, and waited for, before
    // they go. The connection sends its request again while the statement still runs.
    cancel();
    std::unique_lock lock(doneLock_);
    while (!doneSignal_.wait_for(lock, std::chrono::milliseconds(100), [this] { return workerDone_; }))
        db_.cancelOperation();
    lock.unlock();
    watcher_.disconnect(this);
    watcher_.waitForFinished();
    delete progress_.data();
    end();
}

bool StatementRunner::busy()
{
    return runsInFlight > 0;
}

void StatementRunner::cancel()
{
    if (!running_ || cancelled_)
        return;
    cancelled_ = true;
    db_.cancelOperation();
}

void StatementRunner::begin()
{
    cancelled_ = false;
    running_ = true;
    ++runsInFlight;
}

// Whatever the run left of a cancel (a request that crossed the end of its statement) is
// withdrawn before anything else uses the connection.
void StatementRunner::end()
{
    running_ = false;
    --runsInFlight;
    db_.clearCancel();
}

void StatementRunner::run(const std::vector<Step>& steps)
{
    if (running_)
        throw Error(QStringLiteral("The report is still being prepared"));
    begin();
    const auto done = qScopeGuard([this] { end(); });
    try {
        for (size_t i = 0; i < steps.size() && !cancelled_; ++i)
            steps[i].work();
    } catch (...) {
        if (!cancelled_)
            throw;
    }
    if (cancelled_)
        throw RunCancelled{}; // whatever the statement it stopped threw
}

void StatementRunner::start(std::vector<Step> steps, QWidget* window, Finished finished)
{
    if (busy()) {
        // One connection, one run: a second would only queue behind the first at the client.
        finished(std::make_exception_ptr(RunCancelled{}));
        return;
    }
    begin();
    steps_ = std::move(steps);
    step_ = 0;
    failure_ = nullptr;
    workerDone_ = false;
    finished_ = std::move(finished);
    window_ = window;
    clock_.start();
    ticker_.start();
    watcher_.setFuture(QtConcurrent::run([this] { work(); }));
}

// On the worker thread.
void StatementRunner::work()
{
    try {
        for (size_t i = 0; i < steps_.size() && !cancelled_; ++i) {
            step_ = int(i);
            steps_[i].work();
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    const std::lock_guard lock(doneLock_);
    workerDone_ = true;
    doneSignal_.notify_all();
}

void StatementRunner::tick()
{
    if (!running_)
        return;
    // The connection sends a request again only when the statement still runs a second
    // after the first (which the server then dropped); one that starts after the request is
    // refused before it reaches the server.
    if (cancelled_) {
        db_.cancelOperation();
        return;
    }
    if (!progress_ && clock_.elapsed() >= progressDelayMs) {
        // A modal window that is already up (printing's own progress window) stands for the
        // run: its Cancel reaches cancel() through its owner, and a second window on top of
        // it would only hide it.
        if (QApplication::activeModalWidget())
            return;
        progress_ = new ProgressWindow(QStringLiteral("Preparing the report"), window_);
        connect(progress_, &ProgressWindow::cancelRequested, this, [this] {
            cancel();
            if (progress_)
                progress_->showCancelling();
        });
        progress_->show();
    }
    if (progress_) {
        const Step& step = steps_[size_t(step_.load())];
        progress_->setStep(step.progress ? step.progress() : step.caption);
        progress_->setElapsed(clock_.elapsed());
    }
}

// On the user-interface thread, once the worker is done. `finished` is the last thing
// this object does: it may free the runner's owner.
void StatementRunner::finish()
{
    ticker_.stop();
    delete progress_.data();
    end();
    std::exception_ptr failure = cancelled_ ? std::make_exception_ptr(RunCancelled{}) : failure_;
    failure_ = nullptr;
    steps_.clear();
    const Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished)
        finished(failure);
}

} // namespace quorvel
