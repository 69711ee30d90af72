#pragma once

// The record of every request and connection event of the program's
// sessions: per request its bytes, its timings from the start of the write,
// the answer's figures and how it ended. Answers and requests are kept up to
// a total number of bytes; past it the oldest answers go first, then the
// oldest requests, and their entries keep only their figures. An answer
// larger than a quarter of the total is not kept at all. The log keeps the
// newest kMaxEntries entries.

#include "exchangelog/exchangeobserver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QTime>

#include <deque>

struct ExchangeEntry
{
    enum class Kind { Request, Event, Unrequested };
    // Waiting: no answer end yet. Replaced: another request went out first.
    // ClosedHere: this side closed the connection before the answer ended.
    enum class Ending { Waiting, Complete, ServerClosed, Reset, WriteFailed, Replaced, ClosedHere };

    qint64 number = 0; // from 1, counting on past the entries dropped by the cap
    Kind kind = Kind::Request;
    ExchangeObserver::Event event = ExchangeObserver::Event::Connected;
    int code = 0;
    QTime timeOfDay;
    int connection = 0;

    // The request without its trailing zero bytes; requestBytes were written.
    // Once dropped, request keeps only its first kShownRequestBytes.
    QByteArray request;
    qint64 requestBytes = 0;
    bool requestHeld = true;

    qint64 firstByteMs = -1;
    qint64 endMs = -1;
    qint64 answerBytes = 0;
    qint64 lines = 0;
    qint64 receives = 0;
    // Every byte received for the request while answerHeld, one piece per
    // receive: pieces this small stay off the allocator's path for large
    // blocks, so holding and dropping them leaves the receive path's own
    // allocations as they were.
    QByteArrayList answerPieces;
    qint64 heldAnswerBytes = 0;
    bool answerHeld = true;
    Ending ending = Ending::Waiting;

    // The bytes as they went out: the request with its zero padding.
    QByteArray wireRequest() const;
    // The answer bytes held, in one piece.
    QByteArray answer() const;
};

class ExchangeLog : public ExchangeObserver
{
public:
    static constexpr qint64 kDefaultHeldBytes = qint64(64) << 20;
    static constexpr qsizetype kMaxEntries = 100000;
    static constexpr qsizetype kShownRequestBytes = 256;

    explicit ExchangeLog(qint64 maxHeldBytes = kDefaultHeldBytes,
                         qsizetype maxEntries = kMaxEntries);

    // Non-positive: the default. Applies from the next byte on.
    void setMaxHeldBytes(qint64 bytes);
    qint64 maxHeldBytes() const { return m_maxHeldBytes; }
    // The largest answer held: a quarter of the total.
    qint64 maxHeldAnswer() const { return m_maxHeldBytes / 4; }
    qint64 heldBytes() const { return m_heldBytes; }

    qsizetype count() const { return qsizetype(m_entries.size()); }
    // 0 is the oldest entry kept.
    const ExchangeEntry &at(qsizetype index) const { return m_entries[size_t(index)]; }
    // Grows with every change, so a view can tell whether to look again.
    quint64 revision() const { return m_revision; }

    void connectionEvent(Event event, int code, qint64 msSinceWrite) override;
    void requestStarted(QByteArrayView bytes) override;
    void requestFailed() override;
    void answerReceived(QByteArrayView bytes, qint64 lines, qint64 msSinceWrite) override;
    void answerCompleted(qint64 elapsedMs) override;

private:
    ExchangeEntry &append(ExchangeEntry::Kind kind);
    // The entry waiting for answer bytes, or nullptr.
    ExchangeEntry *current();
    void end(ExchangeEntry::Ending ending, qint64 ms);
    void hold(qint64 bytes);
    void enforceBound();
    void dropAnswer(ExchangeEntry &entry);
    void dropRequest(ExchangeEntry &entry);

    std::deque<ExchangeEntry> m_entries;
    qint64 m_maxHeldBytes;
    qsizetype m_maxEntries;
    qint64 m_heldBytes = 0;
    qint64 m_nextNumber = 1;
    int m_connection = 0;
    // Number of the entry that waits for answer bytes, 0 when none.
    qint64 m_current = 0;
    // Entries older than these hold no answer, no request.
    qint64 m_answerCursor = 1;
    qint64 m_requestCursor = 1;
    quint64 m_revision = 0;
};

// The answer lines as the window lists them: the fields up to the closing
// empty field, NULs before the first field skipped, without the end;
// maxLines >= 0 stops after that many.
QByteArrayList AnswerLines(QByteArrayView answer, qsizetype maxLines = -1);

// Short texts for views and transcripts.
QString EndingText(ExchangeEntry::Ending ending);
QString EventText(const ExchangeEntry &entry);
