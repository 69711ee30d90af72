// Servers that misbehave: the real window against the demo server's awkward
// options and against scripted peers on a thread of their own. For each case
// the program must not crash, must keep its event loop turning, must list
// every complete field (and the cut one when the server closes), must say
// exactly what it says for that ending, and must connect anew afterwards.
//
// The longest event-loop stall of each case is printed; it is asserted only
// against a bound that a hang would break, since speed is the benchmark's
// business.

#include "exchangelog/exchangelog.h"
#include "fareserver.h"
#include "session/inetsocket.h"
#include "session/wiretext.h"
#include "testsupport.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/resultlistmodel.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace testsupport;

namespace {

constexpr qint64 kStallBoundMs = 2000;
// How long a case waits for something that must not happen.
constexpr int kQuietMs = 500;
constexpr int kWaitMs = 30000;

const QByteArray kAirports = "##GETAIRPORTS~FILTER=~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                             "WANTCITYNAME~WANTAIRPORTNAME~~";
const QByteArray kLufthansa = "##GETAIRLINES~FILTER=LH~MODE=2~WANTAIRLINECODE~WANTAIRLINENAME~~";
const QByteArray kPing = "##PING~~";
// A request far larger than what the system buffers for a server that does
// not read, with both ends' buffers small.
const QByteArray kLargeRequest = "##GETAIRLINES~FILTER=" + QByteArray(1 << 20, 'A') + "~~";
constexpr int kSmallReceiveBuffer = 4096;
constexpr int kSmallSendBuffer = 8192;
// How long the slow server leaves the request unread: longer than the stall
// bound, so a wait that does not turn the event loop shows.
constexpr int kUnreadMs = 3000;
// The write stall bound the cases with a server that never reads shorten to.
constexpr int kShortStallMs = 1000;

// What the list must show for a byte stream: every non-empty text before a
// NUL, in order, and with closedAfter the text still open at the end.
QByteArrayList ExpectedLines(const QByteArray &stream, bool closedAfter)
{
    QByteArrayList lines = stream.split('\0');
    const QByteArray open = lines.takeLast();
    lines.removeAll(QByteArray());
    if (closedAfter && !open.isEmpty())
        lines.append(open);
    return lines;
}

// An answer ends wherever a field is followed by an empty one.
int ExpectedCompletions(const QByteArray &stream)
{
    int n = 0;
    for (qsizetype i = 2; i < stream.size(); ++i) {
        if (stream[i] == '\0' && stream[i - 1] == '\0' && stream[i - 2] != '\0')
            ++n;
    }
    return n;
}

// The answer a well-behaved demo server gives, read with a plain socket.
QByteArray PlainAnswer(const QByteArray &tildeRequest)
{
    FareServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return {};
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(Nul(tildeRequest));
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.endsWith(QByteArrayView("\0\0", 2)) && clock.elapsed() < kWaitMs) {
        QTest::qWait(1); // the server lives on this thread
        answer += socket.readAll();
    }
    return answer;
}

// Bytes drawn from [low, high] with a NUL after every run of 1 to maxRun of
// them (maxRun 0: no NUL at all).
QByteArray Garbage(qsizetype size, int low, int high, int maxRun, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    int run = maxRun > 0 ? random.bounded(1, maxRun + 1) : -1;
    while (bytes.size() < size) {
        if (run == 0) {
            bytes.append('\0');
            run = random.bounded(1, maxRun + 1);
        } else {
            bytes.append(char(random.bounded(low, high + 1)));
            --run;
        }
    }
    return bytes;
}

struct CaseReport
{
    QByteArray name;
    qsizetype lines = 0;
    int completions = 0;
    QStringList messages;
    qint64 stallMs = 0;
    qint64 elapsedMs = 0;
    bool reconnected = false;
};

// Answers the first request with the stream, then closes cleanly or keeps
// the connection open until the window goes.
ScriptedPeer::Script AnswerThen(const QByteArray &stream, bool close)
{
    return [&stream, close](PeerConnection &c) {
        if (!c.readRequest() || !c.send(stream))
            return;
        if (close)
            c.closeClean();
        else
            c.holdOpen();
    };
}

// Reads nothing until go is set, then one request; keeps the connection
// open if the request came whole.
ScriptedPeer::Script ReadOnlyWhen(const std::atomic<bool> &go)
{
    return [&go](PeerConnection &c) {
        while (!go) {
            if (!c.pause(10))
                return;
        }
        if (c.readRequest())
            c.holdOpen();
    };
}

} // namespace

class TestHostile : public WindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void oneByteAtATime();
    void closingFieldAloneAfterPause();
    void megabytesWithoutNul_data();
    void megabytesWithoutNul();
    void tenMillionTinyFields();
    void pastTheLimits_data();
    void pastTheLimits();
    void binaryGarbage_data();
    void binaryGarbage();
    void resetMidAnswer();
    void closeMidField();
    void acceptsAndNeverAnswers();
    void neverCompletes();
    void slowReaderGetsTheWholeRequest();
    void neverReaderFailsOnceAtTheBound();
    void closeWhileTheWriteWaits_data();
    void closeWhileTheWriteWaits();

private:
    void connectTo(quint16 port);
    void sendConsole(const QByteArray &tildeText);
    // Connects with a small send buffer and puts kLargeRequest into the
    // message field, unsent.
    void prepareLargeRequest(quint16 port);
    // Starts the stall meter and the clock of the case.
    void begin();
    // Stops the meter, records and prints what the case saw.
    void end();
    bool linesAre(const QByteArrayList &expected) const;
    // The session saw the server close its side.
    bool serverGone() const;
    // Connects to the peer, sends a ping and waits, measured, until the
    // server closed or the answers completed.
    void pingUntilDone(quint16 port, bool close, int completions);
    // Connect to a well-behaved server and get an answer listed.
    void expectReconnectWorks();

    QByteArray m_airports; // the plain answer's bytes
    std::unique_ptr<QSignalSpy> m_done;
    StallMeter m_meter;
    QElapsedTimer m_clock;
    CaseReport m_case;
    QList<CaseReport> m_reports;
};

void TestHostile::initTestCase()
{
    m_airports = PlainAnswer(kAirports);
    QVERIFY(m_airports.endsWith(QByteArrayView("\0\0", 2)));
    // Enough fields that cuts and pieces fall inside the answer.
    QVERIFY(ExpectedLines(m_airports, false).size() > 5);
}

void TestHostile::init()
{
    QVERIFY(openWindow(Peer::None));
    m_done = std::make_unique<QSignalSpy>(m_dlg.get(), &CQueryDlg::answerCompleted);
    m_case = CaseReport{QTest::currentTestFunction(), 0, 0, {}, 0, 0, false};
    if (QTest::currentDataTag())
        m_case.name += QByteArray(" / ") + QTest::currentDataTag();
}

void TestHostile::cleanup()
{
    m_reports.append(m_case);
    m_done.reset();
    closeWindow();
}

void TestHostile::pingUntilDone(quint16 port, bool close, int completions)
{
    connectTo(port);
    begin();
    sendConsole(kPing);
    if (close)
        QTRY_VERIFY_WITH_TIMEOUT(serverGone(), kWaitMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(m_done->size(), completions, kWaitMs);
    end();
}

void TestHostile::cleanupTestCase()
{
    qInfo("%-50s %10s %6s %-44s %8s %s", "case", "lines", "ends", "messages", "stall", "reconnect");
    for (const CaseReport &r : std::as_const(m_reports)) {
        qInfo("%-50s %10lld %6d %-44s %5lld ms %s", r.name.constData(), qlonglong(r.lines),
              r.completions,
              qPrintable(r.messages.isEmpty() ? QStringLiteral("(none)") : r.messages.join(" | ")),
              qlonglong(r.stallMs), r.reconnected ? "ok" : "-");
    }
}

void TestHostile::connectTo(quint16 port)
{
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(port));
    m_dlg->ConnectToServer();
    QVERIFY(m_dlg->m_pSocket && m_dlg->m_pSocket->isConnected());
    QVERIFY(m_notes->messages.isEmpty());
}

void TestHostile::sendConsole(const QByteArray &tildeText)
{
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText(tildeText);
    m_dlg->OnSendMessage();
}

void TestHostile::prepareLargeRequest(quint16 port)
{
    connectTo(port);
    m_dlg->m_pSocket->socket().setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                                               kSmallSendBuffer);
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText(kLargeRequest);
}

void TestHostile::begin()
{
    m_done->clear();
    m_meter.start();
    m_clock.start();
}

void TestHostile::end()
{
    // The window must also show what it holds: painting a line costs time
    // too, so the list is brought up to date and painted under the meter.
    const CResultList *list = m_dlg->m_listResults;
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), int(list->count()), kWaitMs);
    m_dlg->repaint();
    m_case.stallMs = m_meter.stop();
    m_case.elapsedMs = m_clock.elapsed();
    m_case.lines = m_dlg->m_listResults->count();
    m_case.completions = int(m_done->size());
    m_case.messages = m_notes->messages;
    qInfo("%s: %lld lines, %d completions, longest stall %lld ms, %lld ms in all",
          m_case.name.constData(), qlonglong(m_case.lines), m_case.completions,
          qlonglong(m_case.stallMs), qlonglong(m_case.elapsedMs));
    QVERIFY2(m_case.stallMs < kStallBoundMs, QByteArray::number(m_case.stallMs));
}

bool TestHostile::linesAre(const QByteArrayList &expected) const
{
    const CResultList *list = m_dlg->m_listResults;
    if (list->count() != expected.size())
        return false;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (list->lines()->lineView(i) != expected[i])
            return false;
    }
    return true;
}

bool TestHostile::serverGone() const
{
    return m_dlg->m_pSocket->socket().state() == QAbstractSocket::UnconnectedState;
}

void TestHostile::expectReconnectWorks()
{
    const QStringList before = m_notes->messages;
    FareServer good;
    QVERIFY(good.listen(QHostAddress::LocalHost, 0));
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(good.serverPort()));
    m_dlg->ConnectToServer();
    QVERIFY(m_dlg->m_pSocket && m_dlg->m_pSocket->isConnected());
    m_done->clear();
    sendConsole(kLufthansa);
    QTRY_COMPARE_WITH_TIMEOUT(m_done->size(), 1, kWaitMs);
    QVERIFY(linesAre({"LH@LUFTHANSA"}));
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Elapsed)->text(), QStringLiteral("00:00:00"));
    QCOMPARE(m_notes->messages.join(" | "), before.join(" | "));
    m_case.reconnected = true;
}

// --- the cases ------------------------------------------------------------

void TestHostile::oneByteAtATime()
{
    FareServerOptions options;
    options.pieceBytes = 1;
    options.piecePauseMs = 1;
    ThreadedFareServer server(options);
    connectTo(server.port());
    begin();
    sendConsole(kAirports);
    QTRY_COMPARE_WITH_TIMEOUT(m_done->size(), 1, kWaitMs);
    end();
    QVERIFY(linesAre(ExpectedLines(m_airports, false)));
    QVERIFY(m_notes->messages.isEmpty());
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    expectReconnectWorks();
}

void TestHostile::closingFieldAloneAfterPause()
{
    FareServerOptions options;
    options.terminatorDelayMs = 400;
    ThreadedFareServer server(options);
    connectTo(server.port());
    begin();
    sendConsole(kAirports);
    const QByteArrayList expected = ExpectedLines(m_airports, false);
    QTRY_VERIFY_WITH_TIMEOUT(linesAre(expected), kWaitMs);
    // Every field is there; the answer is not over until its closing field.
    QCOMPARE(m_done->size(), 0);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Elapsed)->text(), QString());
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_done->size(), 1, kWaitMs);
    end();
    QVERIFY(linesAre(expected));
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Elapsed)->text(), QStringLiteral("00:00:00"));
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::megabytesWithoutNul_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("close");
    QTest::newRow("then the closing NULs") << Nul("~~") << false;
    QTest::newRow("then one NUL, then a close") << Nul("~") << true;
    QTest::newRow("then a close") << QByteArray() << true;
}

void TestHostile::megabytesWithoutNul()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, close);
    const QByteArray field = Garbage(16 << 20, 0x01, 0xFF, 0, 7);
    const QByteArray stream = field + ending;
    ScriptedPeer peer(AnswerThen(stream, close));
    pingUntilDone(peer.port(), close, 1);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(linesAre({field}));
    // The list keeps every byte but shows only the start of such a line.
    const QString shown = m_dlg->m_listResults->model()->index(0, 0).data().toString();
    QCOMPARE(shown.size(), ResultListModel::kMaxShownChars + 1); // and the ellipsis
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QString start = WireToText(field.first(field.indexOf('\t')));
    for (QChar &c : start) {
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode())); // control characters show as symbols
    }
    QVERIFY(shown.startsWith(start));
    QCOMPARE(m_done->size(), ExpectedCompletions(stream));
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::tenMillionTinyFields()
{
    constexpr qsizetype kFields = 10'000'000;
    QByteArray stream;
    stream.reserve(2 * kFields + 1);
    for (qsizetype i = 0; i < kFields; ++i)
        stream.append("A\0", 2);
    stream.append('\0');
    ScriptedPeer peer([&](PeerConnection &c) {
        if (c.readRequest() && c.send(stream))
            c.holdOpen();
    });
    connectTo(peer.port());
    begin();
    sendConsole(kPing);
    QTRY_COMPARE_WITH_TIMEOUT(m_done->size(), 1, 120000);
    end();
    const CResultList *list = m_dlg->m_listResults;
    QCOMPARE(list->count(), kFields);
    for (qsizetype i = 0; i < kFields; ++i) {
        if (list->lines()->lineView(i) != "A")
            QFAIL(qPrintable(QStringLiteral("line %1 differs").arg(i)));
    }
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::pastTheLimits_data()
{
    QTest::addColumn<qint64>("maxField");
    QTest::addColumn<qint64>("maxAnswer");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray normal = Nul("OK 1~OK 2~OK 3~~");
    const QByteArrayList normalLines{"OK 1", "OK 2", "OK 3"};
    const QByteArray field = Garbage(8 << 10, 0x01, 0xFF, 0, 11);
    QTest::newRow("field of 8 times the field limit, then a normal answer")
        << qint64(1024) << qint64(4096) << field + Nul("~~") + normal << false
        << QByteArrayList{field.first(1024), LeftOutNote(7 << 10)} + normalLines;
    // Long enough to be collected in a block of its own.
    const QByteArray longField = Garbage(16 << 20, 0x01, 0xFF, 0, 12);
    QTest::newRow("field of 8 times a 2 MiB field limit, then a normal answer")
        << qint64(2 << 20) << qint64(64 << 20) << longField + Nul("~~") + normal << false
        << QByteArrayList{longField.first(2 << 20), LeftOutNote(14 << 20)} + normalLines;
    // Ten-byte fields cost 26 bytes each: 157 fit into 4 KiB.
    QByteArray shortFields;
    QByteArrayList kept;
    for (int i = 0; i < 3300; ++i) {
        const QByteArray f = "FIELD" + QByteArray::number(10000 + i);
        shortFields += f + '\0';
        if (i < 157)
            kept.append(f);
    }
    QTest::newRow("answer of 8 times the answer limit in short fields, then a normal answer")
        << qint64(1024) << qint64(4096) << shortFields + Nul("~") + normal << false
        << kept + QByteArrayList{LeftOutNote((3300 - 157) * 10)} + normalLines;
    QTest::newRow("field past its limit, then a close")
        << qint64(1024) << qint64(4096) << normal + field << true
        << normalLines + QByteArrayList{field.first(1024), LeftOutNote(7 << 10)};
}

void TestHostile::pastTheLimits()
{
    QFETCH(qint64, maxField);
    QFETCH(qint64, maxAnswer);
    QFETCH(QByteArray, stream);
    QFETCH(bool, close);
    QFETCH(QByteArrayList, expected);
    m_dlg->m_limits = ReceiveLimits{maxAnswer, maxField};
    ScriptedPeer peer(AnswerThen(stream, close));
    pingUntilDone(peer.port(), close, 2);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(linesAre(expected));
    QCOMPARE(m_done->size(), close ? 1 : 2);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Elapsed)->text(), QStringLiteral("00:00:00"));
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::binaryGarbage_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("close");
    constexpr qsizetype kSize = 1 << 20;
    QTest::newRow("0x80-0xFF in fields, answer closed")
        << Garbage(kSize, 0x80, 0xFF, 300, 1) + Nul("~~") << false;
    QTest::newRow("0x01-0x1F in fields, answer closed")
        << Garbage(kSize, 0x01, 0x1F, 300, 2) + Nul("~~") << false;
    QTest::newRow("0x00-0xFF at random, then a close") << Garbage(kSize, 0x00, 0xFF, 0, 3) << true;
    QTest::newRow("0x80-0xFF, short fields, stray NULs, then a close")
        << Garbage(kSize, 0x80, 0xFF, 3, 4) + Nul("~~~~") + Garbage(1000, 0x80, 0xFF, 0, 5) << true;
}

void TestHostile::binaryGarbage()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, close);
    // Written in uneven pieces so the receives cut fields anywhere.
    ScriptedPeer peer([&](PeerConnection &c) {
        if (!c.readRequest())
            return;
        QRandomGenerator random(99);
        for (qsizetype pos = 0; pos < stream.size();) {
            const qsizetype n = std::min<qsizetype>(random.bounded(1, 70000), stream.size() - pos);
            if (!c.send(QByteArrayView(stream).sliced(pos, n)))
                return;
            pos += n;
        }
        if (close)
            c.closeClean();
        else
            c.holdOpen();
    });
    const int completions = ExpectedCompletions(stream);
    pingUntilDone(peer.port(), close, completions);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(linesAre(ExpectedLines(stream, close)));
    QCOMPARE(m_done->size(), completions);
    if (close)
        QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::resetMidAnswer()
{
    FareServerOptions options;
    options.resetMidAnswer = true;
    ThreadedFareServer server(options);
    connectTo(server.port());
    begin();
    sendConsole(kAirports);
    QTRY_COMPARE_WITH_TIMEOUT(m_notes->messages, QStringList{kLostConnection}, kWaitMs);
    end();
    // The server resets once half of its answer has left.
    const QByteArray half = m_airports.first(m_airports.size() / 2);
    QVERIFY(linesAre(ExpectedLines(half, true)));
    QCOMPARE(m_done->size(), 0);
    QCOMPARE(m_dlg->m_pSocket->m_bReading, 1); // this session reads nothing more
    QVERIFY(m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    expectReconnectWorks();
    QCOMPARE(m_notes->messages, QStringList{kLostConnection}); // said once only
}

void TestHostile::closeMidField()
{
    FareServerOptions options;
    options.closeMidField = true;
    ThreadedFareServer server(options);
    connectTo(server.port());
    begin();
    sendConsole(kAirports);
    QTRY_VERIFY_WITH_TIMEOUT(serverGone(), kWaitMs);
    end();
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    // The server closes halfway through the first field.
    const QByteArray first = ExpectedLines(m_airports, false).first();
    QVERIFY(linesAre({first.first(first.size() / 2)}));
    QCOMPARE(m_done->size(), 0);
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::acceptsAndNeverAnswers()
{
    ScriptedPeer peer([](PeerConnection &c) {
        if (c.readRequest())
            c.holdOpen();
    });
    connectTo(peer.port());
    begin();
    sendConsole(kPing);
    QTRY_COMPARE_WITH_TIMEOUT(peer.requestsRead(), 1, kWaitMs);
    QVERIFY(!m_done->wait(kQuietMs));
    end();
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
    QTRY_COMPARE_WITH_TIMEOUT(peer.scriptsDone(), 1, kWaitMs); // it saw the old session go
}

void TestHostile::neverCompletes()
{
    FareServerOptions options;
    options.omitTerminator = true;
    ThreadedFareServer server(options);
    connectTo(server.port());
    begin();
    sendConsole(kAirports);
    const QByteArrayList expected = ExpectedLines(m_airports, false);
    QTRY_VERIFY_WITH_TIMEOUT(linesAre(expected), kWaitMs);
    QVERIFY(!m_done->wait(kQuietMs));
    end();
    QVERIFY(linesAre(expected));
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Elapsed)->text(), QString());
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    QVERIFY(m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    QVERIFY(m_notes->messages.isEmpty());
    expectReconnectWorks();
}

void TestHostile::slowReaderGetsTheWholeRequest()
{
    QByteArray seen;
    ScriptedPeer peer(
        [&seen](PeerConnection &c) {
            if (c.pause(kUnreadMs) && c.readRequest(&seen) && c.send(Nul("LH@LUFTHANSA~~")))
                c.holdOpen();
        },
        kSmallReceiveBuffer);
    prepareLargeRequest(peer.port());
    qint64 pending = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this,
            [&] { pending = std::max(pending, m_dlg->m_pSocket->socket().bytesToWrite()); });
    probe.start(10);
    begin();
    m_dlg->OnSendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(m_done->size(), 1, kWaitMs);
    end();
    QVERIFY2(pending > 0, "the write never had to wait");
    QCOMPARE(peer.requestsRead(), 1);
    QCOMPARE(seen.size(), kLargeRequest.size());
    QVERIFY(seen == Nul(kLargeRequest));
    QVERIFY(linesAre({"LH@LUFTHANSA"}));
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_notes->messages.isEmpty());
}

void TestHostile::neverReaderFailsOnceAtTheBound()
{
    std::atomic<bool> go{false};
    ScriptedPeer peer(ReadOnlyWhen(go), kSmallReceiveBuffer);
    prepareLargeRequest(peer.port());
    m_dlg->m_pSocket->SetWriteStallBound(kShortStallMs);
    begin();
    m_dlg->OnSendMessage();
    end();
    QCOMPARE(m_notes->messages, QStringList{kLostConnection});
    QVERIFY(serverGone());
    QCOMPARE(m_dlg->m_pSocket->m_bReading, 1);
    // The exchange log tells the failed write, not the drop that follows it.
    const ExchangeLog &log = m_dlg->m_exchangeLog;
    qsizetype last = log.count() - 1;
    while (last >= 0 && log.at(last).kind != ExchangeEntry::Kind::Request)
        --last;
    QVERIFY(last >= 0);
    QCOMPARE(log.at(last).ending, ExchangeEntry::Ending::WriteFailed);
    // Once the server reads, no rest of the request reaches it.
    go = true;
    QTRY_COMPARE_WITH_TIMEOUT(peer.scriptsDone(), 1, kWaitMs);
    QCOMPARE(peer.requestsRead(), 0);
    expectReconnectWorks();
    QCOMPARE(m_notes->messages, QStringList{kLostConnection}); // said once only
}

void TestHostile::closeWhileTheWriteWaits_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close box") << false;
    QTest::newRow("Escape") << true;
}

void TestHostile::closeWhileTheWriteWaits()
{
    QFETCH(bool, escape);
    std::atomic<bool> go{false};
    ScriptedPeer peer(ReadOnlyWhen(go), kSmallReceiveBuffer);
    prepareLargeRequest(peer.port());
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
    QTimer trigger;
    connect(&trigger, &QTimer::timeout, this, [&] {
        if (m_dlg->m_pSocket->socket().bytesToWrite() == 0)
            return;
        trigger.stop();
        if (escape)
            QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        else
            m_dlg->close();
    });
    trigger.start(10);
    begin();
    m_dlg->OnSendMessage();
    QTRY_VERIFY(m_dlg->isClosed());
    end();
    QVERIFY(!m_dlg->isVisible());
    QVERIFY(m_notes->messages.isEmpty());
    const QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Airline1").toString(), QStringLiteral("LH"));
    // The connection was dropped without the rest of the request.
    go = true;
    QTRY_COMPARE_WITH_TIMEOUT(peer.scriptsDone(), 1, kWaitMs);
    QCOMPARE(peer.requestsRead(), 0);
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
