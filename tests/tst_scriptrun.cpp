// fareprobe-send --test and --record, run as a real program against the demo
// server and against hostile peers: verdicts, exit statuses, captures across
// requests, reconnects, answers that end early, and the JUnit report.

#include "fareserver.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#ifndef FAREPROBE_SEND_PATH
#error "FAREPROBE_SEND_PATH must name the built fareprobe-send program"
#endif

using namespace testsupport;

namespace {

// How a hostile peer answers the first request of each connection.
enum class Peer { ByteByByte, LateTerminator, CloseMidAnswer, ResetMidAnswer, NeverCompletes };

// Reads one request and answers it in the way that kind names. If readRequest reports failure,
// nothing is sent. The close and reset cases return straight away. Every other case ends in
// holdOpen, so in those cases the program's own end-of-answer detection or its timeout decides the
// verdict, not a close by the peer.
void RunPeer(Peer kind, PeerConnection &c)
{
    if (!c.readRequest())
        return;
    switch (kind) {
    case Peer::ByteByByte:
        // The second argument is the piece size, so the answer arrives one byte per write. The
        // program must assemble lines across many reads and still count two complete lines.
        c.sendBytewise(Nul("LINE 1~LINE 2~~"), 1);
        break;
    case Peer::LateTerminator:
        // Everything except the final terminator goes first. The lone "~" follows 50 ms later, so
        // the answer must not count as complete before that last piece arrives.
        c.send(Nul("LINE 1~LINE 2~"));
        c.pause(50);
        c.send(Nul("~"));
        break;
    case Peer::CloseMidAnswer:
        c.send(Nul("LINE 1~PART"));
        // Returning here skips holdOpen, so the close is what the program sees, with no further
        // bytes.
        c.closeClean();
        return;
    case Peer::ResetMidAnswer:
        c.send(Nul("LINE 1~PART"));
        c.pause(20);
        c.reset();
        return;
    case Peer::NeverCompletes:
        // Only one line is sent and the answer is never ended, so the request's timeout ends the
        // wait "after 1 lines".
        c.send(Nul("LINE 1~"));
        break;
    }
    c.holdOpen();
}

// Writes each script into a temporary directory owned by this object and numbers the files s1.fps,
// s2.fps and so on, so every write in a test gets a file of its own.
class ScriptFiles
{
public:
    QString write(const QByteArray &text)
    {
        // The count is incremented before use, so the first file is s1.fps.
        const QString path = m_dir.filePath(QStringLiteral("s%1.fps").arg(++m_count));
        QFile file(path);
        // On an open failure or a short write the result is an empty string, which then reaches
        // the program as an empty file argument.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return path;
    }
    // Only builds a name in the directory and creates nothing. It is used for report outputs and
    // for the deliberately absent script.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    // QTemporaryDir removes the directory and its files when destroyed, so the paths are only good
    // while this object lives.
    QTemporaryDir m_dir;
    int m_count = 0;
};

ProcessRun RunSend(const QStringList &arguments)
{
    // The program's path is fixed at build time through FAREPROBE_SEND_PATH; the #error above
    // stops the build without it.
    return RunProgram(QStringLiteral(FAREPROBE_SEND_PATH), arguments);
}

const QByteArray kQuery =
    "send pad=8192 ##STARTQUERY~DEPARTURE=FRA~ARRIVAL=JFK~DEPDATE=15052027~RETURNVALUETYPE=2~~\n";
// Its answer has 2 lines and 73 bytes, as the "passing checks" row asserts; the failing rows below
// check against that answer.
const QByteArray kAirports = "send ##GETAIRPORTS~FILTER=FRA~~\n";

} // namespace

class TestScriptRun : public QObject
{
    Q_OBJECT
private slots:
    void againstTheDemoServer_data();
    void againstTheDemoServer();
    void againstHostilePeers_data();
    void againstHostilePeers();
    void unreadableFileIsRefusedBeforeSending_data();
    void unreadableFileIsRefusedBeforeSending();
    void refusedConnectionIsExitTwo();
    void eachFileHasItsOwnConnection();
    void junitReportReadsBack();
    void recordedRunPassesAgain();
};

// Each row gives a script, the exit status the program must end with and fragments its stdout must
// contain. Across these rows 0 means every check passed, 4 a failed check and 2 a send with no
// open connection.
void TestScriptRun::againstTheDemoServer_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArrayList>("outputHas");
    QTest::newRow("passing checks")
        << kAirports + "expect lines 2\nexpect line 1 is FRA@FRA@FRANKFURT@FRANKFURT RHEIN-MAIN\n"
                       "expect line -1 contains HAHN\nexpect any line starts FRA@HHN\n"
                       "expect every line matches ^FRA@\nexpect bytes 73\nexpect end complete\n"
                       "expect elapsed < 5000\n"
        << 0 << QByteArrayList{"ok   ", ":1  ", "1 passed, 0 failed (requests)"};
    QTest::newRow("capture used in a request and a check")
        << kQuery + "capture fare line 3 ^(.*)@B1/2-5$\n"
                    "send ##GETFARE~{{fare}}~~\nexpect line 1 matches ^FARE=9554-1$\n"
                    "capture id line 1 =(.*)\n"
                    "send ##GETFAREFIELDFROMSET~{{fare}}~FARE~~\nexpect line 1 is FARE={{id}}\n"
        << 0 << QByteArrayList{"3 passed, 0 failed"};
    // After reconnect the new connection has no query, so GETFAREBLOCK answers with ERROR=. That
    // is the expected result here.
    QTest::newRow("reconnect opens a new connection")
        << kQuery + "reconnect\nsend pad=100 ##GETFAREBLOCK~2~~\nexpect line 1 starts ERROR=\n"
        << 0 << QByteArrayList{"2 passed, 0 failed"};
    QTest::newRow("close, then a send")
        << kAirports + "close\n" + kAirports << 2
        << QByteArrayList{"FAIL ", ":3  ", "reconnect", "1 passed, 1 failed (requests)"};
    // CLOSECONNECTION gets no bytes within 300 ms, ends "closed" with zero lines, and still counts
    // as a pass. The reconnect then lets the airports request run.
    QTest::newRow("close connection is silent")
        << QByteArray("send pad=8192 ##CLOSECONNECTION~~\nexpect silence 300\nexpect end closed\n"
                      "expect lines 0\nreconnect\n") +
               kAirports
        << 0 << QByteArrayList{"2 passed, 0 failed"};

    // Builds a row of the airports request plus one check that must fail. Stdout must show the
    // trimmed check text first, the given observation fragments, and the tally "0 passed, 1
    // failed"; the exit status is 4.
    const auto failing = [](const char *name, const QByteArray &check, QByteArrayList shows) {
        shows.prepend(check.trimmed());
        shows.append("0 passed, 1 failed (requests)");
        QTest::newRow(name) << kAirports + check << 4 << shows;
    };
    failing("line count", "expect lines 3\n", {"expected 3, observed 2"});
    failing("line is", "expect line 2 is FRA@HHN\n",
            {"expected FRA@HHN, observed FRA@HHN@FRANKFURT@FRANKFURT HAHN (answer line 2)"});
    failing("line contains", "expect line 1 contains MUNICH\n",
            {"expected containing MUNICH, observed FRA@FRA@", "(answer line 1)"});
    failing("line starts", "expect line 1 starts MUC\n", {"expected starting MUC"});
    failing("line ends", "expect line 1 ends HAHN\n", {"expected ending HAHN"});
    failing("line matches", "expect line 2 matches ^FRA@FRA@\n",
            {"expected matching ^FRA@FRA@", "(answer line 2)"});
    // A line index past the answer's end is reported as absent, with the actual line count.
    failing("no such line", "expect line 3 is X\n", {"observed no line 3: the answer has 2"});
    failing("any line", "expect any line contains MUC\n", {"observed none of 2 lines"});
    failing("every line", "expect every line ends MAIN\n", {"(answer line 2)"});
    failing("bytes", "expect bytes < 10\n", {"expected < 10, observed 73"});
    // "< 0" can never hold, so the message only begins with the observed time, whose value varies.
    failing("elapsed", "expect elapsed < 0\n", {"expected < 0 ms, observed "});
    failing("ending", "expect end closed\n", {"expected closed, observed complete"});
    // Fails because the airports answer arrives well within 2000 ms.
    failing("silence", "expect silence 2000\n", {"expected no byte within 2000 ms"});
    // A capture whose pattern matches no line counts as a failed check, just like an expect.
    failing("capture", "capture key line 1 ^FILEKEY=(.*)\n",
            {"expected a line matching ^FILEKEY=(.*), observed FRA@FRA@"});
}

void TestScriptRun::againstTheDemoServer()
{
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QByteArrayList, outputHas);
    // Each row gets its own server and script directory, so no connection state carries over
    // between rows. --timeout is in seconds, as the "within 1 s" message in the other test shows.
    ThreadedFareServer server(FareServerOptions{});
    ScriptFiles files;
    const QString path = files.write(script);
    const ProcessRun run =
        RunSend({"--port", QString::number(server.port()), "--timeout", "10", "--test", path});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    for (const QByteArray &text : outputHas)
        QVERIFY2(run.out.contains(text), run.out + run.err);
}

// Each row names the hostile peer's behaviour, a script, the exit status and one stdout fragment.
// Rows with exit 3 are answers that never complete normally. Their "expected" twins show the same
// ending passes when the script expects it.
void TestScriptRun::againstHostilePeers_data()
{
    QTest::addColumn<int>("peer");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("outputHas");
    // Passes only if the program puts together exactly two complete lines, whatever the pieces on
    // the wire.
    const QByteArray twoLines = "send ##X~~\nexpect lines 2\nexpect line 2 is LINE 2\n";
    QTest::newRow("answer byte by byte")
        << int(Peer::ByteByByte) << twoLines << 0 << QByteArray("1 passed");
    QTest::newRow("closing NUL alone")
        << int(Peer::LateTerminator) << twoLines << 0 << QByteArray("1 passed");
    QTest::newRow("close mid-answer") << int(Peer::CloseMidAnswer) << twoLines << 3
                                      << QByteArray("observed closed by the server after 2 lines");
    QTest::newRow("close mid-answer, expected")
        << int(Peer::CloseMidAnswer)
        << QByteArray("send ##X~~\nexpect end closed\nexpect line 2 is PART\n") << 0
        << QByteArray("1 passed");
    QTest::newRow("reset mid-answer")
        << int(Peer::ResetMidAnswer) << twoLines << 3 << QByteArray("observed reset by the server");
    QTest::newRow("reset mid-answer, expected")
        << int(Peer::ResetMidAnswer)
        << QByteArray("send ##X~~\nexpect end reset\nexpect line 1 is LINE 1\n") << 0
        << QByteArray("1 passed");
    // timeout=300 applies to this send only. The second send in the script is never reached, which
    // the "1 not run" check in the test covers.
    QTest::newRow("never completes")
        << int(Peer::NeverCompletes)
        << QByteArray("send timeout=300 ##X~~\nexpect lines 1\n" + twoLines) << 3
        << QByteArray("expected complete within 300 ms, observed not complete "
                      "within the time limit after 1 lines");
    // A "timeout" directive sets the limit for the whole script instead of one send.
    QTest::newRow("never completes, expected")
        << int(Peer::NeverCompletes) << QByteArray("timeout 300\nsend ##X~~\nexpect end timeout\n")
        << 0 << QByteArray("1 passed");
}

void TestScriptRun::againstHostilePeers()
{
    QFETCH(int, peer);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, outputHas);
    // Peer is carried as an int through the data table and cast back here for each connection.
    ScriptedPeer server([peer](PeerConnection &c) { RunPeer(Peer(peer), c); });
    ScriptFiles files;
    const ProcessRun run =
        RunSend({"--port", QString::number(server.port()), "--test", files.write(script)});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(outputHas), run.out + run.err);
    // A run that stops early says so for the requests it left out.
    if (exitCode == 3 && script.count("send ") > 1)
        QVERIFY2(run.out.contains(", 1 not run (requests)"), run.out);
}

// Each row gives a second script that must be refused and the message expected for it. An empty
// script means the file is never written, so it does not exist.
void TestScriptRun::unreadableFileIsRefusedBeforeSending_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown directive") << QByteArray("# x\nsend ##A~~\nexpekt lines 1\n")
                                       << QByteArray(":3: expected a directive");
    QTest::newRow("bad escape") << QByteArray("send ##A\\q~~\n")
                                << QByteArray(":1: unknown escape");
    QTest::newRow("missing file") << QByteArray() << QByteArray("cannot be read");
}

// The valid file comes first, yet the run must send nothing. The server sees no connection and
// stdout stays empty, and exit 1 comes with a single stderr line naming the bad file. So every
// file is read before any connection is made.
void TestScriptRun::unreadableFileIsRefusedBeforeSending()
{
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, message);
    ThreadedFareServer server(FareServerOptions{});
    ScriptFiles files;
    const QString good = files.write(kAirports);
    const QString bad = second.isEmpty() ? files.path("absent.fps") : files.write(second);
    const ProcessRun run = RunSend({"--port", QString::number(server.port()), "--test", good, bad});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("fareprobe-send: " + bad.toUtf8()), run.err);
    QVERIFY2(run.err.contains(message), run.err);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(server.connectionCount(), 0);
}

void TestScriptRun::refusedConnectionIsExitTwo()
{
    quint16 port = 0;
    {
        // The server is destroyed at the end of this scope, leaving a port number that was just in
        // use. The test relies on nothing listening there afterwards.
        ThreadedFareServer gone(FareServerOptions{});
        port = gone.port();
    }
    ScriptFiles files;
    const ProcessRun run =
        RunSend({"--port", QString::number(port), "--test", files.write(kAirports + kAirports)});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.out.contains("Socket Fehler: 10061"), run.out);
    QVERIFY2(run.out.contains("0 passed, 1 failed, 1 not run (requests)"), run.out);
}

void TestScriptRun::eachFileHasItsOwnConnection()
{
    ThreadedFareServer server(FareServerOptions{});
    ScriptFiles files;
    // The server keeps the last query per connection: the second file sees
    // none. It also fails a check, the third leaves an answer incomplete:
    // the status is the more serious one.
    const QString a = files.write(kQuery);
    const QString b = files.write("send pad=100 ##GETFAREBLOCK~1~~\nexpect line 1 starts ERROR=\n" +
                                  kAirports + "expect lines 9\n");
    const QString c = files.write("send timeout=200 ##GETAIRPORTS~FILTER=FRA~\n");
    const ProcessRun run = RunSend({"--port", QString::number(server.port()), "--test", a, b, c});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.out.endsWith("2 passed, 2 failed (requests)\n"), run.out);
}

void TestScriptRun::junitReportReadsBack()
{
    ThreadedFareServer server(FareServerOptions{});
    ScriptFiles files;
    const QString first = files.write(kAirports + "expect lines 2\n" + kAirports +
                                      "expect line 1 is FRA@FRA@X\nexpect lines 5\n");
    // The first send of the second file times out, becoming an error. Its second is then skipped.
    const QString second = files.write("send timeout=200 ##GETAIRPORTS~FILTER=FRA~\n" + kAirports);
    const QString report = files.path("report.xml");
    const ProcessRun run = RunSend({"--port", QString::number(server.port()), "--test", first,
                                    second, "--report-junit", report});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 3);

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList suites;
    QStringList cases;
    QString failureMessage;
    QString failureText;
    QStringList outcomes;
    QString rootCounts;
    // Only start elements are looked at; attributes and element order are collected and compared
    // at the end.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Formats the current element's tests/failures/errors/skipped attributes. An absent
        // attribute leaves its place empty.
        const auto counts = [&a] {
            return QStringLiteral("%1/%2/%3/%4")
                .arg(a.value("tests"), a.value("failures"), a.value("errors"), a.value("skipped"));
        };
        if (xml.name() == QLatin1String("testsuites")) {
            rootCounts = counts();
        } else if (xml.name() == QLatin1String("testsuite")) {
            suites << a.value("name").toString() + QLatin1Char(' ') + counts();
        } else if (xml.name() == QLatin1String("testcase")) {
            // Each testcase is recorded as the script file and the line of its send.
            cases << a.value("file").toString() + QLatin1Char(':') + a.value("line").toString();
            QVERIFY(a.value("name").startsWith(QLatin1String("line ")));
            QVERIFY(!a.value("classname").isEmpty());
            bool ok = false;
            QVERIFY(a.value("time").toDouble(&ok) >= 0 && ok);
        } else if (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error") ||
                   xml.name() == QLatin1String("skipped")) {
            outcomes << xml.name().toString();
            if (xml.name() == QLatin1String("failure")) {
                failureMessage = a.value("message").toString();
                // readElementText moves past the failure's end tag. Only the last failure's text
                // is kept, and the report has one.
                failureText = xml.readElementText();
            }
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // 4 tests in all: one failure, one error (the timeout) and one skip (the send after it).
    QCOMPARE(rootCounts, "4/1/1/1");
    QCOMPARE(suites, QStringList({first + " 2/1/0/0", second + " 2/0/1/1"}));
    QCOMPARE(cases, QStringList({first + ":1", first + ":3", second + ":1", second + ":2"}));
    QCOMPARE(outcomes, QStringList({"failure", "error", "skipped"}));
    // The message attribute holds the first failing check only. The element text carries the
    // second failing check and a dump of the observed answer with numbered lines.
    QCOMPARE(failureMessage, "expect line 1 is FRA@FRA@X: expected FRA@FRA@X, observed "
                             "FRA@FRA@FRANKFURT@FRANKFURT RHEIN-MAIN (answer line 1)");
    QVERIFY2(failureText.contains("expect lines 5: expected 5, observed 2"),
             qPrintable(failureText));
    QVERIFY2(failureText.contains("observed answer: 2 lines, 73 bytes"), qPrintable(failureText));
    QVERIFY2(failureText.contains("2: FRA@HHN@FRANKFURT@FRANKFURT HAHN"), qPrintable(failureText));
}

void TestScriptRun::recordedRunPassesAgain()
{
    ThreadedFareServer server(FareServerOptions{});
    ScriptFiles files;
    const QString recorded = files.path("recorded.fps");
    const QString port = QString::number(server.port());
    QByteArray query(8192, '\0');
    // No pad option, unlike kQuery, so the recorded send line is exactly these fields.
    const QByteArray fields = "##STARTQUERY~DEPARTURE=FRA~ARRIVAL=JFK~RETURNVALUETYPE=2~~";
    const ProcessRun record =
        RunSend({"--port", port, "--record", recorded, QString::fromLatin1(fields),
                 "##GETAIRPORTS~FILTER=FRA~~", "##CLOSECONNECTION~~"});
    QVERIFY(record.finished);
    // The close request gets no answer: the run ends as an incomplete one.
    QCOMPARE(record.exitCode, 3);
    QFile file(recorded);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray script = file.readAll();
    QVERIFY2(script.contains("\nsend ##GETAIRPORTS~FILTER=FRA~~\nexpect lines 2\n"
                             "expect line 1 is FRA@FRA@FRANKFURT@FRANKFURT RHEIN-MAIN\n"),
             script);
    QVERIFY2(script.contains("\nsend ##CLOSECONNECTION~~\nexpect end closed\nexpect lines 0\n"),
             script);
    // The recorded script must not contain the port number, so it can be replayed against another
    // server.
    QVERIFY2(!script.contains(port.toUtf8()), script);

    const QString report = files.path("again.xml");
    const ProcessRun again =
        RunSend({"--port", port, "--test", recorded, "--report-junit", report});
    QVERIFY(again.finished);
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.endsWith("3 passed, 0 failed (requests)\n"), again.out);
}

QTEST_GUILESS_MAIN(TestScriptRun)
#include "tst_scriptrun.moc"
