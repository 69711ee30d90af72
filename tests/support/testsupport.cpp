#include "testsupport.h"

#include <QProcess>
#include <QSignalSpy>

#include "fareserver.h"
#include "form/settingsstore.h"
#include "session/framing.h"

#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

ProcessRun RunProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // The spy's wait spins this thread's event loop, so in-process servers keep answering while
    // the program runs.
    QSignalSpy done(&process, &QProcess::finished);
    process.start(program, arguments);
    ProcessRun run;
    // A crash also counts as not finished, even when it happened within the time.
    run.finished = done.wait(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        // Waits for the killed process so that exit code and output are read from an ended
        // process.
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray Tilde(QByteArray bytes)
{
    return bytes.replace('\0', '~');
}

QByteArray Nul(QByteArray tildeText)
{
    return tildeText.replace('~', '\0');
}

QByteArray ByteRange(int first, int last)
{
    QByteArray bytes;
    for (int b = first; b <= last; ++b)
        bytes.append(char(b));
    return bytes;
}

QueryForm EmptyForm()
{
    QueryForm f;
    // Clears the three cabin flags and the normal traveller type; the other fields keep the
    // defaults QueryForm gives them.
    f.m_bEconomy = f.m_bBusiness = f.m_bFirst = 0;
    f.m_nTripType = 0;
    f.m_bTTNormal = 0;
    f.m_nResultMode = 0;
    f.m_strCurrency.clear();
    return f;
}

QueryForm Form(const std::function<void(QueryForm &)> &change)
{
    QueryForm f = EmptyForm();
    change(f);
    return f;
}

TempSettings::TempSettings()
{
    // m_dir is already created here, so the override names a file inside a folder that exists.
    SetSettingsFileOverride(path());
}

TempSettings::~TempSettings()
{
    // Cleared before m_dir is destroyed and removes the folder, so no later store access is sent
    // into it.
    SetSettingsFileOverride({});
}

QString TempSettings::path() const
{
    return m_dir.filePath(QStringLiteral("fareprobe.conf"));
}

QByteArrayList Fields(QByteArrayView request)
{
    CStringArray fields;
    SplitFieldBlock(request, fields);
    return fields;
}

FixtureServer::FixtureServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &FixtureServer::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("fixture server cannot listen");
}

void FixtureServer::onNewConnection()
{
    // Each new connection clears the buffers, so received() and the request framing cover only the
    // newest connection.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_clients.append(socket);
        m_received.clear();
        m_pending.clear();
        connect(socket, &QTcpSocket::readyRead, this, &FixtureServer::onReadyRead);
    }
}

void FixtureServer::onReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    // Bytes of older connections are read and then dropped, so their sockets do not keep
    // signalling.
    const QByteArray bytes = socket->readAll();
    if (socket != client())
        return;
    m_received += bytes;
    m_pending += bytes;
    // A request ends with an empty field; padding zeros in front are skipped.
    for (;;) {
        qsizetype start = 0;
        // Example: "\0\0A\0B\0\0" gives start 2 and end 5, so the request is "A\0B\0\0" and all
        // seven bytes leave m_pending.
        while (start < m_pending.size() && m_pending[start] == '\0')
            ++start;
        const qsizetype end = m_pending.indexOf(QByteArray(2, '\0'), start);
        // Only padding zeros, or no closing empty field yet: the zeros are dropped and any partial
        // request waits for more bytes.
        if (start == m_pending.size() || end < 0) {
            m_pending.remove(0, start);
            return;
        }
        requests.append(m_pending.mid(start, end + 2 - start));
        m_pending.remove(0, end + 2);
        if (!autoAnswer.isNull())
            send(QByteArray(autoAnswer).replace('~', '\0'));
    }
}

QByteArray FixtureServer::take()
{
    QByteArray bytes;
    // The swap moves the bytes out and leaves m_received empty.
    bytes.swap(m_received);
    return bytes;
}

void FixtureServer::send(const QByteArray &bytes)
{
    client()->write(bytes);
    client()->flush();
}

void FixtureServer::sendBytewise(const QByteArray &bytes)
{
    for (const char c : bytes) {
        client()->write(&c, 1);
        client()->flush();
        client()->waitForBytesWritten(1000);
    }
}

void FixtureServer::closeClean()
{
    // Shutting down only the write side sends FIN while the socket can still read.
    client()->flush();
    ::shutdown(int(client()->socketDescriptor()), SHUT_WR);
}

void FixtureServer::reset()
{
    // Linger on with a zero timeout makes the close send RST and drop unsent data.
    const linger hard{1, 0};
    ::setsockopt(int(client()->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    client()->abort();
}

bool FixtureServer::clientDisconnected() const
{
    return client() && client()->state() == QAbstractSocket::UnconnectedState;
}

} // namespace testsupport

// --- hostile peers ----------------------------------------------------------

namespace testsupport {

namespace {
// How often a blocked peer looks whether it is being torn down.
constexpr int kPollMs = 20;
} // namespace

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    // Each tick records how long has passed since the previous tick, so a tick held back by a busy
    // event loop shows up as a long gap.
    connect(&m_timer, &QTimer::timeout, this,
            [this] { m_longest = std::max(m_longest, m_clock.restart()); });
}

void StallMeter::start()
{
    m_longest = 0;
    m_clock.start();
    m_timer.start(1);
}

qint64 StallMeter::stop()
{
    m_timer.stop();
    // Takes in the gap still open at stop before the timer counted as inactive hides it.
    m_longest = longest();
    return m_longest;
}

qint64 StallMeter::longest() const
{
    // While running, the time since the last tick may exceed every gap closed so far.
    return m_timer.isActive() ? std::max(m_longest, m_clock.elapsed()) : m_longest;
}

ThreadedFareServer::ThreadedFareServer(const FareServerOptions &options)
    : m_thread(std::make_unique<QThread>())
{
    m_server = new FareServer(options);
    // The server is built here and then moved, so its slots and timers run on m_thread.
    m_server->moveToThread(m_thread.get());
    // Delivered once the thread ends, so the server is deleted after its event loop has stopped.
    QObject::connect(m_thread.get(), &QThread::finished, m_server, &QObject::deleteLater);
    m_thread->start();
    bool listening = false;
    // The blocking call runs the lambda on the server's thread and waits for it, so the local
    // listening and m_port are set before the check below; port 0 lets the system choose the port.
    QMetaObject::invokeMethod(
        m_server,
        [this, &listening] {
            listening = m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        qFatal("threaded demo server cannot listen");
}

ThreadedFareServer::~ThreadedFareServer()
{
    // quit() lets the thread finish its current event before wait() returns.
    m_thread->quit();
    m_thread->wait();
}

int ThreadedFareServer::connectionCount() const
{
    int count = 0;
    // Asked on the server's thread, where its connection list lives; a blocking call must not come
    // from that thread itself.
    QMetaObject::invokeMethod(
        m_server, [this, &count] { count = m_server->connectionCount(); },
        Qt::BlockingQueuedConnection);
    return count;
}

PeerConnection::PeerConnection(int fd, const std::atomic<bool> &stopping,
                               std::atomic<int> &requests)
    : m_fd(fd), m_stopping(stopping), m_requests(requests)
{
}

PeerConnection::~PeerConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PeerConnection::waitFor(short events)
{
    if (m_fd < 0)
        return false;
    // Polling in kPollMs slices lets a destructor's stop request end the wait within about 20 ms.
    while (!m_stopping) {
        pollfd p{m_fd, events, 0};
        const int n = ::poll(&p, 1, kPollMs);
        // Also true on hang-up or error; the recv or send that follows then reports the failure.
        if (n > 0)
            return true;
        // A signal during poll is retried; a timeout just loops to check m_stopping again.
        if (n < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool PeerConnection::readRequest(QByteArray *request)
{
    char buffer[16384];
    for (;;) {
        // Padding zeros before a request belong to no request.
        qsizetype start = 0;
        // Same framing as FixtureServer::onReadyRead: leading zeros are skipped and a request runs
        // to the first pair of zeros.
        while (start < m_pending.size() && m_pending[start] == '\0')
            ++start;
        const qsizetype end = m_pending.indexOf(QByteArrayView("\0\0", 2), start);
        // A nullptr request reads and counts the request but discards its bytes.
        if (start < m_pending.size() && end >= 0) {
            if (request)
                *request = m_pending.mid(start, end + 2 - start);
            m_pending.remove(0, end + 2);
            // The counter is the ScriptedPeer's, so requestsRead() adds up every connection.
            ++m_requests;
            return true;
        }
        if (!waitFor(POLLIN))
            return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // Zero means the client closed its side; below zero is an error.
        if (n <= 0)
            return false;
        m_pending.append(buffer, n);
    }
}

bool PeerConnection::send(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (!waitFor(POLLOUT))
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE;
        // MSG_DONTWAIT keeps a full buffer from blocking past the stop check.
        const ssize_t n = ::send(m_fd, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        // The buffer filled again after poll reported room, or a signal came: wait again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        // A partial write advances by what was taken and sends the rest next round.
        p += n;
        left -= n;
    }
    return true;
}

bool PeerConnection::sendBytewise(QByteArrayView bytes, int pauseMs)
{
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (const char c : bytes) {
        if (!send(QByteArrayView(&c, 1)))
            return false;
        pause(pauseMs);
    }
    return true;
}

void PeerConnection::pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Sleeps in slices of at most kPollMs and at least 1 ms; 50 ms sleeps 20, 20 and 10, and a
    // stop request cuts it short.
    while (!m_stopping && clock.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(
            std::min<qint64>(kPollMs, std::max<qint64>(1, ms - clock.elapsed()))));
}

void PeerConnection::closeClean()
{
    ::shutdown(m_fd, SHUT_WR);
    // Waits for the client's own close before the destructor closes the socket.
    holdOpen();
}

void PeerConnection::reset()
{
    const linger hard{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(m_fd);
    // Marked closed so that the destructor does not close it a second time and waitFor returns
    // false at once.
    m_fd = -1;
}

void PeerConnection::holdOpen()
{
    char buffer[16384];
    while (m_fd >= 0 && waitFor(POLLIN)) {
        // Incoming bytes are read and dropped so that the client's writes do not stall; end of
        // stream or an error ends the wait.
        if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

ScriptedPeer::ScriptedPeer(Script script) : m_script(std::move(script))
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 leaves the choice to the system; getsockname then reads the chosen port back into
    // address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_listenFd, 4) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("scripted peer cannot listen");
    m_port = ntohs(address.sin_port);
    // Started last, once the listening socket and port are in place that run() and port() read.
    m_thread = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer()
{
    // Every wait in run() and in a running script checks this flag, so join returns within about
    // kPollMs of the script's current step.
    m_stopping = true;
    m_thread.join();
    ::close(m_listenFd);
}

void ScriptedPeer::run()
{
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        // Connections are taken one at a time; a second client waits in the backlog until the
        // script for the first has returned.
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_accepted;
        {
            PeerConnection connection(fd, m_stopping, m_requests);
            // The connection's scope ends before m_done counts it, so its socket is already closed
            // when scriptsDone() rises.
            m_script(connection);
        }
        ++m_done;
    }
}

} // namespace testsupport
