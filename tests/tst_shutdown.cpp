// The program ended by the system rather than by the operator: SIGTERM,
// SIGINT and SIGHUP must run the close step (close request, settings stored)
// and end with exit code 0. The program runs as a child process, offscreen,
// on a settings folder of its own. Where it must first be connected, this
// test's own executable runs the program's application object with an
// operator stand-in that presses the buttons (--operate).

#include "app/queryapp.h"
#include "form/settingsstore.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/controltable.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/resultlist.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

#ifndef FAREPROBE_PATH
#error "FAREPROBE_PATH must name the built program"
#endif

using namespace testsupport;

namespace {

constexpr int kWaitMs = 30000;
const char kOperate[] = "--operate";
const char kReady[] = "ready";

// What the operator stand-in does before it reports ready: connect, connect
// and get a message box, or press Connect and report while it waits.
enum class Scenario { Connected, BoxOpen, Connecting };

// Inside the child: finds the main window, types, connects, and for BoxOpen
// makes the window show a message box; then prints "ready".
class OperatorStandIn : public QObject
{
public:
    OperatorStandIn(quint16 port, Scenario scenario) : m_port(port), m_scenario(scenario)
    {
        connect(&m_timer, &QTimer::timeout, this, &OperatorStandIn::step);
        m_timer.start(10);
        // A timer does not fire again while its own slot runs: the press of
        // Connect and its wait run inside step(), so another timer looks.
        connect(&m_waitProbe, &QTimer::timeout, this, [this] {
            const CQueryDlg *dlg = window();
            if (dlg && dlg->m_pSocket &&
                dlg->m_pSocket->socket().state() == QAbstractSocket::ConnectingState)
                report();
        });
    }

private:
    static CQueryDlg *window()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dlg = qobject_cast<CQueryDlg *>(w); dlg && dlg->isVisible())
                return dlg;
        }
        return nullptr;
    }

    void step()
    {
        CQueryDlg *dlg = window();
        if (!dlg)
            return;
        if (!m_pressed) {
            m_pressed = true;
            if (m_scenario == Scenario::Connecting)
                m_waitProbe.start(10);
            dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(m_port));
            dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
            dlg->control<QAbstractButton>(Ctrl::Connect)->click();
            if (m_scenario == Scenario::BoxOpen) {
                // A line one byte too long for the request: the press opens
                // a warning box, and its modal loop runs until answered.
                dlg->m_listResults->addLine(QByteArray(89, 'L'));
                QTimer::singleShot(0, dlg->control<QAbstractButton>(Ctrl::GetTariff),
                                   &QAbstractButton::click);
                return;
            }
        }
        if (m_scenario == Scenario::BoxOpen &&
            !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            return;
        report();
    }

    void report()
    {
        m_timer.stop();
        m_waitProbe.stop();
        std::printf("%s\n", kReady);
        std::fflush(stdout);
    }

    QTimer m_timer;
    QTimer m_waitProbe;
    quint16 m_port;
    Scenario m_scenario;
    bool m_pressed = false;
};

// The child's main: the program's own start, with the stand-in at the keys.
int RunOperated(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fareprobe"));
    UseClassicStyle();
    const QByteArray scenario = argv[3];
    const OperatorStandIn standIn(quint16(QByteArray(argv[2]).toUInt()),
                                  scenario == "box"          ? Scenario::BoxOpen
                                  : scenario == "connecting" ? Scenario::Connecting
                                                             : Scenario::Connected);
    CQueryApp theApp;
    return theApp.Run();
}

// Whether the process has a handler of its own for the signal (Linux).
bool CatchesSignal(qint64 pid, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void programEndsCleanlyOnSignal_data();
    void programEndsCleanlyOnSignal();
    void connectedWindowClosesOnSignal_data();
    void connectedWindowClosesOnSignal();
    void signalEndsAConnectWait();

private:
    // Starts the operated child against the port and waits for its report.
    void startOperated(QProcess &process, quint16 port, const QString &scenario);
    // Starts the child on a settings folder of its own, offscreen.
    void start(QProcess &process, const QString &program, const QStringList &arguments);
    // Sends the signal and waits for the child's end: exit code 0.
    void endWith(QProcess &process, int number);
    // The settings file the child wrote, in its native format (a file).
    QString settingsPath() const;

    std::unique_ptr<QTemporaryDir> m_config;
};

void TestShutdown::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
}

void TestShutdown::start(QProcess &process, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config->path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    QVERIFY(process.waitForStarted(kWaitMs));
}

void TestShutdown::startOperated(QProcess &process, quint16 port, const QString &scenario)
{
    start(process, QCoreApplication::applicationFilePath(),
          {kOperate, QString::number(port), scenario});
    if (QTest::currentTestFailed())
        return;
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains(kReady), kWaitMs);
}

void TestShutdown::endWith(QProcess &process, int number)
{
    QSignalSpy finished(&process, &QProcess::finished);
    ::kill(pid_t(process.processId()), number);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QString TestShutdown::settingsPath() const
{
    return m_config->filePath(QStringLiteral("Skytramper/fareprobe.conf"));
}

void TestShutdown::programEndsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestShutdown::programEndsCleanlyOnSignal()
{
    QFETCH(int, number);
    QProcess process;
    start(process, QStringLiteral(FAREPROBE_PATH), {});
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(process.processId(), number), kWaitMs);
    endWith(process, number);
    if (QTest::currentTestFailed())
        return;
    // The window's keys and the application's.
    const QSettings store(settingsPath(), QSettings::IniFormat);
    QVERIFY(store.contains("ServerSettings/Message9"));
    QCOMPARE(store.value("ServerSettings/Economy").toInt(), 1);
    QCOMPARE(store.value("ServerSettings/Port").toInt(), 7000);
}

void TestShutdown::connectedWindowClosesOnSignal_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("scenario");
    QTest::newRow("SIGTERM") << SIGTERM << "connected";
    QTest::newRow("SIGINT") << SIGINT << "connected";
    QTest::newRow("SIGHUP") << SIGHUP << "connected";
    QTest::newRow("SIGTERM with a box open") << SIGTERM << "box";
}

void TestShutdown::connectedWindowClosesOnSignal()
{
    QFETCH(int, number);
    QFETCH(QString, scenario);
    FixtureServer server;
    QProcess process;
    startOperated(process, server.port(), scenario);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(server.connectionCount(), 1);
    QVERIFY(server.requests.isEmpty());
    endWith(process, number);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(server.requests.size(), 1);
    QCOMPARE(Fields(server.requests.constFirst()), QByteArrayList{"##CLOSECONNECTION"});
    const QSettings store(settingsPath(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Airline1").toString(), QStringLiteral("LH"));
    QCOMPARE(store.value("ServerSettings/Port").toInt(), int(server.port()));
}

void TestShutdown::signalEndsAConnectWait()
{
    FullListenQueue queue;
    QVERIFY2(queue.isFull(), "no connect hangs here");
    QProcess process;
    startOperated(process, queue.port(), QStringLiteral("connecting"));
    if (QTest::currentTestFailed())
        return;
    endWith(process, SIGTERM);
    if (QTest::currentTestFailed())
        return;
    const QSettings store(settingsPath(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Airline1").toString(), QStringLiteral("LH"));
    QCOMPARE(store.value("ServerSettings/Port").toInt(), int(queue.port()));
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], kOperate) == 0)
        return RunOperated(argc, argv);
    QApplication app(argc, argv);
    TestShutdown test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shutdown.moc"
