#pragma once

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <chrono>
#include <functional>

namespace quorvel::test {

// What the window's close box does: the window system asks the window to close.
void pressCloseBox(QWidget* window);

// Closes the active modal window, if there is one.
void closeActiveModal();

// The one way a test waits for what the event loop brings (a dialog's exec(), a preview's
// wait): polls `ready` from the event loop and, once it holds, runs `act` once. At the deadline
// polling ends and `expired` runs instead (by default closing the active modal window, so a
// waiting exec() returns and the test fails on what `act` never did). Polling also ends with
// `context`: nothing fires on the stack frame of a test that has finished, so `ready` and `act`
// may capture the test's locals by reference when `context` is one of them.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> act,
               std::function<void()> expired = closeActiveModal,
               std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Waits here, handling events, until `ready` holds or the deadline has passed; false then
// (with a warning naming how long it waited). For what the program does apart from the test's
// own calls: a report's run, a preview that opens and closes.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Runs `drive` on the modal dialog of type Dialog once it is the active modal window; then,
// whatever `drive` did or failed, presses the dialog's close box if it is still open, so that
// its exec() returns.
template <class Dialog> void whenModal(QObject* context, std::function<void(Dialog&)> drive)
{
    whenReady(
        context, [] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; },
        [drive = std::move(drive)] {
            const QPointer<Dialog> dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            const auto end = qScopeGuard([dialog] {
                if (dialog && dialog->isVisible())
                    pressCloseBox(dialog);
            });
            drive(*dialog);
        });
}

} // namespace quorvel::test
