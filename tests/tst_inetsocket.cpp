// The session on its own: no window, a small owner that records what the
// session reports, and the fixture server as the peer.

#include "queries/farerequests.h"
#include "session/inetsocket.h"
#include "session/sessionowner.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace testsupport;

namespace {

class RecordingOwner : public SessionOwner
{
public:
    // toByteArray copies the viewed bytes, so each recorded line owns its data and stays valid
    // after the callback returns.
    void AddResultLine(QByteArrayView line) override { lines.append(line.toByteArray()); }
    void AnswerComplete(qint64 elapsedMs) override
    {
        ++completions;
        lastElapsedMs = elapsedMs;
    }
    void ReceiveDone() override { ++receives; }
    void EnableQueryButton(bool enable) override { queryEnabled = enable; }
    void Warn(const QString &text) override { warnings.append(text); }
    void Beep() override { ++beeps; }
    // Counts every question. When bookingAnswer is set, it changes the outbound class to "C" and
    // confirms, so a case can find RESCLASSOUT=C in what went out. Otherwise it cancels and leaves
    // the values untouched.
    bool AskBookingParameters(CrsBookingValues &values) override
    {
        ++bookingQuestions;
        if (bookingAnswer)
            values.resClassOut = "C";
        return bookingAnswer;
    }

    QByteArrayList lines;
    QStringList warnings;
    int completions = 0;
    // Starts at -1 so that a completion reporting 0 ms can still be told apart from no completion
    // at all.
    qint64 lastElapsedMs = -1;
    int receives = 0;
    int beeps = 0;
    // Starts true, so only an explicit EnableQueryButton(false) from the session shows up as a
    // change.
    bool queryEnabled = true;
    int bookingQuestions = 0;
    bool bookingAnswer = false;
};

// A port where nothing listens: taken from the system, then let go.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port. Once the probe closes, nothing of this process
    // listens there. Returns 0 if listening failed, which connectRefused checks.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Each case gets a fresh fixture server, owner and session from init, so no bytes, counts or
// connection state leak between cases.
class TestInetSocket : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectAndSend();
    void connectRefused();
    void answerCutAnywhere_data();
    void answerCutAnywhere();
    void resetMidAnswer();
    void socketLayerTimeoutIsNoLostConnection();
    void bookingAsksTheOwner_data();
    void bookingAsksTheOwner();

private:
    void connectSession();
    // Sends the pieces one after the other, each read by the session before
    // the next goes out.
    void sendInPieces(const QByteArrayList &pieces);

    std::unique_ptr<FixtureServer> m_server;
    std::unique_ptr<RecordingOwner> m_owner;
    std::unique_ptr<CInetSocket> m_session;
};

void TestInetSocket::init()
{
    m_server = std::make_unique<FixtureServer>();
    m_owner = std::make_unique<RecordingOwner>();
    // The session keeps a raw pointer to the owner. cleanup resets the session before the owner,
    // so the session never outlives the object it reports to.
    m_session = std::make_unique<CInetSocket>(m_owner.get());
    m_session->OpenStreams();
}

void TestInetSocket::cleanup()
{
    m_session.reset();
    m_owner.reset();
    m_server.reset();
}

void TestInetSocket::connectSession()
{
    // ConnectAndWait returns 0 on success and an error code otherwise. The client can see itself
    // connected before the fixture has counted the accepted connection, hence the retrying
    // compare.
    QCOMPARE(m_session->ConnectAndWait(QStringLiteral("127.0.0.1"), m_server->port()), 0);
    QVERIFY(m_session->isConnected());
    QTRY_COMPARE(m_server->connectionCount(), 1);
}

void TestInetSocket::sendInPieces(const QByteArrayList &pieces)
{
    for (const QByteArray &piece : pieces) {
        // Waits for the receive count to grow before sending the next piece. Each piece therefore
        // reaches the session in a receive of its own and is not merged with the next one.
        const int before = m_owner->receives;
        m_server->send(piece);
        QTRY_VERIFY(m_owner->receives > before);
    }
}

void TestInetSocket::connectAndSend()
{
    connectSession();
    const QByteArray request = Nul("##GETAIRLINES~FILTER=LH~~");
    m_session->SendRequest(request.constData(), request.size());
    // The request counts as awaiting a reply as soon as it is written, before any byte comes back.
    QCOMPARE(m_session->m_bAwaitingReply, 1);
    QTRY_COMPARE(m_server->received(), request);
    QVERIFY(m_owner->warnings.isEmpty());
}

void TestInetSocket::connectRefused()
{
    const quint16 port = ClosedPort();
    QVERIFY(port != 0);
    QCOMPARE(m_session->ConnectAndWait(QStringLiteral("127.0.0.1"), port),
             int(WsaError::ConnectionRefused));
    QVERIFY(!m_session->isConnected());
    // A write on the failed session reports the lost connection, once.
    m_session->SendRequest("X\0\0", 3);
    QCOMPARE(m_owner->warnings, QStringList{kLostConnection});
    QCOMPARE(m_session->m_bAwaitingReply, 0);
}

void TestInetSocket::answerCutAnywhere_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    const QByteArray answer = Nul("ONE~TWO~THREE~~");
    QTest::newRow("whole") << QByteArrayList{answer};
    // With tildes as NULs the answer is 15 bytes, "ONE\0TWO\0THREE\0\0". left(5) ends in "T",
    // inside TWO. left(4) ends right after ONE's NUL. chopped(1) leaves only the last NUL for the
    // second piece.
    QTest::newRow("inside a field") << QByteArrayList{answer.left(5), answer.mid(5)};
    QTest::newRow("after a NUL") << QByteArrayList{answer.left(4), answer.mid(4)};
    QTest::newRow("between the closing NULs") << QByteArrayList{answer.chopped(1), answer.right(1)};
    QByteArrayList bytes;
    for (const char c : answer)
        bytes.append(QByteArray(1, c));
    QTest::newRow("byte by byte") << bytes;
}

void TestInetSocket::answerCutAnywhere()
{
    QFETCH(QByteArrayList, pieces);
    connectSession();
    const QByteArray request = Nul("##PING~~");
    m_session->SendRequest(request.constData(), request.size());
    QTRY_COMPARE(m_server->received(), request);

    // Every piece except the last goes first. Even when only the final NUL is held back, the
    // answer must stay open and awaiting.
    sendInPieces(pieces.mid(0, pieces.size() - 1));
    QCOMPARE(m_owner->completions, 0);
    QCOMPARE(m_session->m_bAwaitingReply, 1);
    sendInPieces(pieces.mid(pieces.size() - 1));
    QCOMPARE(m_owner->lines, (QByteArrayList{"ONE", "TWO", "THREE"}));
    QCOMPARE(m_owner->completions, 1);
    QVERIFY(m_owner->lastElapsedMs >= 0);
    QCOMPARE(m_session->m_bAwaitingReply, 0);
    QVERIFY(m_owner->warnings.isEmpty());
}

void TestInetSocket::resetMidAnswer()
{
    connectSession();
    // The piece ends inside the field "TW" with no NUL after it. After the reset, that cut text is
    // still expected as a line.
    sendInPieces({Nul("ONE~TW")});
    m_server->reset();
    QTRY_COMPARE(m_owner->warnings, QStringList{kLostConnection});
    // The cut field is listed; the answer never completed.
    QCOMPARE(m_owner->lines, (QByteArrayList{"ONE", "TW"}));
    QCOMPARE(m_owner->completions, 0);
    QCOMPARE(m_session->m_bReading, 1);
    // A write afterwards fails at once with the same message.
    m_session->SendRequest("X\0\0", 3);
    QCOMPARE(m_owner->warnings, (QStringList{kLostConnection, kLostConnection}));
}

void TestInetSocket::socketLayerTimeoutIsNoLostConnection()
{
    // A server that reads nothing while the case runs.
    ScriptedPeer peer([](PeerConnection &c) { c.pause(60000); }, 4096);
    QCOMPARE(m_session->ConnectAndWait(QStringLiteral("127.0.0.1"), peer.port()), 0);
    QTcpSocket &socket = m_session->socket();
    QSignalSpy errors(&socket, &QTcpSocket::errorOccurred);
    socket.write(QByteArray(4 << 20, 'A'));
    // waitForBytesWritten returns false at its first 10 ms timeout. That timeout raises
    // SocketTimeoutError on the socket, which the session must not report as a lost connection.
    for (int i = 0; i < 1000 && socket.waitForBytesWritten(10); ++i) {
    }
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.constLast().at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::SocketTimeoutError);
    QVERIFY(m_owner->warnings.isEmpty());
    QCOMPARE(m_session->m_bReading, 0);
    QVERIFY(m_session->isConnected());
}

void TestInetSocket::bookingAsksTheOwner_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed with a changed class") << true;
}

void TestInetSocket::bookingAsksTheOwner()
{
    QFETCH(bool, confirmed);
    connectSession();
    m_owner->bookingAnswer = confirmed;
    // The owner is asked synchronously, once. The availability id is expected in the request
    // without its first five characters.
    m_session->SendCrsBooking("12345OUT@@@@@@@@Y", "1A", {}, "5");
    QCOMPARE(m_owner->bookingQuestions, 1);
    // A request behind it proves what went out before.
    const QByteArray ping = Nul("##PING~~");
    // The peer receives requests in order. Once the ping is the last one received, any booking
    // request already went out before it.
    m_session->SendRequest(ping.constData(), ping.size());
    QTRY_VERIFY(!m_server->requests.isEmpty() && m_server->requests.constLast() == ping);
    if (!confirmed) {
        QCOMPARE(m_server->requests, QByteArrayList{ping});
        return;
    }
    QCOMPARE(m_server->requests.size(), 2);
    const QByteArrayList fields = Fields(m_server->requests.first());
    QCOMPARE(fields.first(), QByteArray("##CRSBOOKING"));
    QVERIFY(fields.contains("AVAILABILITYIDOUT=OUT@@@@@@@@Y"));
    QVERIFY(fields.contains("RESCLASSOUT=C"));
    QVERIFY(fields.contains("CRS=1A"));
}

QTEST_GUILESS_MAIN(TestInetSocket)
#include "tst_inetsocket.moc"
