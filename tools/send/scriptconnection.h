#pragma once

// The connection a test script runs on: connect, write a request, and wait
// for its answer with the window's stream reassembly, measuring what the
// script's checks look at.

#include "script/scriptcheck.h"
#include "session/answerassembler.h"
#include "session/peerprobe.h"

#include <QElapsedTimer>
#include <QTcpSocket>

class ScriptConnection : private AnswerAssembler::Sink
{
public:
    ScriptConnection();
    ~ScriptConnection() override;
    ScriptConnection(const ScriptConnection &) = delete;
    ScriptConnection &operator=(const ScriptConnection &) = delete;

    // Empty on success, else the "Socket Fehler: <code> (...)" text.
    QString open(const QString &host, quint16 port, int timeoutMs);
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // An orderly close, waiting a bounded time for the server to see it.
    void close();

    // Writes the request and waits at most waitMs for its complete answer.
    // A server close, a reset or the end of the wait ends the answer early;
    // its lines then include the field the server left unfinished.
    ScriptAnswer exchange(const QByteArray &request, int waitMs);
    // Waits, reading what arrives so nothing piles up in the system.
    void pause(int ms);

private:
    void drain(ScriptAnswer *answer);
    AnswerEnding lostEnding();
    void answerLine(QByteArrayView line) override;
    void answerComplete() override;

    QTcpSocket m_socket;
    AnswerAssembler m_assembler;
    QByteArray m_readBuffer;
    QElapsedTimer m_clock;
    // Lines of the answer in progress; lines after its end belong to the
    // next one (a server that answers unasked).
    QList<QByteArray> m_lines;
    QList<QByteArray> m_early;
    int m_completed = 0;
    PeerProbe m_probe;
};
