#pragma once

// What a session tells whoever keeps a record of its exchanges. Called per
// write, per receive and per connection event, never per answer line, so a
// record costs the receive path nothing that grows with the lines.

#include <QByteArrayView>
#include <QtGlobal>

class ExchangeObserver
{
public:
    enum class Event { Connected, ConnectFailed, ClosedHere, ClosedByServer, Reset };

    virtual ~ExchangeObserver() = default;
    // code: the Windows Sockets code of a failure, else 0; msSinceWrite: the
    // clock of the last write (-1 when nothing was written yet).
    virtual void connectionEvent(Event event, int code, qint64 msSinceWrite) = 0;
    // A write begins; bytes are exactly what goes out.
    virtual void requestStarted(QByteArrayView bytes) = 0;
    // The write that just began did not go out whole.
    virtual void requestFailed() = 0;
    // Bytes of one receive that belong to the answer in progress, the answer
    // lines they ended, and the write's clock.
    virtual void answerReceived(QByteArrayView bytes, qint64 lines, qint64 msSinceWrite) = 0;
    // The answer's closing empty field arrived; elapsedMs as shown to the
    // operator.
    virtual void answerCompleted(qint64 elapsedMs) = 0;
};
