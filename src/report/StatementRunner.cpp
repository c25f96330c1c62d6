#include "report/StatementRunner.h"

#include "platform/app/InputHold.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/core/Error.h"
#include "platform/firebird/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <exception>
#include <thread>

namespace quorvel {
namespace {

std::atomic<int> runsInFlight{0};

// What the worker thread and the waiting thread share; the worker writes, the waiting
// thread reads after the worker has said it is done (or at each tick, for the step).
struct WorkerState {
    std::atomic<int> step{0};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
};

void work(const std::vector<StatementRunner::Step>& steps, const std::atomic<bool>& cancelled, WorkerState& state,
          QEventLoop& wait)
{
    try {
        for (size_t i = 0; i < steps.size() && !cancelled; ++i) {
            state.step = int(i);
            steps[i].work();
        }
    } catch (...) {
        state.failure = std::current_exception();
    }
    state.done = true;
    QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
}

} // namespace

StatementRunner::StatementRunner(fb::Database& db) : db_(db) {}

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

void StatementRunner::run(const std::vector<Step>& steps)
{
    if (running_)
        throw Error(QStringLiteral("The report is still being prepared"));
    cancelled_ = false;
    running_ = true;
    ++runsInFlight;
    auto done = qScopeGuard([this] {
        running_ = false;
        --runsInFlight;
        // Whatever the run left of a cancel (a request that crossed the end of its statement)
        // is withdrawn before anything else uses the connection.
        db_.clearCancel();
    });
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (size_t i = 0; i < steps.size() && !cancelled_; ++i)
            steps[i].work();
        if (cancelled_)
            throw RunCancelled{};
        return;
    }
    runInBackground(steps);
}

void StatementRunner::runInBackground(const std::vector<Step>& steps)
{
    WorkerState state;
    {
        InputHold hold;
        QEventLoop wait;
        QElapsedTimer clock;
        clock.start();
        std::thread worker(work, std::cref(steps), std::cref(cancelled_), std::ref(state), std::ref(wait));
        // However the wait ends (the application may be ending under us), the worker is
        // stopped rather than waited for, and joined before anything it uses goes.
        auto join = qScopeGuard([&] {
            if (!state.done)
                cancel();
            worker.join();
        });

        // A window that was modal when the run began (printing's own progress window) stands
        // for the run's progress: its Cancel reaches cancel() through its owner, and a second
        // window on top of it would only hide it.
        const bool ownWindow = QApplication::activeModalWidget() == nullptr;
        ProgressWindow progress(QStringLiteral("Preparing the report"));
        QObject::connect(&progress, &ProgressWindow::cancelRequested, &progress, [&] {
            cancel();
            progress.showCancelling();
        });
        hold.allow(&progress);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
            // The connection sends a request again only when the statement still runs a
            // second after the first (which the server then dropped); one that starts after
            // the request is refused before it reaches the server.
            if (cancelled_ && !state.done)
                db_.cancelOperation();
            else if (!cancelled_)
                progress.setStep(steps[size_t(state.step.load())].caption);
            progress.setElapsed(clock.elapsed());
            if (ownWindow && !progress.isVisible() && clock.elapsed() >= progressDelayMs)
                progress.show();
        });
        tick.start(100);
        if (!state.done)
            wait.exec();
    }
    if (cancelled_)
        throw RunCancelled{};
    if (state.failure)
        std::rethrow_exception(state.failure);
}

} // namespace quorvel
