#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

class QWidget;

namespace quorvel {

namespace fb {
class Database;
}
class ProgressWindow;

// Thrown out of (or handed on by) a run the user cancelled: the run ends as if it had never
// started, so nobody reports it.
struct RunCancelled {};

// Runs a report's statements, one step after the other in their order, on the one
// connection.
//
// start() runs them on a thread of Qt's pool and returns at once: the user-interface thread
// goes on with its own event loop. After half a second a progress window, modal to the window
// it is given, names the step running, the time so far and offers Cancel. Cancel (its button,
// Esc, its close box) or cancel() asks the server to stop the statement in progress, the
// remaining steps are skipped and the run ends with RunCancelled. However the run ends, what
// is left of a cancel is cleared before `finished` is called on the user-interface thread with
// the failure (null when every step ran), so the connection's next statement and commit run as
// usual.
//
// run() runs the steps here, in order, and returns when they have: the batch report, which
// has no windows, and whoever needs the rows at once.
class StatementRunner : public QObject {
public:
    struct Step {
        QString caption;            // "Counting the whole practice"
        std::function<void()> work; // runs on the worker thread (start) or here (run)
        // What the progress window says while the step runs, when that changes as it goes (a
        // step that runs several statements at once names those still running); else the caption.
        std::function<QString()> progress = nullptr;
    };
    using Finished = std::function<void(std::exception_ptr failure)>;

    explicit StatementRunner(fb::Database& db);
    // A run still in flight is cancelled and its statement waited for (a fraction of a
    // second) before the steps' data go.
    ~StatementRunner() override;
    StatementRunner(const StatementRunner&) = delete;
    StatementRunner& operator=(const StatementRunner&) = delete;

    void run(const std::vector<Step>& steps);
    // `window`: what the progress window is modal to. While another run is in flight (on any
    // connection) nothing starts and `finished` gets RunCancelled at once.
    void start(std::vector<Step> steps, QWidget* window, Finished finished);
    // Stops the run in flight, if any; from the user-interface thread.
    void cancel();

    // True while some run is in flight (on any connection).
    static bool busy();
    // How long a run waits before it shows its progress window.
    static constexpr int progressDelayMs = 500;

private:
    void begin();
    void end();
    void tick();
    void finish();
    void work();

    fb::Database& db_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false}; // read by cancel(), which a step may call from its thread

    // Shared with the worker: it writes the step and the failure, and says when it is done.
    std::vector<Step> steps_;
    std::atomic<int> step_{0};
    std::exception_ptr failure_;
    std::mutex doneLock_;
    std::condition_variable doneSignal_;
    bool workerDone_ = true;

    QFutureWatcher<void> watcher_;
    Finished finished_;
    QPointer<QWidget> window_;
    QPointer<ProgressWindow> progress_;
    QTimer ticker_;
    QElapsedTimer clock_;
};

} // namespace quorvel
