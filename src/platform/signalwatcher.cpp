#include "platform/signalwatcher.h"

#include <csignal>

#ifdef Q_OS_WIN

#include <QMetaObject>

#include <atomic>
#include <windows.h>

namespace {

std::atomic<SignalWatcher *> g_watcher{nullptr};
// Set when the watcher goes, which is when the program has shut down.
HANDLE g_finished = nullptr;
// The system ends the process once the handler returns from a close, logoff
// or shutdown event; this is how long the shut-down may take before.
constexpr DWORD kShutdownMs = 5000;

// Runs on a thread the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD type)
{
    SignalWatcher *watcher = g_watcher.load();
    if (!watcher)
        return FALSE;
    const bool interrupt = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
    const int number = interrupt ? SIGINT : SIGTERM;
    QMetaObject::invokeMethod(
        watcher, [watcher, number] { emit watcher->terminationRequested(number); },
        Qt::QueuedConnection);
    if (!interrupt)
        ::WaitForSingleObject(g_finished, kShutdownMs);
    return TRUE;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    SignalWatcher *none = nullptr;
    if (!g_watcher.compare_exchange_strong(none, this))
        return;
    // Kept for the process: a handler may still wait on it as the watcher goes.
    if (!g_finished)
        g_finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_valid =
        g_finished && ::ResetEvent(g_finished) && ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    if (!m_valid)
        g_watcher = nullptr;
}

SignalWatcher::~SignalWatcher()
{
    if (!m_valid)
        return;
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_watcher = nullptr;
    ::SetEvent(g_finished);
}

#else

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the event loop.
int g_pair[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readSignal);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
    m_valid = true;
}

SignalWatcher::~SignalWatcher()
{
    if (!m_valid)
        return;
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void SignalWatcher::readSignal()
{
    char byte = 0;
    if (::read(g_pair[1], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}

#endif
