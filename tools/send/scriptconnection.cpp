/*
 * A blocking TCP client for one test script. open connects within a timeout; exchange writes a
 * request and loops, reading and waiting, until the answer is complete, the connection drops or
 * the deadline passes. Bytes read are fed to AnswerAssembler, which calls back answerLine and
 * answerComplete on this object. Lines that arrive after an answer's end are kept in m_early and
 * begin the next exchange's answer. m_probe receives the descriptor on open and is dropped on
 * close; lostEnding asks it whether the peer reset.
 */
#include "scriptconnection.h"

#include "session/inetsocket.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

constexpr qsizetype kReadChunk = 256 * 1024;
constexpr int kCloseWaitMs = 1000;

} // namespace

// The local buffer and the socket's read buffer are both 256 KiB, so one read in drain can take
// everything Qt holds.
ScriptConnection::ScriptConnection() : m_readBuffer(kReadChunk, Qt::Uninitialized)
{
    m_socket.setReadBufferSize(kReadChunk);
}

ScriptConnection::~ScriptConnection()
{
    m_socket.abort();
}

QString ScriptConnection::open(const QString &host, quint16 port, int timeoutMs)
{
    // Any earlier connection and any half-assembled answer or early lines are discarded, so
    // nothing from before reaches the new connection.
    close();
    m_assembler.reset();
    m_early.clear();
    m_socket.connectToHost(host, port);
    if (m_socket.waitForConnected(timeoutMs)) {
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_probe.keep(m_socket.socketDescriptor());
        return {};
    }
    // If the socket is still not unconnected after the wait, the deadline ran out, and that is
    // reported with the TimedOut code. Otherwise the code comes from Qt's error. In both cases
    // abort ends the attempt.
    const bool stillTrying = m_socket.state() != QAbstractSocket::UnconnectedState;
    const int code = stillTrying ? int(WsaError::TimedOut)
                                 : WsaErrorCode(m_socket.error(), m_socket.errorString());
    const QString text =
        QStringLiteral("Socket Fehler: %1 (%2 port %3: %4)")
            .arg(code)
            .arg(host)
            .arg(port)
            .arg(stillTrying ? QStringLiteral("connection timed out") : m_socket.errorString());
    m_socket.abort();
    return text;
}

void ScriptConnection::close()
{
    // disconnectFromHost can finish at once when nothing is left to write; the wait runs only when
    // it did not.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(kCloseWaitMs);
    }
    m_socket.abort();
    m_probe.drop();
}

ScriptAnswer ScriptConnection::exchange(const QByteArray &request, int waitMs)
{
    ScriptAnswer answer;
    // The answer starts with any lines the server sent after the previous answer had already
    // ended.
    m_lines = std::exchange(m_early, {});
    m_completed = 0;
    m_clock.start();
    // A missing connection or a short write counts as closed by the server, with no wait.
    if (!isOpen() || m_socket.write(request) != request.size()) {
        answer.ending = AnswerEnding::ServerClosed;
    } else {
        m_socket.flush();
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            // Reading comes before the state check, so data that arrived together with a close
            // still counts.
            drain(&answer);
            if (m_completed > 0)
                break;
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                answer.ending = lostEnding();
                break;
            }
            if (deadline.hasExpired()) {
                answer.ending = AnswerEnding::TimedOut;
                break;
            }
            // At least 1 ms, because 0 would not wait and -1 means waiting forever.
            m_socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
    }
    answer.elapsedMs = double(m_clock.nsecsElapsed()) / 1e6;
    if (m_completed == 0) {
        // What the server left unfinished is part of what it sent.
        m_assembler.finish(*this);
        m_assembler.reset();
        // The rest of a late answer must not be taken for the next
        // request's; a connection that stayed silent can go on.
        if (answer.ending == AnswerEnding::TimedOut && answer.firstByteMs >= 0)
            m_socket.abort();
    }
    answer.lines = std::move(m_lines);
    answer.lineCount = answer.lines.size();
    // Each line counts its bytes plus one separator, and a complete answer adds one more for its
    // end: lines "AB" and "C" give 1 + 3 + 2 = 6.
    answer.bytes = m_completed > 0 ? 1 : 0;
    for (const QByteArray &line : answer.lines)
        answer.bytes += line.size() + 1;
    return answer;
}

void ScriptConnection::pause(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (!isOpen()) {
            // On a closed connection, the pause only sleeps out the rest of the time.
            QThread::msleep(ulong(std::max<qint64>(deadline.remainingTime(), 0)));
            return;
        }
        m_socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        // nullptr means no first-byte time is recorded during a pause.
        drain(nullptr);
    }
}

void ScriptConnection::drain(ScriptAnswer *answer)
{
    while (m_socket.bytesAvailable() > 0) {
        const qint64 n = m_socket.read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            return;
        if (answer && answer->firstByteMs < 0)
            answer->firstByteMs = double(m_clock.nsecsElapsed()) / 1e6;
        m_assembler.feed(QByteArrayView(m_readBuffer.constData(), n), *this);
    }
}

AnswerEnding ScriptConnection::lostEnding()
{
    return m_probe.wasReset() ? AnswerEnding::Reset : AnswerEnding::ServerClosed;
}

void ScriptConnection::answerLine(QByteArrayView line)
{
    (m_completed > 0 ? m_early : m_lines).append(line.toByteArray());
}

void ScriptConnection::answerComplete()
{
    // Counts completions; exchange stops at the first, and any later one is ignored.
    ++m_completed;
}
