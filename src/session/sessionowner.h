#pragma once

// What a session needs from the window that owns it. The session itself
// holds no widget; the main window implements this.

#include "session/lineblock.h"

#include <QByteArrayView>
#include <QString>

class QEvent;
struct CrsBookingValues;

class SessionOwner
{
public:
    virtual ~SessionOwner() = default;
    virtual void AddResultLine(QByteArrayView line) = 0;
    // A long line in a block of its own, kept rather than copied where the
    // owner can.
    virtual void AdoptResultLine(HeapBytes bytes, qsizetype size)
    {
        AddResultLine(QByteArrayView(bytes.get(), size));
    }
    // An answer ended; elapsedMs counts from the start of the request's write.
    virtual void AnswerComplete(qint64 elapsedMs) = 0;
    // Every receive notification ends with this.
    virtual void ReceiveDone() = 0;
    virtual void EnableQueryButton(bool enable) = 0;
    virtual void Warn(const QString &text) = 0;
    virtual void Beep() = 0;
    // Lets the operator confirm or change the booking's classes and tariffs;
    // false when he cancelled, and then nothing is written.
    virtual bool AskBookingParameters(CrsBookingValues &values) = 0;
    // Operator input that still reaches the window while the session waits
    // for the server: what asks to close it. All other input is dropped.
    virtual bool IsCloseRequest(const QEvent &) const { return false; }
};
