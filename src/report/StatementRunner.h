#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace quorvel {

namespace fb {
class Database;
}
class ProgressWindow;

// Thrown out of a run the user cancelled: the run ends as if it had never started, so
// nobody reports it.
struct RunCancelled {};

// Runs a report's statements, one step after the other in their order, on a thread of its
// own, on the one connection, while the user-interface thread only waits in an event loop:
// the windows repaint and timers fire, but no window takes input except the progress
// window (see InputHold). After half a second the progress window names the step running,
// the time so far and offers Cancel. Cancel asks the server, once, to stop the statement in
// progress (from the user-interface thread), the remaining steps are skipped and run()
// throws RunCancelled. A step's failure passes out of run() unchanged. However the run ends,
// what is left of a cancel is cleared before it returns, so the connection's next statement
// and commit run as usual.
//
// Without a widget application (the batch report) the steps simply run in order here.
class StatementRunner {
public:
    struct Step {
        QString caption;            // "Counting the whole practice"
        std::function<void()> work; // runs on the worker thread
    };

    explicit StatementRunner(fb::Database& db);

    void run(const std::vector<Step>& steps);
    // Stops the run in flight, if any; from the user-interface thread.
    void cancel();

    // True while some run is in flight (on any connection).
    static bool busy();
    // How long the run waits before it shows its progress window.
    static constexpr int progressDelayMs = 500;

private:
    void runInBackground(const std::vector<Step>& steps);
    fb::Database& db_;
    std::atomic<bool> cancelled_{false};
    bool running_ = false;
};

} // namespace quorvel
