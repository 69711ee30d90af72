/*
 * Installs an application-wide event filter for as long as a SessionWait exists, and spins a local
 * QEventLoop in exec() until quit() is called. The filter swallows the event types that
 * IsOperatorInput lists, for every object in the application, unless the owner's IsCloseRequest
 * accepts the event. Other events, such as paint, timer and socket events, are not in the list and
 * pass through.
 */
#include "session/sessionwait.h"

#include "session/sessionowner.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Only these types count as operator input. Any other type is never stopped by the filter.
bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// The filter sits on the application instance, so input is dropped from construction on, not only
// while exec() runs. The owner reference must stay valid until the destructor has removed the
// filter.
SessionWait::SessionWait(const SessionOwner &owner) : m_owner(owner)
{
    QCoreApplication::instance()->installEventFilter(this);
}

SessionWait::~SessionWait()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void SessionWait::exec()
{
    // Not ExcludeUserInputEvents: input held back there stays invisible
    // until the wait is over, a close request with it.
    m_loop.exec();
}

void SessionWait::quit()
{
    m_loop.quit();
}

// Returning true consumes the event. For example, a KeyPress that IsCloseRequest rejects returns
// true and is lost, while one it accepts returns false and reaches its target.
bool SessionWait::eventFilter(QObject *, QEvent *event)
{
    return IsOperatorInput(event->type()) && !m_owner.IsCloseRequest(*event);
}
