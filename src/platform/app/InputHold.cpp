#include "platform/app/InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quorvel {
namespace {

bool isUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

bool within(QObject* watched, const QWidget* window)
{
    if (!window)
        return false;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == window;
    if (auto* handle = qobject_cast<QWindow*>(watched))
        return handle == window->windowHandle();
    return false;
}

} // namespace

InputHold::InputHold() : modalAtStart_(QApplication::activeModalWidget())
{
    qApp->installEventFilter(this);
}

InputHold::~InputHold()
{
    qApp->removeEventFilter(this);
}

bool InputHold::reachesAllowed(QObject* watched) const
{
    return within(watched, allowed_) || within(watched, modalAtStart_);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(*event) || reachesAllowed(watched))
        return false;
    // A close the program asks of a widget itself still happens; the one the window system
    // passes on (the window's close button) reaches the window's handle first and stops there.
    if (event->type() == QEvent::Close && watched->isWidgetType() && !event->spontaneous())
        return false;
    event->ignore();
    return true;
}

} // namespace quorvel
