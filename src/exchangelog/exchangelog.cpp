/*
 * Keeps a bounded log of a client's exchanges with a server: requests, the answers to them,
 * answers nobody asked for, and connection events, each entry numbered consecutively. The entry
 * count is capped by dropping the oldest entry, and the bytes of requests and answers kept for
 * display are capped by stripping stored bytes, oldest answers first, then oldest requests, the
 * newest entry last. At most one entry is open at a time, named by its number in m_current, with 0
 * for none. requestStarted or an unasked answer opens it, answerReceived adds to it, and
 * answerCompleted, requestFailed or a connection event closes it with an ending.
 */
#include "exchangelog/exchangelog.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// The request without the zero bytes that pad it to its fixed size; they are
// restored from the count when the bytes are needed.
QByteArray WithoutPadding(QByteArrayView bytes)
{
    // Walks back over trailing zeros only; "AB\0\0\0" keeps "AB", and the caller keeps the full
    // size, 5, in requestBytes.
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    return bytes.first(end).toByteArray();
}

bool AllZero(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

} // namespace

QByteArray ExchangeEntry::wireRequest() const
{
    // Re-pads to the size sent; for "AB" with requestBytes 5 this gives "AB" and three zeros.
    QByteArray bytes = request;
    if (requestBytes > bytes.size())
        bytes.append(QByteArray(requestBytes - bytes.size(), '\0'));
    return bytes;
}

QByteArray ExchangeEntry::answer() const
{
    QByteArray bytes;
    // heldAnswerBytes is the sum of the piece sizes, so the buffer needs one allocation.
    bytes.reserve(heldAnswerBytes);
    for (const QByteArray &piece : answerPieces)
        bytes.append(piece);
    return bytes;
}

// A bound of zero or below means the default, and at least one entry is always kept.
ExchangeLog::ExchangeLog(qint64 maxHeldBytes, qsizetype maxEntries)
    : m_maxHeldBytes(maxHeldBytes > 0 ? maxHeldBytes : kDefaultHeldBytes),
      m_maxEntries(std::max<qsizetype>(maxEntries, 1))
{
}

void ExchangeLog::setMaxHeldBytes(qint64 bytes)
{
    m_maxHeldBytes = bytes > 0 ? bytes : kDefaultHeldBytes;
    enforceBound();
    ++m_revision;
}

ExchangeEntry &ExchangeLog::append(ExchangeEntry::Kind kind)
{
    // The log is full: the oldest entry leaves, and only the bytes it still held come off the
    // count.
    if (qsizetype(m_entries.size()) >= m_maxEntries) {
        const ExchangeEntry &oldest = m_entries.front();
        m_heldBytes -= (oldest.requestHeld ? oldest.request.size() : 0) +
                       (oldest.answerHeld ? oldest.heldAnswerBytes : 0);
        m_entries.pop_front();
    }
    ExchangeEntry &entry = m_entries.emplace_back();
    entry.number = m_nextNumber++;
    entry.kind = kind;
    entry.timeOfDay = QTime::currentTime();
    entry.connection = m_connection;
    // The drop cursors never point before the oldest entry, so at() in enforceBound always lands
    // inside the deque.
    const qint64 oldest = m_entries.front().number;
    m_answerCursor = std::max(m_answerCursor, oldest);
    m_requestCursor = std::max(m_requestCursor, oldest);
    return entry;
}

ExchangeEntry *ExchangeLog::current()
{
    if (m_current == 0 || m_entries.empty())
        return nullptr;
    // Entries are numbered without gaps, so the number gives the index; an open entry that has
    // already left the front yields nullptr.
    const qint64 index = m_current - m_entries.front().number;
    if (index < 0 || index >= qint64(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(index)];
}

// -1 stands for no time; only request entries take an end time.
void ExchangeLog::end(ExchangeEntry::Ending ending, qint64 ms)
{
    if (ExchangeEntry *entry = current()) {
        entry->ending = ending;
        if (ms >= 0 && entry->kind == ExchangeEntry::Kind::Request)
            entry->endMs = ms;
    }
    m_current = 0;
}

void ExchangeLog::connectionEvent(Event event, int code, qint64 msSinceWrite)
{
    // Connected and ConnectFailed also start a new connection number, so the event entry appended
    // below already carries the new one.
    switch (event) {
    case Event::Connected:
    case Event::ConnectFailed:
        end(ExchangeEntry::Ending::ClosedHere, msSinceWrite);
        ++m_connection;
        break;
    case Event::ClosedHere:
        end(ExchangeEntry::Ending::ClosedHere, msSinceWrite);
        break;
    case Event::ClosedByServer:
        end(ExchangeEntry::Ending::ServerClosed, msSinceWrite);
        break;
    case Event::Reset:
        end(ExchangeEntry::Ending::Reset, msSinceWrite);
        break;
    }
    ExchangeEntry &entry = append(ExchangeEntry::Kind::Event);
    entry.event = event;
    entry.code = code;
    entry.ending = ExchangeEntry::Ending::Complete;
    ++m_revision;
}

void ExchangeLog::requestStarted(QByteArrayView bytes)
{
    // A request still waiting for its answer is closed as Replaced before the new one opens.
    end(ExchangeEntry::Ending::Replaced, -1);
    ExchangeEntry &entry = append(ExchangeEntry::Kind::Request);
    entry.request = WithoutPadding(bytes);
    entry.requestBytes = bytes.size();
    m_current = entry.number;
    // Only the bytes left after stripping the padding count against the bound.
    hold(entry.request.size());
    ++m_revision;
}

void ExchangeLog::requestFailed()
{
    end(ExchangeEntry::Ending::WriteFailed, -1);
    ++m_revision;
}

void ExchangeLog::answerReceived(QByteArrayView bytes, qint64 lines, qint64 msSinceWrite)
{
    ExchangeEntry *entry = current();
    if (!entry) {
        // Zeros between answers are padding; anything else is an answer
        // nobody asked for, and gets an entry of its own.
        if (lines == 0 && AllZero(bytes))
            return;
        entry = &append(ExchangeEntry::Kind::Unrequested);
        // The unasked answer becomes the open entry, so the pieces that follow join it.
        m_current = entry->number;
    }
    if (!bytes.isEmpty()) {
        ++entry->receives;
        // Set once, from the first non-empty receive of a request.
        if (entry->firstByteMs < 0 && entry->kind == ExchangeEntry::Kind::Request)
            entry->firstByteMs = msSinceWrite;
    }
    entry->answerBytes += bytes.size();
    entry->lines += lines;
    if (entry->answerHeld && !bytes.isEmpty()) {
        if (entry->heldAnswerBytes + bytes.size() > maxHeldAnswer()) {
            // One huge answer would push every other out of the log and
            // cost a copy of the whole bound; it keeps only its figures.
            dropAnswer(*entry);
            // Set here as well, because dropAnswer returns early when no bytes are held yet, as
            // when the first piece alone is over the limit.
            entry->answerHeld = false;
        } else {
            entry->answerPieces.append(bytes.toByteArray());
            entry->heldAnswerBytes += bytes.size();
            hold(bytes.size());
        }
    }
    ++m_revision;
}

void ExchangeLog::answerCompleted(qint64 elapsedMs)
{
    end(ExchangeEntry::Ending::Complete, elapsedMs);
    ++m_revision;
}

void ExchangeLog::hold(qint64 bytes)
{
    m_heldBytes += bytes;
    if (m_heldBytes > m_maxHeldBytes)
        enforceBound();
}

// Each cursor only moves forward, so every older entry is stripped at most once per kind however
// often the bound is enforced.
void ExchangeLog::enforceBound()
{
    if (m_entries.empty())
        return;
    const qint64 newest = m_entries.back().number;
    const qint64 first = m_entries.front().number;
    auto at = [&](qint64 number) -> ExchangeEntry & { return m_entries[size_t(number - first)]; };
    // Oldest answers first, then the oldest requests, the newest entry last.
    while (m_heldBytes > m_maxHeldBytes && m_answerCursor < newest)
        dropAnswer(at(m_answerCursor++));
    while (m_heldBytes > m_maxHeldBytes && m_requestCursor < newest)
        dropRequest(at(m_requestCursor++));
    // Still over with only the newest entry left: its answer goes first, then its request.
    if (m_heldBytes > m_maxHeldBytes)
        dropAnswer(at(newest));
    if (m_heldBytes > m_maxHeldBytes)
        dropRequest(at(newest));
}

void ExchangeLog::dropAnswer(ExchangeEntry &entry)
{
    if (!entry.answerHeld || entry.heldAnswerBytes == 0)
        return;
    m_heldBytes -= entry.heldAnswerBytes;
    // Assigning a fresh list releases the pieces' memory instead of only emptying the list.
    entry.answerPieces = QByteArrayList();
    entry.heldAnswerBytes = 0;
    entry.answerHeld = false;
}

void ExchangeLog::dropRequest(ExchangeEntry &entry)
{
    if (!entry.requestHeld || entry.request.isEmpty())
        return;
    m_heldBytes -= entry.request.size();
    // A prefix of at most kShownRequestBytes stays for display; it no longer counts toward the
    // held bytes.
    entry.request = entry.request.first(std::min(entry.request.size(), kShownRequestBytes));
    entry.requestHeld = false;
}

// Splits at NULs, skips empty fields before the first line, and stops at the first empty field
// after a line or at maxLines; a negative maxLines never matches, so it sets no limit. For
// "\0A\0B\0\0C" this gives A and B.
QByteArrayList AnswerLines(QByteArrayView answer, qsizetype maxLines)
{
    QByteArrayList lines;
    bool inAnswer = false;
    while (!answer.isEmpty() && lines.size() != maxLines) {
        const auto *nul =
            static_cast<const char *>(std::memchr(answer.data(), '\0', size_t(answer.size())));
        if (!nul) {
            lines.append(answer.toByteArray()); // cut off by a close
            break;
        }
        const qsizetype n = nul - answer.data();
        if (n > 0) {
            lines.append(answer.first(n).toByteArray());
            inAnswer = true;
        } else if (inAnswer) {
            break;
        }
        answer = answer.sliced(n + 1);
    }
    return lines;
}

QString EndingText(ExchangeEntry::Ending ending)
{
    using E = ExchangeEntry::Ending;
    switch (ending) {
    case E::Waiting:
        return QStringLiteral("still waiting");
    case E::Complete:
        return QStringLiteral("complete");
    case E::ServerClosed:
        return QStringLiteral("server closed");
    case E::Reset:
        return QStringLiteral("reset");
    case E::WriteFailed:
        return QStringLiteral("write failed");
    case E::Replaced:
        return QStringLiteral("replaced");
    case E::ClosedHere:
        return QStringLiteral("closed here");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString EventText(const ExchangeEntry &entry)
{
    using E = ExchangeObserver::Event;
    switch (entry.event) {
    case E::Connected:
        return QStringLiteral("connected");
    case E::ConnectFailed:
        return QStringLiteral("connect failed, Socket Fehler: %1").arg(entry.code);
    case E::ClosedHere:
        return QStringLiteral("closed by the operator");
    case E::ClosedByServer:
        return QStringLiteral("closed by the server");
    case E::Reset:
        return entry.code == 10054 ? QStringLiteral("reset by the server")
                                   : QStringLiteral("connection lost, error %1").arg(entry.code);
    }
    return {};
}
