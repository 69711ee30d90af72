// How fast a huge answer reaches the result list of the real window, how
// much memory that takes, and how long the event loop was ever blocked;
// each size with the exchange log detached from the session and attached
// (as the program runs), side by side.
//
//   bench_receive [LINES...]      (default: 10000 100000 1000000)
//
// Each size and mode runs in a child process of its own so that its peak
// memory is its own. The demo server runs in a thread of the child; a plain
// socket read of the same answer gives the baseline on this machine.

#include "benchsupport.h"
#include "fareserver.h"
#include "form/settingsstore.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/notify.h"
#include "ui/querydlg.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace benchsupport;
using namespace testsupport;

namespace {

// CPU time of the calling thread and its page faults: on a busy machine the
// wall clock also counts time the thread waited for a core.
struct ThreadUsage
{
    double cpuMs = 0;
    long faults = 0;
};

ThreadUsage Usage()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3,
            u.ru_minflt + u.ru_majflt};
}

double PlainReadMs(quint16 port)
{
    QTcpSocket socket;
    socket.setReadBufferSize(64 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return -1;
    QByteArray request(8192, '\0');
    memcpy(request.data(), "##STARTQUERY", 12);
    QElapsedTimer clock;
    clock.start();
    socket.write(request);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    char last[2] = {1, 1};
    while (!(last[0] == 0 && last[1] == 0)) {
        if (!socket.waitForReadyRead(10000))
            return -1;
        qint64 n;
        while ((n = socket.read(buffer.data(), buffer.size())) > 0) {
            if (n >= 2) {
                last[0] = buffer[n - 2];
                last[1] = buffer[n - 1];
            } else {
                last[0] = last[1];
                last[1] = buffer[0];
            }
        }
    }
    return clock.nsecsElapsed() / 1e6;
}

int RunOne(qint64 lines, bool withLog)
{
    QTemporaryDir dir;
    SetSettingsFileOverride(dir.filePath(QStringLiteral("bench.conf")));
    PrintingNotifier silent;
    SetNotifier(&silent);

    FareServerOptions options;
    options.hugeAnswerLines = lines;
    const ThreadedFareServer server(options);
    const quint16 port = server.port();

    const double plainMs = PlainReadMs(port);

    SavedCopies saved{"FRA", "NYC", "", "127.0.0.1", port};
    const qint64 beforeWindowKb = StatusKb("VmRSS:");
    CQueryDlg dlg(saved);
    dlg.show();
    QCoreApplication::processEvents();
    dlg.ConnectToServer();
    if (!withLog)
        dlg.m_pSocket->SetExchangeObserver(nullptr);
    const qint64 emptyWindowKb = StatusKb("VmRSS:");

    QSignalSpy done(&dlg, &CQueryDlg::answerCompleted);
    StallMeter stalls;
    QElapsedTimer clock;
    stalls.start();
    const ThreadUsage before = Usage();
    clock.start();
    dlg.OnFlightQuery();
    while (done.isEmpty() && clock.elapsed() < 120000)
        done.wait(1000);
    const double listMs = clock.nsecsElapsed() / 1e6;
    const ThreadUsage after = Usage();
    const qint64 longestStall = stalls.stop();
    const qint64 peakKb = StatusKb("VmHWM:");
    const qint64 answerBytes = lines * 121 + 1;

    std::printf(
        "log %-3s %9lld lines  %7.1f MB  list complete %8.1f ms  plain read %7.1f ms  ratio %5.2f"
        "  longest stall %4lld ms  peak %6.1f MB (window %5.1f MB, answer x%.2f)  rows %lld"
        "  window thread cpu %7.1f ms, %ld page faults\n",
        withLog ? "on" : "off", lines, answerBytes / 1e6, listMs, plainMs,
        plainMs > 0 ? listMs / plainMs : 0.0, longestStall, peakKb / 1024.0,
        (emptyWindowKb - beforeWindowKb) / 1024.0,
        double(peakKb - emptyWindowKb) * 1024.0 / answerBytes, qint64(dlg.m_listResults->count()),
        after.cpuMs - before.cpuMs, after.faults - before.faults);
    std::fflush(stdout);
    return done.isEmpty() ? 1 : 0;
}

// A figure a child printed ("list complete", "cpu"), or -1.
double Figure(const QByteArray &output, const QString &name)
{
    const QRegularExpression re(name + QStringLiteral(" +([0-9.]+) ms"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(output));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.first() == QLatin1String("--one"))
        return RunOne(args.at(1).toLongLong(), args.at(2) == QLatin1String("on"));
    if (args.isEmpty())
        args = {QStringLiteral("10000"), QStringLiteral("100000"), QStringLiteral("1000000")};
    int failures = 0;
    QStringList summary;
    for (const QString &lines : std::as_const(args)) {
        double ms[2] = {-1, -1};
        double cpu[2] = {-1, -1};
        for (const bool withLog : {false, true}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--one"), lines,
                         withLog ? QStringLiteral("on") : QStringLiteral("off")});
            child.waitForFinished(-1);
            const QByteArray out = child.readAllStandardOutput();
            std::fputs(out.constData(), stdout);
            std::fflush(stdout);
            ms[withLog] = Figure(out, QStringLiteral("list complete"));
            cpu[withLog] = Figure(out, QStringLiteral("cpu"));
            failures += child.exitCode() != 0;
        }
        summary.append(QStringLiteral("%1 lines: list complete %2 ms without the log, %3 ms "
                                      "with it (%4); window thread cpu %5 ms and %6 ms")
                           .arg(lines)
                           .arg(ms[0], 0, 'f', 1)
                           .arg(ms[1], 0, 'f', 1)
                           .arg(ms[0] > 0 ? QStringLiteral("x%1").arg(ms[1] / ms[0], 0, 'f', 2)
                                          : QStringLiteral("-"))
                           .arg(cpu[0], 0, 'f', 1)
                           .arg(cpu[1], 0, 'f', 1));
    }
    for (const QString &line : std::as_const(summary))
        std::printf("%s\n", qPrintable(line));
    return failures;
}
