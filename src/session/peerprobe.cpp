#include "session/peerprobe.h"

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

void PeerProbe::keep([[maybe_unused]] qintptr descriptor)
{
    drop();
#ifdef Q_OS_LINUX
    m_fd = ::dup(int(descriptor));
#endif
}

bool PeerProbe::wasReset() const
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        tcp_info info{};
        socklen_t len = sizeof info;
        // A reset leaves the connection CLOSED; an orderly close by the
        // server leaves it in CLOSE_WAIT.
        if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0)
            return info.tcpi_state == TCP_CLOSE;
    }
#endif
    return false;
}

void PeerProbe::drop()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}
