// The scripts in examples/ against the demo server program, as a user runs
// them: the server on a free port, fareprobe-send --test on every example,
// and the deliberately failing one with its exit status and JUnit report.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#if !defined(FAREPROBE_SEND_PATH) || !defined(FAREPROBE_SERVER_PATH) ||                            \
    !defined(FAREPROBE_EXAMPLES_DIR)
#error "the paths of fareprobe-send, fareprobe-server and examples/ must be defined"
#endif

using namespace testsupport;

// Qt Test calls initTestCase before both test functions and cleanupTestCase after them, so both
// functions send to one server process that lives for the whole run.
class TestExamples : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void examplesPass();
    void failingExampleExitsFour();

private:
    QProcess m_server;
    // The port number as text, taken from the server's stderr and passed to each fareprobe-send
    // run as its --port value.
    QString m_port;
};

void TestExamples::initTestCase()
{
    // Port 0 lets the server take any free port, so the number it actually got has to be read back
    // from its output.
    m_server.start(QStringLiteral(FAREPROBE_SERVER_PATH), {"--port", "0"});
    QVERIFY(m_server.waitForStarted());
    // The server names the port it got on its first line.
    const QRegularExpression listening(QStringLiteral("listening on [0-9.]+:([0-9]+)"));
    QByteArray said;
    // The comma expression appends whatever stderr has produced on each retry before matching,
    // because the line can arrive in pieces; the wait gives up after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((said += m_server.readAllStandardError(),
                              listening.match(QString::fromUtf8(said)).hasMatch()),
                             20000);
    m_port = listening.match(QString::fromUtf8(said)).captured(1);
}

void TestExamples::cleanupTestCase()
{
    m_server.terminate();
    QVERIFY(m_server.waitForFinished(20000));
    // The server has to stop with exit code 0 when it is sent terminate(), or the whole test case
    // fails here.
    QCOMPARE(m_server.exitCode(), 0);
}

void TestExamples::examplesPass()
{
    const QDir examples(QStringLiteral(FAREPROBE_EXAMPLES_DIR));
    QStringList arguments{"--port", m_port, "--test"};
    // entryList does not recurse, so failing/failing.fps in its subdirectory stays out of this
    // run; sorting by name keeps the script order fixed.
    const QStringList names = examples.entryList({"*.fps"}, QDir::Files, QDir::Name);
    // Requiring at least three scripts keeps a wrong or empty examples path from passing with
    // nothing run.
    QVERIFY(names.size() >= 3);
    for (const QString &name : names)
        arguments << examples.filePath(name);
    const ProcessRun run = RunProgram(QStringLiteral(FAREPROBE_SEND_PATH), arguments);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.out + run.err);
    QVERIFY2(!run.out.contains("FAIL"), run.out);
    // The summary has to be the last line, with at least one passed request and none failed.
    QVERIFY2(QRegularExpression(QStringLiteral("\n[1-9][0-9]* passed, 0 failed \\(requests\\)\n$"))
                 .match(QString::fromUtf8(run.out))
                 .hasMatch(),
             run.out);
}

void TestExamples::failingExampleExitsFour()
{
    const QString script = QDir(QStringLiteral(FAREPROBE_EXAMPLES_DIR))
                               .filePath(QStringLiteral("failing/failing.fps"));
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("failing.xml"));
    const ProcessRun run =
        RunProgram(QStringLiteral(FAREPROBE_SEND_PATH),
                   {"--port", m_port, "--test", script, "--report-junit", report});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.out.contains(script.toUtf8() + ":8"), run.out);
    QVERIFY2(run.out.contains("expect lines 3\n         expected 3, observed 2\n"), run.out);
    QVERIFY2(run.out.endsWith("1 passed, 1 failed (requests)\n"), run.out);

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int cases = 0;
    QStringList failures;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("testcase"))
            ++cases;
        if (xml.name() == QLatin1String("failure"))
            failures << xml.attributes().value("message").toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases, 2);
    // The report puts the expectation and its detail on one line joined by ": ", while the console
    // output puts the detail on an indented line of its own.
    QCOMPARE(failures, QStringList{"expect lines 3: expected 3, observed 2"});
}

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
