/*
 * Turns SIGTERM and SIGINT into bytes on a pipe, so that every decision is made on a watcher
 * thread rather than in the handler. The constructor creates the pipe, starts the thread and
 * installs the handler; the destructor restores the old handlers and wakes the thread with a zero
 * byte. The run and the thread share the cancel action, the first signal and the commit flag under
 * one lock.
 */
#include "batch/BatchInterruption.h"

#include "platform/core/Error.h"
#include "batch/OutputFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvel {
namespace {

std::atomic<int> signalPipe{-1};

extern "C" void onSignal(int number)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = signalPipe.load();
    if (fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

// Only SIGINT and SIGTERM are installed, so any other number reads as SIGTERM.
const char* signalName(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

} // namespace

struct BatchInterruption::Watcher {
    int pipe[2] = {-1, -1};
    struct sigaction oldTerm {}, oldInt {};
    std::thread thread;
    mutable std::mutex lock;
    std::function<bool(bool)> cancel;
    // The first signal's number; 0 until one arrives, and later signals do not replace it.
    int signal = 0;
    bool committing = false;

    [[noreturn]] void end(int number)
    {
        std::fprintf(stderr, "quorvel-insurance-stats: stopped by %s: no file was changed\n", signalName(number));
        std::fflush(stderr);
        ::_exit(1);
    }

    void run()
    {
        // After a cancel that reached the connection, unanswered is 1; the first half-second
        // timeout makes it 2 and runs cancel(true); the next makes it 3, removes the scratch files
        // and ends the process.
        int unanswered = 0; // half seconds since the run was asked to stop
        for (;;) {
            pollfd readable{pipe[0], POLLIN, 0};
            const int ready = ::poll(&readable, 1, unanswered > 0 ? 500 : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                // The run was asked to stop and has not ended yet.
                const std::lock_guard guard(lock);
                if (committing || !cancel)
                    continue;
                if (++unanswered == 2) {
                    cancel(true);
                    continue;
                }
                if (unanswered > 2) {
                    OutputFiles::removeScratchFiles();
                    end(signal);
                }
                continue;
            }
            unsigned char byte = 0;
            const ssize_t n = ::read(pipe[0], &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            // Signal numbers are never 0, so a zero byte can only come from the destructor; n == 0
            // means the write end was closed.
            if (n <= 0 || byte == 0)
                return; // the owner is going
            const std::lock_guard guard(lock);
            if (signal == 0)
                signal = byte;
            if (committing)
                continue;
            if (cancel && cancel(false)) {
                // max keeps a repeated signal from restarting the countdown.
                unanswered = std::max(unanswered, 1);
                continue;
            }
            // Nothing to stop and nothing staged: leaving now changes no file.
            end(byte);
        }
    }
};

BatchInterruption::BatchInterruption() : watcher_(std::make_unique<Watcher>())
{
    // O_CLOEXEC keeps the pipe out of programs the process executes.
    if (::pipe2(watcher_->pipe, O_CLOEXEC) != 0)
        throw Error(QStringLiteral("Cannot watch for SIGTERM: no pipe"));
    // Published before sigaction, so a signal delivered right after the handler is installed has a
    // pipe to write to.
    signalPipe = watcher_->pipe[1];
    watcher_->thread = std::thread([w = watcher_.get()] { w->run(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &watcher_->oldTerm);
    ::sigaction(SIGINT, &action, &watcher_->oldInt);
}

BatchInterruption::~BatchInterruption()
{
    ::sigaction(SIGTERM, &watcher_->oldTerm, nullptr);
    ::sigaction(SIGINT, &watcher_->oldInt, nullptr);
    // Cleared after the old handlers are back, so a late handler writes nothing to a pipe about to
    // close.
    signalPipe = -1;
    const unsigned char stop = 0;
    while (::write(watcher_->pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    // Joined before closing, so the thread never polls a closed descriptor.
    watcher_->thread.join();
    ::close(watcher_->pipe[0]);
    ::close(watcher_->pipe[1]);
}

BatchInterruption::CancelGuard BatchInterruption::cancelWith(std::function<bool(bool hard)> cancel)
{
    setCancel(std::move(cancel));
    return CancelGuard(this);
}

void BatchInterruption::setCancel(std::function<bool(bool hard)> cancel)
{
    const std::lock_guard guard(watcher_->lock);
    watcher_->cancel = std::move(cancel);
}

bool BatchInterruption::interrupted() const
{
    const std::lock_guard guard(watcher_->lock);
    return watcher_->signal != 0;
}

QString BatchInterruption::message() const
{
    const std::lock_guard guard(watcher_->lock);
    return QStringLiteral("stopped by %1: no file was changed").arg(QLatin1String(signalName(watcher_->signal)));
}

void BatchInterruption::check() const
{
    if (interrupted())
        throw Error(message());
}

void BatchInterruption::beginCommit()
{
    {
        const std::lock_guard guard(watcher_->lock);
        // Set only when no signal came yet; otherwise check below throws and the commit never
        // starts.
        watcher_->committing = watcher_->signal == 0;
    }
    check();
}

} // namespace quorvel
