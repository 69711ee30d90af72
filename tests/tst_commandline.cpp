// The command-line manners of the window program and the demo server, run as
// real child processes: --help and --version answer on standard output and
// exit 0, an unknown option gets one line on standard error and exit code 1.

#include "version.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef FAREPROBE_PATH
#error "FAREPROBE_PATH must name the built fareprobe program"
#endif
#ifndef FAREPROBE_SERVER_PATH
#error "FAREPROBE_SERVER_PATH must name the built fareprobe-server program"
#endif

namespace {

// Each child process gets thirty seconds to finish; a run that outlives this fails its row and
// shows the process's error string.
constexpr int kWaitMs = 30000;

// Sets which graphical platform the child sees. manners() first strips every display variable, so
// None leaves Qt with no display at all, and Offscreen sets only QT_QPA_PLATFORM.
enum class Display {
    None,      // no display at all: what a terminal without X or Wayland has
    Offscreen, // Qt's offscreen platform
};
} // namespace

// Registered as a metatype so that Display can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Display)

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void manners_data();
    void manners();

private:
    // Temporary folder handed to every child as XDG_RUNTIME_DIR. It lives as long as the test
    // object, so all rows share it, and it is removed with the object.
    QTemporaryDir m_runtimeDir;
};

void TestCommandLine::initTestCase()
{
    // Every row needs this folder, so a failure here stops the test before any child is started.
    QVERIFY(m_runtimeDir.isValid());
}

void TestCommandLine::manners_data()
{
    // One row for each run: the program and its arguments, the display it gets, and the expected
    // exit code, start of standard output and whole of standard error.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Display>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString window = QStringLiteral(FAREPROBE_PATH);
    const QString server = QStringLiteral(FAREPROBE_SERVER_PATH);
    const QString version = QStringLiteral(FAREPROBE_VERSION);
    // The usage line is expected to name the program exactly as it was started, which is the full
    // path held in window.
    QTest::newRow("window --help") << window << QStringList{"--help"} << Display::None << 0
                                   << "Usage: " + window + " [options]\n"
                                   << QString();
    QTest::newRow("window -h") << window << QStringList{"-h"} << Display::None << 0
                               << "Usage: " + window + " [options]\n"
                               << QString();
    QTest::newRow("window --version")
        << window << QStringList{"--version"} << Display::None << 0 << "fareprobe " + version + "\n"
        << QString();
    // A Qt option placed ahead of --version must not stop the version line, even with no display
    // in the environment.
    QTest::newRow("window Qt option and --version")
        << window << QStringList{"-platform", "offscreen", "--version"} << Display::None << 0
        << "fareprobe " + version + "\n"
        << QString();
    // Unknown options are checked under the offscreen platform, and these rows expect nothing at
    // all on standard output.
    QTest::newRow("window unknown option")
        << window << QStringList{"--bogus"} << Display::Offscreen << 1 << QString()
        << "fareprobe: Unknown option 'bogus'.\n";
    // An unknown option still fails the run with code 1 when --version comes before it, and the
    // version line is not printed.
    QTest::newRow("window unknown option after --version")
        << window << QStringList{"--version", "--colour"} << Display::Offscreen << 1 << QString()
        << "fareprobe: Unknown option 'colour'.\n";
    QTest::newRow("server --help") << server << QStringList{"--help"} << Display::None << 0
                                   << "Usage: " + server + " [options]\n"
                                   << QString();
    QTest::newRow("server --version") << server << QStringList{"--version"} << Display::None << 0
                                      << "fareprobe-server " + version + "\n"
                                      << QString();
    // A misspelt option followed by a value: the error names only the option, without its leading
    // dashes.
    QTest::newRow("server unknown option")
        << server << QStringList{"--prot", "7001"} << Display::None << 1 << QString()
        << "fareprobe-server: Unknown option 'prot'.\n";
}

// "out" is the start of standard output (empty: nothing at all); "err" is the
// whole of standard error.
void TestCommandLine::manners()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(Display, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // Starts from the test's own environment and removes every display setting, so that the row
    // alone decides what the child can reach.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (display == Display::Offscreen)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Keeps Qt's note about a missing runtime folder out of standard error.
    environment.insert("XDG_RUNTIME_DIR", m_runtimeDir.path());

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // On a timeout or a failed start, errorString tells which one happened.
    QVERIFY2(process.waitForFinished(kWaitMs), qPrintable(process.errorString()));
    const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    // Checked before the exit code, so that a crash shows up as a crash and not as a wrong exit
    // code.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(stdErr, err);
    // An empty "out" demands a silent standard output. Otherwise only the start is compared, so
    // help text after the usage line may change freely.
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
}

// The test itself needs no GUI application, because each program under test runs as a separate
// child process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
