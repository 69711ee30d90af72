#include "session/inetsocket.h"

#include "queries/farerequests.h"
#include "session/sessionowner.h"
#include "session/sessionwait.h"

#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {
// A bounded read buffer keeps each notification short and lets the socket
// read fastest.
constexpr qint64 kReadBufferSize = 64 * 1024;

// The next close of the descriptor resets the connection: bytes still
// queued for the server are dropped instead of sent.
void ResetOnClose(qintptr descriptor)
{
    if (descriptor < 0)
        return;
    const linger hard{1, 0};
#ifdef Q_OS_WIN
    ::setsockopt(SOCKET(descriptor), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard),
                 sizeof hard);
#else
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
}
} // namespace

int WsaErrorCode(QAbstractSocket::SocketError error, const QString &errorString)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError:
        return WsaError::ConnectionRefused;
    case E::HostNotFoundError:
        return WsaError::Invalid;
    case E::SocketTimeoutError:
        return WsaError::TimedOut;
    case E::NetworkError:
        if (errorString.contains(QLatin1StringView("Host unreachable"), Qt::CaseInsensitive))
            return WsaError::HostUnreachable;
        return WsaError::NetworkUnreachable;
    case E::SocketAccessError:
        return WsaError::Access;
    case E::SocketResourceError:
        return WsaError::NoBuffers;
    case E::AddressInUseError:
        return WsaError::AddressInUse;
    case E::SocketAddressNotAvailableError:
        return WsaError::AddressNotAvailable;
    case E::UnsupportedSocketOperationError:
        return WsaError::AddressFamily;
    case E::RemoteHostClosedError:
        return WsaError::ConnectionReset;
    default:
        return WsaError::ConnectionAborted;
    }
}

QString FormatElapsed(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000 % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TooLongMessage(qsizetype excessBytes)
{
    return QStringLiteral("Die Anfrage ist um %1 Byte zu lang und wurde nicht gesendet.")
        .arg(excessBytes);
}

CInetSocket::CInetSocket(SessionOwner *owner, QObject *parent) : QObject(parent), m_pOwner(owner) {}

CInetSocket::~CInetSocket()
{
    // No close request: the socket is simply dropped.
    m_socket.disconnect(this);
    m_socket.abort();
    m_probe.drop();
}

bool CInetSocket::PeerWasReset()
{
    const bool reset = m_probe.wasReset();
    m_probe.drop();
    return reset;
}

void CInetSocket::OpenStreams()
{
    m_socket.setReadBufferSize(kReadBufferSize);
    connect(&m_socket, &QTcpSocket::readyRead, this, &CInetSocket::OnReceive);
    connect(&m_socket, &QTcpSocket::disconnected, this, &CInetSocket::OnClose);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CInetSocket::OnSocketError);
    connect(&m_socket, &QTcpSocket::connected, this, &CInetSocket::connectAttemptEnded);
}

int CInetSocket::ConnectAndWait(const QString &host, quint16 port, int timeoutMs)
{
    m_connectError = 0;
    m_connecting = true;
    SessionWait wait(*m_pOwner);
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &wait, [this, &wait] {
        m_connectError = WsaError::TimedOut;
        wait.quit();
    });
    connect(this, &CInetSocket::connectAttemptEnded, &wait, &SessionWait::quit);
    m_socket.connectToHost(host, port);
    bound.start(timeoutMs);
    if (m_socket.state() != QAbstractSocket::ConnectedState &&
        m_socket.state() != QAbstractSocket::UnconnectedState)
        RunWait(wait);
    m_connecting = false;
    if (m_bWaitEnded) {
        m_socket.abort();
        return WsaError::Interrupted;
    }
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_probe.keep(m_socket.socketDescriptor());
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        if (m_connectError == 0)
            m_connectError = WsaErrorCode(m_socket.error(), m_socket.errorString());
        m_socket.abort();
    }
    NoteConnectionEvent(m_connectError == 0 ? ExchangeObserver::Event::Connected
                                            : ExchangeObserver::Event::ConnectFailed,
                        m_connectError);
    return m_connectError;
}

void CInetSocket::RunWait(SessionWait &wait)
{
    m_bWaitEnded = false;
    m_pWait = &wait;
    wait.exec();
    m_pWait = nullptr;
}

void CInetSocket::EndWait()
{
    if (!m_pWait)
        return;
    m_bWaitEnded = true;
    m_pWait->quit();
}

bool CInetSocket::WriteBlock(const char *bytes, qsizetype count)
{
    m_timeSent.start();
    m_bWaitEnded = false;
    if (m_observer)
        m_observer->requestStarted(QByteArrayView(bytes, count));
    const bool written = WriteAll(bytes, count);
    if (!written && m_observer)
        m_observer->requestFailed();
    return written;
}

bool CInetSocket::WriteAll(const char *bytes, qsizetype count)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    if (count == 0)
        return true;
    if (m_socket.write(bytes, count) == count && WaitUntilWritten())
        return true;
    // Told before the connection is dropped, which would end the exchange
    // as closed here rather than as the failed write it is.
    if (m_observer)
        m_observer->requestFailed();
    DropAfterFailedWrite();
    return false;
}

bool CInetSocket::WaitUntilWritten()
{
    m_socket.flush();
    if (m_socket.bytesToWrite() == 0 || !isConnected())
        return isConnected();
    // A server that reads slowly is no failure as long as it takes bytes.
    SessionWait wait(*m_pOwner);
    QTimer stall;
    stall.setSingleShot(true);
    connect(&stall, &QTimer::timeout, &wait, &SessionWait::quit);
    connect(&m_socket, &QTcpSocket::bytesWritten, &wait, [this, &wait, &stall] {
        if (m_socket.bytesToWrite() == 0)
            wait.quit();
        else
            stall.start();
    });
    connect(&m_socket, &QTcpSocket::stateChanged, &wait,
            [&wait](QAbstractSocket::SocketState state) {
                if (state != QAbstractSocket::ConnectedState)
                    wait.quit();
            });
    stall.start(m_writeStallMs);
    RunWait(wait);
    return !m_bWaitEnded && m_socket.bytesToWrite() == 0 && isConnected();
}

void CInetSocket::DropAfterFailedWrite()
{
    // What arrived before is listed, the cut field too; then the connection
    // is reset, so the report is true: no rest of the request reaches the
    // server later, and nothing more of it is read.
    FlushPartialField();
    m_bReading = 1;
    ResetOnClose(m_socket.socketDescriptor());
    Shutdown();
}

void CInetSocket::WarnFailedWrite()
{
    // A wait ended by the owner's close is no failure to tell the operator.
    if (!m_bWaitEnded)
        m_pOwner->Warn(kLostConnection);
}

void CInetSocket::SendRequest(const char *bytes, qsizetype count)
{
    if (WriteBlock(bytes, count))
        m_bAwaitingReply = 1;
    else
        WarnFailedWrite();
}

void CInetSocket::Close()
{
    const bool wasOpen = m_socket.state() != QAbstractSocket::UnconnectedState;
    (void)WriteBlock(BuildCloseRequest().bytes);
    if (wasOpen)
        NoteConnectionEvent(ExchangeObserver::Event::ClosedHere);
    m_closedByUs = true;
    m_probe.drop();
    m_socket.disconnect(this);
    // An orderly close: the request was handed over whole before this.
    m_socket.disconnectFromHost();
}

void CInetSocket::Shutdown()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        NoteConnectionEvent(ExchangeObserver::Event::ClosedHere);
    m_probe.drop();
    m_socket.disconnect(this);
    m_socket.abort();
}

void CInetSocket::OnReceive()
{
    if (m_bInReceive)
        return; // an earlier notification still runs (a modal box); it reads on after
    m_bInReceive = 1;
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(kReadBufferSize);
    while (m_socket.bytesAvailable() > 0) {
        const qint64 n = m_socket.read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        if (!m_bReading) {
            m_feeding = QByteArrayView(m_readBuffer.constData(), n);
            m_reported = 0;
            m_assembler.feed(m_feeding, *this);
            ReportReceived(n);
        }
        // else: a failed receive ended this session's reading; drop the bytes
    }
    m_bInReceive = 0;
    m_pOwner->ReceiveDone();
}

void CInetSocket::answerLine(QByteArrayView line)
{
    ++m_linesSinceReport;
    m_pOwner->AddResultLine(line);
}

void CInetSocket::answerBlock(HeapBytes bytes, qsizetype size)
{
    ++m_linesSinceReport;
    m_pOwner->AdoptResultLine(std::move(bytes), size);
}

void CInetSocket::answerComplete()
{
    const qint64 elapsed = m_timeSent.isValid() ? m_timeSent.elapsed() : 0;
    if (m_observer) {
        ReportReceived(m_assembler.answerEndOffset());
        m_observer->answerCompleted(elapsed);
    }
    m_bAwaitingReply = 0;
    m_pOwner->AnswerComplete(elapsed);
}

void CInetSocket::ReportReceived(qsizetype offset)
{
    if (m_observer && (offset > m_reported || m_linesSinceReport > 0)) {
        m_observer->answerReceived(m_feeding.sliced(m_reported, offset - m_reported),
                                   m_linesSinceReport,
                                   m_timeSent.isValid() ? m_timeSent.elapsed() : -1);
    }
    m_reported = offset;
    m_linesSinceReport = 0;
}

void CInetSocket::NoteConnectionEvent(ExchangeObserver::Event event, int code)
{
    if (m_observer)
        m_observer->connectionEvent(event, code, m_timeSent.isValid() ? m_timeSent.elapsed() : -1);
}

void CInetSocket::FlushPartialField()
{
    if (!m_bReading)
        m_assembler.finish(*this);
}

void CInetSocket::OnClose()
{
    // Whatever arrived before the close is still listed, the cut field too.
    OnReceive();
    FlushPartialField();
    ReportReceived(m_reported);
    if (!m_bReading) // a reset was reported already
        NoteConnectionEvent(ExchangeObserver::Event::ClosedByServer);
    m_bAwaitingReply = 0;
}

void CInetSocket::OnSocketError(QAbstractSocket::SocketError error)
{
    if (m_connecting) {
        m_connectError = WsaErrorCode(error, m_socket.errorString());
        emit connectAttemptEnded();
        return;
    }
    // A bounded wait of the socket layer ran out (waitForBytesWritten and the
    // like report it here): the connection itself is still there.
    if (error == QAbstractSocket::SocketTimeoutError)
        return;
    if (m_pWait) {
        // The write that waits fails and says so, once.
        m_pWait->quit();
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError && !PeerWasReset())
        return; // a clean close: OnClose handles it
    FailReceive(WsaErrorCode(error, m_socket.errorString()));
}

void CInetSocket::FailReceive(int code)
{
    if (m_bReading)
        return; // reported once; this session reads nothing more
    OnReceive();
    FlushPartialField();
    ReportReceived(m_reported);
    NoteConnectionEvent(ExchangeObserver::Event::Reset, code);
    m_bReading = 1;
    m_bInReceive = 1;
    m_pOwner->Warn(kLostConnection);
    m_bInReceive = 0;
    m_pOwner->ReceiveDone();
}
