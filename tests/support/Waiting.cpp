#include "Waiting.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace quorvel::test {

void pressCloseBox(QWidget* window)
{
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
}

void closeActiveModal()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> act,
               std::function<void()> expired, std::chrono::milliseconds deadline)
{
    // The timer is the context's child: it dies with it, and with it every pending poll.
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    const QDeadlineTimer limit(deadline);
    QObject::connect(poll, &QTimer::timeout, poll, [=]() mutable {
        const bool now = ready();
        if (!now && !limit.hasExpired())
            return;
        poll->stop();
        poll->deleteLater(); // not before this handler (and any loop that `act` runs) is done
        if (now) {
            act();
        } else {
            qWarning("A test waited %lld ms in vain", qlonglong(deadline.count()));
            if (expired)
                expired();
        }
    });
    poll->start();
}

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline)
{
    if (QTest::qWaitFor(ready, int(deadline.count())))
        return true;
    qWarning("A test waited %lld ms in vain", qlonglong(deadline.count()));
    return false;
}

} // namespace quorvel::test
