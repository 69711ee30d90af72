#pragma once

#include <QtGlobal>

// Tells a reset from an orderly close after the connection is gone. The
// socket layer reports both as the remote host closing; a second descriptor
// of the connection outlives the socket's own, and the system still knows
// the connection's last state through it (Linux; elsewhere every loss reads
// as a close).
class PeerProbe
{
public:
    PeerProbe() = default;
    ~PeerProbe() { drop(); }
    PeerProbe(const PeerProbe &) = delete;
    PeerProbe &operator=(const PeerProbe &) = delete;

    // Keeps a second descriptor of a connected socket.
    void keep(qintptr descriptor);
    bool wasReset() const;
    void drop();

private:
    int m_fd = -1;
};
