/*
 * Routes SIGTERM and SIGINT into the event loop through a local socket pair. The handler writes
 * the signal number as one byte to the write end held in a process-wide atomic, and a socket
 * notifier on the read end emits received for each byte read. Construction creates the pair,
 * records the handlers and write end in force, then installs; destruction restores all three, so
 * objects nest correctly only when destroyed in reverse order of creation. On other platforms
 * every member does nothing and received is never emitted.
 */
#include "platform/app/TerminationSignals.h"

#ifdef Q_OS_UNIX

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel {
namespace {

// The write end of the socket of the object installed last; -1 when none is.
std::atomic<int> writer{-1};

extern "C" void onTerminationSignal(int number)
{
    // write may change errno, and the interrupted code may be about to read it, so it is put back.
    const int saved = errno;
    const int fd = writer.load();
    if (fd >= 0) {
        // The reader turns the byte back through unsigned char, so a signal number up to 255
        // arrives unchanged.
        const char byte = char(number);
        // The socket is non-blocking: with its buffer full the write fails and that signal is
        // dropped rather than stalling the handler.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct TerminationSignals::Handlers {
    int sockets[2] = {-1, -1};
    int previousWriter = -1;
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
    QSocketNotifier* notifier = nullptr;
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    auto handlers = std::make_unique<Handlers>();
    // CLOEXEC keeps both ends out of programs this process executes; NONBLOCK lets the read loop
    // stop on an empty socket.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, handlers->sockets) != 0)
        return; // no socket, no handler: the signals keep what they had
    const int reader = handlers->sockets[1];
    auto* notifier = new QSocketNotifier(reader, QSocketNotifier::Read, this);
    handlers->notifier = notifier;
    connect(notifier, &QSocketNotifier::activated, this, [this, reader] {
        char byte = 0;
        // Drains every waiting byte, so two signals arriving before one notification still give
        // two received signals.
        while (::read(reader, &byte, 1) == 1)
            emit received(int(static_cast<unsigned char>(byte)));
    });
    // The write end replaced here is kept for the destructor to put back.
    handlers->previousWriter = writer.exchange(handlers->sockets[0]);
    ::sigaction(SIGTERM, nullptr, &handlers->previousTerm);
    ::sigaction(SIGINT, nullptr, &handlers->previousInt);
    // handlers_ is set only after the socket pair exists, so install and the destructor do nothing
    // when socketpair failed.
    handlers_ = std::move(handlers);
    install();
}

TerminationSignals::~TerminationSignals()
{
    if (!handlers_)
        return;
    ::sigaction(SIGTERM, &handlers_->previousTerm, nullptr);
    ::sigaction(SIGINT, &handlers_->previousInt, nullptr);
    writer.store(handlers_->previousWriter);
    delete handlers_->notifier; // before its socket goes
    ::close(handlers_->sockets[0]);
    ::close(handlers_->sockets[1]);
}

void TerminationSignals::install()
{
    if (!handlers_)
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace quorvel

#else

namespace quorvel {

struct TerminationSignals::Handlers {};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::install() {}

} // namespace quorvel

#endif
