/*
 * Performs one plain run: connect once, send the requests in order as many rounds as asked, and
 * wait for each complete answer before the next goes out. drainSocket feeds received bytes to
 * AnswerAssembler, which calls back answerLine and answerComplete on this object as its Sink.
 * m_sent and m_completed pair each answer end with its request. With --record each request gets a
 * RecordedExchange that the callbacks fill, and run writes the script once the requests are done.
 */
#include "sendrun.h"

#include "hexdump.h"
#include "latencystats.h"
#include "session/inetsocket.h"

#include "version.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSaveFile>

namespace {

// Large enough that a huge answer moves in few reads, small enough that it
// streams out instead of piling up in memory.
constexpr qsizetype kReadChunk = 256 * 1024;
// Caps the up-front latency reservation at 1 << 20 = 1048576 samples.
constexpr size_t kReservedSamples = 1 << 20;

void Print(std::FILE *stream, QByteArrayView text)
{
    std::fwrite(text.data(), 1, size_t(text.size()), stream);
}

// Printed independently of the user's locale so scripts can parse it.
QByteArray Ms(double ms)
{
    return QByteArray::number(ms, 'f', 3);
}

} // namespace

// The read buffer is allocated once, uninitialised, and reused by every read.
SendRun::SendRun(const SendOptions &options, std::FILE *out, std::FILE *err)
    : m_options(options), m_out(out), m_err(err), m_readBuffer(kReadChunk, Qt::Uninitialized),
      m_recording(!options.recordPath.isEmpty())
{
    // Limits the socket's own buffer to the same chunk size, so it stops taking data from the
    // network while that much waits unread.
    m_socket.setReadBufferSize(kReadChunk);
    // Enough for ordinary load runs; a run of millions grows as it goes
    // instead of claiming all its memory up front.
    const size_t expected = size_t(options.repeat) * size_t(options.requests.size());
    // For example, repeat 1000 with 3 requests reserves 3000 slots, while 10000000 rounds of one
    // request reserve only 1048576.
    m_latenciesMs.reserve(std::min<size_t>(expected, kReservedSamples));
}

int SendRun::run()
{
    const int status = runRequests();
    // A failed write turns a successful run into status 1 but leaves a connection or answer status
    // as it was. A run that recorded nothing, such as a failed connect, writes no file.
    if (m_recording && !m_recorded.isEmpty() && !writeRecording())
        return status == SendExit::Ok ? SendExit::Usage : status;
    return status;
}

bool SendRun::writeRecording()
{
    const QString comment =
        QStringLiteral("Recorded by fareprobe-send %1 on %2.\n"
                       "Run it with: fareprobe-send --host HOST --port PORT --test FILE\n"
                       "Lines that change on every run (a file key, a date) must become\n"
                       "patterns before this file is a test; see docs/scripts.md.")
            .arg(QStringLiteral(FAREPROBE_VERSION), QDateTime::currentDateTimeUtc().toString(
                                                        QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")));
    QSaveFile file(m_options.recordPath);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(RecordScript(m_recorded, comment).toUtf8()) >= 0 && file.commit())
        return true;
    Print(m_err, QStringLiteral("fareprobe-send: cannot write %1: %2\n")
                     .arg(m_options.recordPath, file.errorString())
                     .toLocal8Bit());
    return false;
}

int SendRun::runRequests()
{
    if (const int status = connectToServer(); status != SendExit::Ok)
        return status;
    // Started after the connection, so requests/s covers only the rounds, waits included.
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < m_options.repeat; ++round) {
        for (const QByteArray &request : m_options.requests) {
            // The first incomplete answer ends every round; the requests after it are never sent.
            if (const Wait outcome = sendAndAwait(request); outcome != Wait::Completed)
                return failAnswer(outcome);
        }
    }
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    if (m_options.summary)
        printSummary(totalMs);
    m_socket.disconnectFromHost();
    return SendExit::Ok;
}

int SendRun::connectToServer()
{
    m_socket.connectToHost(m_options.host, m_options.port);
    if (m_socket.waitForConnected(m_options.timeoutMs)) {
        // Requests are single small writes that wait for their answer;
        // coalescing them would only add delay.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return SendExit::Ok;
    }
    // waitForConnected gave up while the socket was still connecting, so the timeout ran out; that
    // case reports the timed-out code rather than Qt's error.
    const bool stillTrying = m_socket.state() != QAbstractSocket::UnconnectedState;
    const int code = stillTrying ? int(WsaError::TimedOut)
                                 : WsaErrorCode(m_socket.error(), m_socket.errorString());
    Print(m_err,
          QStringLiteral("fareprobe-send: Socket Fehler: %1 (%2 port %3: %4)\n")
              .arg(code)
              .arg(m_options.host)
              .arg(m_options.port)
              .arg(stillTrying ? QStringLiteral("connection timed out") : m_socket.errorString())
              .toLocal8Bit());
    m_socket.abort();
    return SendExit::ConnectionFailed;
}

SendRun::Wait SendRun::sendAndAwait(const QByteArray &request)
{
    // Counted before the write, so this request is outstanding for answerComplete, and failAnswer
    // reports m_sent as the answer's number.
    ++m_sent;
    // Appended before the write so that every line arriving for it lands in this exchange;
    // failAnswer replaces the Complete ending if the answer breaks off.
    if (m_recording)
        m_recorded.append(
            RecordedExchange{request, {}, true, 0, 0, AnswerEnding::Complete, -1, false});
    // Started before the write, so the latency includes writing the request, as the help text
    // says.
    m_answerClock.start();
    if (m_socket.write(request) != request.size())
        return Wait::Closed;
    m_socket.flush();
    return awaitAnswer();
}

SendRun::Wait SendRun::awaitAnswer()
{
    // The timeout applies to each answer separately, not to the whole run.
    const QDeadlineTimer deadline(m_options.timeoutMs);
    for (;;) {
        drainSocket();
        // Checked after draining and before the state, so an answer received in full just before
        // the server closed still counts as completed.
        if (m_completed >= m_sent)
            return Wait::Completed;
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return Wait::Closed;
        if (deadline.hasExpired())
            return Wait::TimedOut;
        // Also writes what the flush could not hand over yet.
        m_socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

void SendRun::drainSocket()
{
    // Each chunk goes to the assembler, which may call answerLine and answerComplete during feed.
    while (m_socket.bytesAvailable() > 0) {
        const qint64 n = m_socket.read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            return;
        m_assembler.feed(QByteArrayView(m_readBuffer.constData(), n), *this);
    }
}

int SendRun::failAnswer(Wait outcome)
{
    // The cut field is part of what the server sent; show it, and what the
    // memory limits left out of it.
    m_assembler.finish(*this);
    if (m_recording)
        m_recorded.last().ending =
            outcome == Wait::TimedOut ? AnswerEnding::TimedOut : AnswerEnding::ServerClosed;
    // Flushed first, so the answer lines come before the error on a shared terminal.
    std::fflush(m_out);
    const QByteArray which = QByteArray::number(m_sent);
    // timeoutMs / 1000.0 prints 2500 ms as "2.5 s".
    if (outcome == Wait::TimedOut)
        Print(m_err, "fareprobe-send: answer " + which + " did not complete within " +
                         QByteArray::number(m_options.timeoutMs / 1000.0) + " s\n");
    else
        Print(m_err, "fareprobe-send: the server closed the connection before answer " + which +
                         " was complete\n");
    m_socket.abort();
    return SendExit::AnswerIncomplete;
}

void SendRun::printSummary(double totalMs) const
{
    const LatencySummary s = SummarizeLatencies(m_latenciesMs);
    // For example, 200 answers in 400 ms give 500.0 requests/s; a total of 0 gives 0 instead of
    // dividing by zero.
    const double perSecond = totalMs > 0 ? double(m_completed) * 1000.0 / totalMs : 0;
    Print(m_err, QByteArray::number(m_completed) + " answers in " + Ms(totalMs) + " ms, " +
                     QByteArray::number(perSecond, 'f', 1) + " requests/s\n");
    Print(m_err, "latency ms: min " + Ms(s.minMs) + ", median " + Ms(s.medianMs) + ", p99 " +
                     Ms(s.p99Ms) + ", max " + Ms(s.maxMs) + "\n");
}

void SendRun::answerLine(QByteArrayView line)
{
    // Lines that arrive while no request is waiting are printed but not recorded. Each recorded
    // line adds one byte to answerBytes for its terminating NUL.
    if (m_recording && m_completed < m_sent) {
        RecordedExchange &exchange = m_recorded.last();
        exchange.answerLines.append(line.toByteArray());
        exchange.answerBytes += line.size() + 1;
        ++exchange.lineCount;
    }
    // With --hex the dump replaces the plain line and its newline.
    if (m_options.hex) {
        WriteHexDump(line, m_out);
        return;
    }
    Print(m_out, line);
    Print(m_out, "\n");
}

void SendRun::answerComplete()
{
    // An end that no request is waiting for (the server answered unasked)
    // has no elapsed time to report.
    if (m_completed >= m_sent)
        return;
    ++m_completed;
    // Measured from the start of the current request's write.
    const double ms = double(m_answerClock.nsecsElapsed()) / 1e6;
    m_latenciesMs.push_back(ms);
    if (m_recording) {
        // Truncated to whole milliseconds; the extra byte counts the empty field that closes the
        // answer.
        m_recorded.last().elapsedMs = qint64(ms);
        m_recorded.last().answerBytes += 1;
    }
    // Answer lines first, so a terminal shows each time after its answer.
    std::fflush(m_out);
    Print(m_err, "answer " + QByteArray::number(m_completed) + ": " + Ms(ms) + " ms\n");
}
