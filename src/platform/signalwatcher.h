#pragma once

// Turns the system's requests to end the program into a Qt signal, delivered
// on the thread that made the watcher, so that the program ends through its
// normal shut-down instead of dying inside the event loop.
//
// POSIX: SIGINT, SIGTERM and SIGHUP. The handler only writes a byte into a
// socket pair; the event loop reads it.
// Windows: the console's Ctrl+C and Ctrl+Break (reported as SIGINT) and its
// close, logoff and shutdown events (reported as SIGTERM).

#include <QObject>

class QSocketNotifier;

class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // False when another watcher exists or the system refused the handlers.
    // A process has one watcher at most.
    bool isValid() const { return m_valid; }

signals:
    void terminationRequested(int signalNumber);

private:
#ifndef Q_OS_WIN
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
#endif
    bool m_valid = false;
};
