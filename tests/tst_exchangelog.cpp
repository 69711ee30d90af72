// The exchange log: the pure model fed by hand, and the real session feeding
// it against scripted peers that end their answers in every way there is.

#include "exchangelog/exchangelog.h"
#include "exchangelog/scriptexport.h"
#include "exchangelog/transcript.h"
#include "queries/farerequests.h"
#include "session/inetsocket.h"
#include "session/sessionowner.h"
#include "testsupport.h"

#include <QTest>

using namespace testsupport;

namespace {

// Upper bound for each retrying wait in endings(), long enough for the scripted peer to answer
// over a real socket.
constexpr int kWaitMs = 10000;

// A session owner that ignores every callback except Warn, whose texts it keeps, and that declines
// booking parameters by returning false.
class QuietOwner : public SessionOwner
{
public:
    void AddResultLine(QByteArrayView) override {}
    void AnswerComplete(qint64) override {}
    void ReceiveDone() override {}
    void EnableQueryButton(bool) override {}
    void Warn(const QString &text) override { warnings.append(text); }
    void Beep() override {}
    bool AskBookingParameters(CrsBookingValues &) override { return false; }
    QStringList warnings;
};

// One line per entry: an event's text, or the request, how it ended, the
// answer bytes held and the line count.
QStringList Summary(const ExchangeLog &log)
{
    QStringList lines;
    for (qsizetype i = 0; i < log.count(); ++i) {
        const ExchangeEntry &e = log.at(i);
        if (e.kind == ExchangeEntry::Kind::Event) {
            lines.append(EventText(e));
            continue;
        }
        // Entries that are neither events nor requests are answers that arrived with no request
        // waiting, shown as "(unrequested)"; request and answer bytes are shown in the same tilde
        // notation the tests build with Nul().
        const QString request = e.kind == ExchangeEntry::Kind::Request
                                    ? QString::fromLatin1(Tilde(e.wireRequest()))
                                    : QStringLiteral("(unrequested)");
        // The line count gets its own arg() call because it is a number, not a string.
        lines.append(QStringLiteral("%1 | %2 | %3 | %4 lines")
                         .arg(request, EndingText(e.ending), QString::fromLatin1(Tilde(e.answer())))
                         .arg(e.lines));
    }
    return lines;
}

// A log fed by hand: a request, then its answer in one receive, complete.
void Exchange(ExchangeLog &log, const QByteArray &request, const QByteArray &answer)
{
    // The receive at 1 ms and the completion at 2 ms become the "first byte 1 ms, end 2 ms"
    // figures that transcript() checks.
    log.requestStarted(Nul(request));
    log.answerReceived(Nul(answer), AnswerLines(Nul(answer)).size(), 1);
    log.answerCompleted(2);
}

using Action = std::function<void(CInetSocket &)>;
using Fill = std::function<void(ExchangeLog &)>;

void Connected(ExchangeLog &log)
{
    // A connect event; ExportExchanges uses these to set reconnectBefore on the next exported
    // request.
    log.connectionEvent(ExchangeObserver::Event::Connected, 0, -1);
}

} // namespace

// QTest data columns can only hold types registered with the meta-type system, including these
// std::function aliases.
Q_DECLARE_METATYPE(ScriptedPeer::Script)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Fill)

class TestExchangeLog : public QObject
{
    Q_OBJECT
private slots:
    void answerLines_data();
    void answerLines();
    void endings_data();
    void endings();
    void wireBytesUnchanged();
    void heldBound_data();
    void heldBound();
    void entryCap();
    void transcript();
    void scriptExport_data();
    void scriptExport();
};

void TestExchangeLog::answerLines_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArrayList>("lines");
    // Each "~" ends a line and "~~" ends the answer, so "A~BC~~" gives A and BC; leading padding
    // is skipped, bytes after the first "~~" are not part of this answer, and an unterminated last
    // field still counts as a line.
    QTest::newRow("complete") << Nul("A~BC~~") << QByteArrayList{"A", "BC"};
    QTest::newRow("padding before") << Nul("~~~A~~") << QByteArrayList{"A"};
    QTest::newRow("bytes after the end") << Nul("A~~B~~") << QByteArrayList{"A"};
    QTest::newRow("cut by a close") << Nul("A~BC") << QByteArrayList{"A", "BC"};
    QTest::newRow("nothing") << QByteArray() << QByteArrayList{};
}

void TestExchangeLog::answerLines()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArrayList, lines);
    QCOMPARE(AnswerLines(answer), lines);
}

void TestExchangeLog::endings_data()
{
    QTest::addColumn<ScriptedPeer::Script>("script");
    QTest::addColumn<bool>("waitForClose");
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<Action>("after");
    QTest::addColumn<QStringList>("expected");

    const Action nothing = [](CInetSocket &) {};
    const QByteArrayList ping{"##PING~~"};
    QTest::newRow("complete") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.readRequest() && c.send(Nul("A~BC~~")))
            c.holdOpen();
    }) << false << ping << nothing
                              << QStringList{"connected", "##PING~~ | complete | A~BC~~ | 2 lines"};
    QTest::newRow("complete, one byte at a time")
        << ScriptedPeer::Script([](PeerConnection &c) {
               if (c.readRequest() && c.sendBytewise(Nul("A~BC~~"), 2))
                   c.holdOpen();
           })
        << false << ping << nothing
        << QStringList{"connected", "##PING~~ | complete | A~BC~~ | 2 lines"};
    // The peer closes after "A~BC", so BC still counts as a line, and the close is logged as an
    // event after the request entry.
    QTest::newRow("server closed mid-field")
        << ScriptedPeer::Script([](PeerConnection &c) {
               if (c.readRequest() && c.send(Nul("A~BC")))
                   c.closeClean();
           })
        << false << ping << nothing
        << QStringList{"connected", "##PING~~ | server closed | A~BC | 2 lines",
                       "closed by the server"};
    QTest::newRow("reset") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.readRequest() && c.send(Nul("A~")))
            c.reset();
    }) << false << ping << nothing
                           << QStringList{"connected", "##PING~~ | reset | A~ | 1 lines",
                                          "reset by the server"};
    // The peer closes at once and the test waits until the session sees it, so the write of the
    // ping fails and its entry comes after the close event, with no answer.
    QTest::newRow("write failed after the server closed")
        << ScriptedPeer::Script([](PeerConnection &c) { c.closeClean(); }) << true << ping
        << nothing
        << QStringList{"connected", "closed by the server", "##PING~~ | write failed |  | 0 lines"};
    // A second request sent while the first has no answer marks the first "replaced"; the second
    // stays "still waiting" because the peer never answers.
    QTest::newRow("replaced, then still waiting")
        << ScriptedPeer::Script([](PeerConnection &c) {
               if (c.readRequest() && c.readRequest())
                   c.holdOpen();
           })
        << false << QByteArrayList{"##PING~~", "##PONG~~"} << nothing
        << QStringList{"connected", "##PING~~ | replaced |  | 0 lines",
                       "##PONG~~ | still waiting |  | 0 lines"};
    // The bytes after the first "~~" form a second entry that no request owns.
    QTest::newRow("an answer nobody asked for")
        << ScriptedPeer::Script([](PeerConnection &c) {
               if (c.readRequest() && c.send(Nul("A~~B~~")))
                   c.holdOpen();
           })
        << false << ping << nothing
        << QStringList{"connected", "##PING~~ | complete | A~~ | 1 lines",
                       "(unrequested) | complete | B~~ | 1 lines"};
    // Close() sends the close request, which replaces the waiting ping and itself ends "closed
    // here"; the operator close is logged last.
    QTest::newRow("closed here while waiting")
        << ScriptedPeer::Script([](PeerConnection &c) {
               if (c.readRequest())
                   c.holdOpen();
           })
        << false << ping << Action([](CInetSocket &s) { s.Close(); })
        << QStringList{"connected", "##PING~~ | replaced |  | 0 lines",
                       QString::fromLatin1(Tilde(BuildCloseRequest().bytes)) +
                           QStringLiteral(" | closed here |  | 0 lines"),
                       "closed by the operator"};
}

void TestExchangeLog::endings()
{
    QFETCH(ScriptedPeer::Script, script);
    QFETCH(bool, waitForClose);
    QFETCH(QByteArrayList, requests);
    QFETCH(Action, after);
    QFETCH(QStringList, expected);

    ScriptedPeer peer(script);
    QuietOwner owner;
    ExchangeLog log;
    CInetSocket session(&owner);
    session.OpenStreams();
    // The observer is attached before connecting so that the connect event becomes the log's first
    // entry.
    session.SetExchangeObserver(&log);
    QCOMPARE(session.ConnectAndWait(QStringLiteral("127.0.0.1"), peer.port()), 0);
    QTRY_COMPARE(peer.accepted(), 1);
    if (waitForClose)
        QTRY_VERIFY_WITH_TIMEOUT(!session.isConnected(), kWaitMs);
    for (const QByteArray &request : std::as_const(requests)) {
        const QByteArray bytes = Nul(request);
        session.SendRequest(bytes.constData(), bytes.size());
    }
    if (!waitForClose)
        QTRY_COMPARE_WITH_TIMEOUT(peer.requestsRead(), int(requests.size()), kWaitMs);
    after(session);
    // Entries arrive as socket events are handled, so the summary is polled until it matches or
    // kWaitMs runs out.
    QTRY_COMPARE_WITH_TIMEOUT(Summary(log), expected, kWaitMs);

    // Times run from the start of each write; an answer's end is never
    // before its first byte.
    for (qsizetype i = 0; i < log.count(); ++i) {
        const ExchangeEntry &e = log.at(i);
        // Each row opens exactly one connection, so every entry carries connection number 1.
        QCOMPARE(e.connection, 1);
        QVERIFY(e.timeOfDay.isValid());
        if (e.kind != ExchangeEntry::Kind::Request)
            continue;
        QCOMPARE(e.answerBytes, e.answer().size());
        // A request counts receives exactly when it has answer bytes, and has a first-byte time (0
        // or more) only then.
        QCOMPARE(e.receives > 0, e.answerBytes > 0);
        QCOMPARE(e.firstByteMs >= 0, e.answerBytes > 0);
        if (e.ending == ExchangeEntry::Ending::Complete)
            QVERIFY(e.endMs >= e.firstByteMs);
        if (e.ending == ExchangeEntry::Ending::Waiting ||
            e.ending == ExchangeEntry::Ending::Replaced)
            QCOMPARE(e.endMs, -1);
    }
}

void TestExchangeLog::wireBytesUnchanged()
{
    FixtureServer server;
    QuietOwner owner;
    ExchangeLog log;
    CInetSocket session(&owner);
    session.OpenStreams();
    session.SetExchangeObserver(&log);
    QCOMPARE(session.ConnectAndWait(QStringLiteral("127.0.0.1"), server.port()), 0);
    QTRY_COMPARE(server.connectionCount(), 1);
    StartQueryParams params;
    params.departure = "FRA";
    params.arrival = "JFK";
    session.StartQuery(params, nullptr);
    const QByteArray sent = BuildStartQuery(params).bytes;
    // The start query always goes out as 8192 bytes, so the server is expected to get exactly
    // those bytes, which may arrive in pieces.
    QCOMPARE(sent.size(), 8192);
    QTRY_COMPARE(server.received().size(), sent.size());
    QCOMPARE(server.received(), sent);
    // Entry 0 is the connect event, so entry 1 is the start query.
    QCOMPARE(log.at(1).requestBytes, 8192);
    QCOMPARE(log.at(1).wireRequest(), sent);
    // The padding is not held, only counted.
    QVERIFY(log.at(1).request.size() < 200);
    QVERIFY(RequestNotation(log.at(1)).startsWith(QStringLiteral("##STARTQUERY~")));
}

void TestExchangeLog::heldBound_data()
{
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<QList<bool>>("answersHeld");
    QTest::addColumn<QList<bool>>("requestsHeld");

    // Each answer holds 11 bytes; "##R~~" holds 3 (its closing NULs are
    // padding), the long request 20.
    const QByteArray a = QByteArray(9, 'a') + "~~";
    const QByteArray r = "##R~~";
    const QByteArray longR = "##" + QByteArray(18, 'R') + "~~";
    QTest::newRow("everything fits")
        << qint64(200) << QByteArrayList{r, r, r} << QByteArrayList{a, a, a}
        << QList<bool>{true, true, true} << QList<bool>{true, true, true};
    // Four exchanges hold 56 bytes; with a bound of 48, dropping the oldest answer leaves 45,
    // which fits.
    QTest::newRow("oldest answer goes first")
        << qint64(48) << QByteArrayList{r, r, r, r} << QByteArrayList{a, a, a, a}
        << QList<bool>{false, true, true, true} << QList<bool>{true, true, true, true};
    // With a bound of 44, 45 is still too much, so the second answer goes too, leaving 34.
    QTest::newRow("two oldest answers")
        << qint64(44) << QByteArrayList{r, r, r, r} << QByteArrayList{a, a, a, a}
        << QList<bool>{false, false, true, true} << QList<bool>{true, true, true, true};
    // 11 + 20 + 11 + 20 + 11 + 3 = 76 bytes; dropping the two oldest answers leaves 54, still
    // above 44, so the oldest request also goes, leaving 11 + 20 + 3 = 34.
    QTest::newRow("then the oldest requests")
        << qint64(44) << QByteArrayList{longR, longR, r} << QByteArrayList{a, a, a}
        << QList<bool>{false, false, true} << QList<bool>{false, true, true};
    // A quarter of 40 is 10 and each answer holds 11, so neither answer is held, even though 28
    // bytes in total would fit; only the two 3-byte requests remain.
    QTest::newRow("an answer above a quarter of the bound")
        << qint64(40) << QByteArrayList{r, r} << QByteArrayList{a, a} << QList<bool>{false, false}
        << QList<bool>{true, true};
}

void TestExchangeLog::heldBound()
{
    QFETCH(qint64, bound);
    QFETCH(QByteArrayList, requests);
    QFETCH(QByteArrayList, answers);
    QFETCH(QList<bool>, answersHeld);
    QFETCH(QList<bool>, requestsHeld);

    // The constructor argument is the byte bound for held answers and requests, which the
    // Exchange() calls below must respect.
    ExchangeLog log(bound);
    for (qsizetype i = 0; i < answers.size(); ++i)
        Exchange(log, requests.at(i), answers.at(i));
    QVERIFY(log.heldBytes() <= bound);
    qint64 held = 0;
    for (qsizetype i = 0; i < log.count(); ++i) {
        const ExchangeEntry &e = log.at(i);
        QCOMPARE(e.answerHeld, answersHeld.at(i));
        QCOMPARE(e.requestHeld, requestsHeld.at(i));
        // The figures stay whatever was dropped.
        QCOMPARE(e.answerBytes, 11);
        QCOMPARE(e.lines, 1);
        QCOMPARE(e.requestBytes, Nul(requests.at(i)).size());
        QCOMPARE(e.ending, ExchangeEntry::Ending::Complete);
        // Held size is summed from heldAnswerBytes and the held request text, which has to equal
        // what the log reports for itself.
        held += (e.answerHeld ? e.heldAnswerBytes : 0) + (e.requestHeld ? e.request.size() : 0);
        if (!e.answerHeld)
            QVERIFY(e.answerPieces.isEmpty());
        if (!e.requestHeld)
            QVERIFY(RequestNotation(e).contains(QStringLiteral("no longer held")));
    }
    QCOMPARE(log.heldBytes(), held);
}

void TestExchangeLog::entryCap()
{
    ExchangeLog log;
    // Five more exchanges than the cap means the five oldest entries are dropped; numbering starts
    // at 1, so the first kept entry is number 6.
    const qint64 total = ExchangeLog::kMaxEntries + 5;
    for (qint64 i = 0; i < total; ++i)
        Exchange(log, "##R~~", "A~~");
    QCOMPARE(log.count(), ExchangeLog::kMaxEntries);
    QCOMPARE(log.at(0).number, 6);
    QCOMPARE(log.at(log.count() - 1).number, total);
    // What the dropped entries held is given back.
    QCOMPARE(log.heldBytes(), ExchangeLog::kMaxEntries * (3 + 3));
}

void TestExchangeLog::transcript()
{
    ExchangeLog log;
    log.connectionEvent(ExchangeObserver::Event::Connected, 0, -1);
    Exchange(log, "##GETAIRLINES~FILTER=LH~~", "LH@LUFTHANSA~~");
    // Indexes 0 and 1 pick the connect event and the exchange.
    const QString text = QString::fromUtf8(Transcript(log, {0, 1}));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY(lines.at(0).startsWith(QStringLiteral("#1  ")));
    QVERIFY(lines.at(0).endsWith(QStringLiteral("connection 1  connected")));
    QVERIFY(lines.at(2).endsWith(QStringLiteral("connection 1  complete")));
    QCOMPARE(lines.at(3), QStringLiteral("> ##GETAIRLINES~FILTER=LH~~"));
    // "##GETAIRLINES~FILTER=LH~~" is 13 + 1 + 9 + 2 = 25 bytes on the wire, and "LH@LUFTHANSA~~"
    // is 12 + 2 = 14.
    QCOMPARE(lines.at(4), QStringLiteral("  written 25 bytes, first byte 1 ms, end 2 ms, answer "
                                         "14 bytes, 1 lines, 1 receives"));
    // The answer lines are printed without the closing "~~".
    QCOMPARE(lines.at(5), QStringLiteral("< LH@LUFTHANSA"));
}

void TestExchangeLog::scriptExport_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QList<qsizetype>>("indexes"); // empty: all
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QList<bool>>("reconnects");
    QTest::addColumn<QList<int>>("endings");
    QTest::addColumn<int>("leftOut"); // write failed plus dropped

    using E = AnswerEnding;
    // A connect before each request sets reconnectBefore on both.
    QTest::newRow("two connections") << Fill([](ExchangeLog &log) {
        Connected(log);
        Exchange(log, "##A~~", "1~~");
        Connected(log);
        Exchange(log, "##B~~", "2~~");
    }) << QList<qsizetype>{} << QByteArrayList{"##A~~", "##B~~"}
                                     << QList<bool>{true, true}
                                     << QList<int>{int(E::Complete), int(E::Complete)} << 0;
    // Entries are 0 connect, 1 A, 2 connect, 3 B, 4 C; B still gets reconnectBefore from the
    // unselected connect at index 2, while C, with no connect since B, does not.
    QTest::newRow("selected across an unselected connect")
        << Fill([](ExchangeLog &log) {
               Connected(log);
               Exchange(log, "##A~~", "1~~");
               Connected(log);
               Exchange(log, "##B~~", "2~~");
               Exchange(log, "##C~~", "3~~");
           })
        << QList<qsizetype>{1, 3, 4} << QByteArrayList{"##A~~", "##B~~", "##C~~"}
        << QList<bool>{false, true, false}
        << QList<int>{int(E::Complete), int(E::Complete), int(E::Complete)} << 0;
    // A is replaced by B and exported as TimedOut; B's partial answer ends when the server closes;
    // C is reset; and the close request, which ended "closed here", is exported as ServerClosed.
    QTest::newRow("endings as a script sees them")
        << Fill([](ExchangeLog &log) {
               Connected(log);
               log.requestStarted(Nul("##A~~"));
               log.requestStarted(Nul("##B~~"));
               log.answerReceived(Nul("X~"), 1, 1);
               log.connectionEvent(ExchangeObserver::Event::ClosedByServer, 0, 2);
               Connected(log);
               log.requestStarted(Nul("##C~~"));
               log.connectionEvent(ExchangeObserver::Event::Reset, 10054, 2);
               Connected(log);
               log.requestStarted(BuildCloseRequest().bytes);
               log.connectionEvent(ExchangeObserver::Event::ClosedHere, 0, 2);
           })
        << QList<qsizetype>{}
        << QByteArrayList{"##A~~", "##B~~", "##C~~", Tilde(BuildCloseRequest().bytes)}
        << QList<bool>{true, false, true, true}
        << QList<int>{int(E::TimedOut), int(E::ServerClosed), int(E::Reset), int(E::ServerClosed)}
        << 0;
    // "##NEVER~~" fails to write and the 8-byte bound drops the long request, so two are left out;
    // B still gets reconnectBefore from the connect that came before the dropped request.
    QTest::newRow("failed writes and dropped requests left out") << Fill([](ExchangeLog &log) {
        log.setMaxHeldBytes(8);
        log.requestStarted(Nul("##NEVER~~"));
        log.requestFailed();
        Connected(log);
        Exchange(log, "##LONGREQUEST~~", "1~~");
        Exchange(log, "##B~~", "2~~");
    }) << QList<qsizetype>{} << QByteArrayList{"##B~~"} << QList<bool>{true}
                                                                 << QList<int>{int(E::Complete)}
                                                                 << 2;
}

void TestExchangeLog::scriptExport()
{
    QFETCH(Fill, fill);
    QFETCH(QList<qsizetype>, indexes);
    QFETCH(QByteArrayList, requests);
    QFETCH(QList<bool>, reconnects);
    QFETCH(QList<int>, endings);
    QFETCH(int, leftOut);

    ExchangeLog log;
    fill(log);
    // An empty index list in the data row stands for every entry of the log.
    if (indexes.isEmpty()) {
        for (qsizetype i = 0; i < log.count(); ++i)
            indexes.append(i);
    }
    const ScriptExport out = ExportExchanges(log, indexes);
    QByteArrayList sent;
    QList<bool> reconnected;
    QList<int> ended;
    for (const RecordedExchange &e : out.exchanges) {
        sent.append(Tilde(e.request));
        reconnected.append(e.reconnectBefore);
        ended.append(int(e.ending));
    }
    QCOMPARE(sent, requests);
    QCOMPARE(reconnected, reconnects);
    QCOMPARE(ended, endings);
    // Failed writes and dropped requests are counted together against the row's leftOut figure.
    QCOMPARE(int(out.writeFailed + out.requestsDropped), leftOut);
}

QTEST_GUILESS_MAIN(TestExchangeLog)
#include "tst_exchangelog.moc"
