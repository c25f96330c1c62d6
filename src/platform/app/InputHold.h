#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quorvel {

// While it lives, the application's windows repaint and keep their timers but take no input
// (keys, mouse, wheel, a request to close), except the window it is told to leave alone and
// the modal window that was active when it began. So work that must not be entered twice (a
// second Report, closing the main window, printing from a preview) cannot start while the
// user interface only waits for it.
class InputHold : public QObject {
public:
    InputHold();
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    void allow(QWidget* window) { allowed_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reachesAllowed(QObject* watched) const;
    QPointer<QWidget> allowed_;
    QPointer<QWidget> modalAtStart_;
};

} // namespace quorvel
