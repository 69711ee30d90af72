#pragma once

// The session's blocking waits (a connect, a write the server has not yet
// taken) keep the window alive: the event loop turns, so the window paints
// and timers and socket notifications are delivered, but operator input does
// not run inside them. It is dropped, except what the owner names a request
// to close the window, which ends the wait through the owner.

#include <QEventLoop>
#include <QObject>

class SessionOwner;

class SessionWait : public QObject
{
public:
    explicit SessionWait(const SessionOwner &owner);
    ~SessionWait() override;
    SessionWait(const SessionWait &) = delete;
    SessionWait &operator=(const SessionWait &) = delete;

    // Runs until quit().
    void exec();
    void quit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const SessionOwner &m_owner;
    QEventLoop m_loop;
};
