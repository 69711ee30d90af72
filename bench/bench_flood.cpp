// A server that floods: how much memory the real window takes and how long
// its event loop is ever blocked while the receive path meets its limits.
//
//   bench_flood [FLOOD [SHORT [MAX_FIELD [MAX_ANSWER]]]]
//
// Sizes in bytes, with an optional K, M or G suffix (binary). Defaults:
// FLOOD 2G, SHORT 3G, MAX_FIELD 256M, MAX_ANSWER 1G (the program's default
// limits). Three runs, each in a child process of its own so that its peak
// memory is its own:
//   plain  the flood's bytes read by a bare socket and thrown away: the
//          stall this machine gives without the program;
//   flood  one field of FLOOD bytes without a NUL, its closing NULs, then a
//          normal answer of two lines;
//   short  one answer of at least SHORT bytes in fields of 99 bytes, then
//          the same normal answer.
// The peer runs on a thread of the child and generates its bytes on the fly
// from one 64 KiB buffer, so the peak resident memory (VmHWM) is the
// window's own plus that buffer. Each run checks the lines it got and fails
// when they are not what the limits leave.

#include "benchsupport.h"
#include "form/settingsstore.h"
#include "session/answerassembler.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/notify.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/resultlist.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace benchsupport;
using namespace testsupport;

namespace {

constexpr qsizetype kBufferBytes = 64 * 1024;
constexpr qsizetype kShortField = 99;
constexpr int kWaitMs = 600000;
const QByteArray kNormal("OK 1\0OK 2\0\0", 11);

qint64 ParseSize(const QString &text)
{
    static const QMap<QChar, int> shifts{{'K', 10}, {'M', 20}, {'G', 30}};
    const QString upper = text.trimmed().toUpper();
    const int shift = upper.isEmpty() ? 0 : shifts.value(upper.back(), 0);
    bool ok = false;
    const qint64 value = (shift ? upper.chopped(1) : upper).toLongLong(&ok);
    return ok && value > 0 ? value << shift : -1;
}

// What a run sends after the request, and the lines it must leave.
struct Scenario
{
    QByteArray buffer; // sent over and over
    qint64 repeats = 0;
    QByteArray tail; // then this
    qint64 streamBytes = 0;
    qsizetype keptLines = 0; // lines before the note
    qint64 keptFirst = 0;    // bytes of the first line
    qint64 leftOut = 0;      // the note's count
};

Scenario Flood(qint64 bytes, const ReceiveLimits &limits)
{
    Scenario s;
    s.buffer = QByteArray(kBufferBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.buffer.size(); ++i)
        s.buffer[i] = char('A' + i % 26);
    s.repeats = (bytes + kBufferBytes - 1) / kBufferBytes;
    const qint64 field = s.repeats * kBufferBytes;
    s.tail = QByteArray(2, '\0') + kNormal;
    s.streamBytes = field + s.tail.size();
    s.keptFirst =
        std::min({field, limits.maxFieldBytes, limits.maxAnswerBytes - AnswerAssembler::kLineCost});
    s.keptLines = 1;
    s.leftOut = field - s.keptFirst;
    return s;
}

Scenario ShortFields(qint64 bytes, const ReceiveLimits &limits)
{
    Scenario s;
    constexpr qsizetype perBuffer = kBufferBytes / (kShortField + 1);
    for (qsizetype i = 0; i < perBuffer; ++i)
        s.buffer += QByteArray(kShortField, char('a' + i % 26)) + '\0';
    s.repeats = (bytes + s.buffer.size() - 1) / s.buffer.size();
    const qint64 fields = s.repeats * perBuffer;
    s.tail = QByteArray(1, '\0') + kNormal;
    s.streamBytes = s.repeats * s.buffer.size() + s.tail.size();
    // Each line costs its bytes and 16 more; the field that meets the
    // answer limit keeps what still fits.
    constexpr qint64 cost = kShortField + AnswerAssembler::kLineCost;
    const qint64 whole = std::min(fields, limits.maxAnswerBytes / cost);
    const qint64 room = limits.maxAnswerBytes - whole * cost - AnswerAssembler::kLineCost;
    const qint64 cut = whole < fields && room > 0 ? std::min<qint64>(room, kShortField) : 0;
    s.keptLines = qsizetype(whole + (cut > 0 ? 1 : 0));
    s.keptFirst = kShortField;
    s.leftOut = (fields - whole) * kShortField - cut;
    return s;
}

bool LinesAsExpected(const CResultList &list, const Scenario &s)
{
    const qsizetype note = s.keptLines;
    if (list.count() != note + (s.leftOut > 0 ? 1 : 0) + 2)
        return false;
    if (list.text(0).size() != s.keptFirst)
        return false;
    if (s.leftOut > 0 && list.text(note) != LeftOutNote(s.leftOut))
        return false;
    return list.text(list.count() - 1) == "OK 2";
}

// Answers one request with the scenario's bytes.
ScriptedPeer::Script Sender(const Scenario &s)
{
    return [&s](PeerConnection &c) {
        if (!c.readRequest())
            return;
        for (qint64 i = 0; i < s.repeats; ++i) {
            if (!c.send(s.buffer))
                return;
        }
        if (c.send(s.tail))
            c.holdOpen();
    };
}

// The floor: a bare socket on the same kind of event loop reads the same
// flood and throws the bytes away. Its longest stall is what this machine
// and its loopback give, with no window, list or limits involved.
int RunPlain(qint64 bytes, const ReceiveLimits &limits)
{
    const Scenario s = Flood(bytes, limits);
    ScriptedPeer peer(Sender(s));
    QTcpSocket socket;
    socket.setReadBufferSize(kBufferBytes);
    QByteArray buffer(kBufferBytes, Qt::Uninitialized);
    qint64 got = 0;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        while (socket.bytesAvailable() > 0) {
            const qint64 n = socket.read(buffer.data(), buffer.size());
            if (n <= 0)
                break;
            got += n;
        }
        if (got >= s.streamBytes)
            loop.quit();
    });
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    if (!socket.waitForConnected(5000))
        return 2;
    StallMeter stalls;
    QElapsedTimer clock;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    stalls.start();
    clock.start();
    socket.write(QByteArray("##PING\0\0", 8));
    loop.exec();
    const qint64 longestStall = stalls.stop();
    std::printf("plain %11lld bytes  a bare socket, bytes thrown away\n"
                "      wall %lld ms  longest stall %lld ms  peak %.1f MB  %s\n",
                qlonglong(got), clock.elapsed(), qlonglong(longestStall), Mb(StatusKb("VmHWM:")),
                got == s.streamBytes ? "all bytes read" : "BYTES MISSING");
    std::fflush(stdout);
    return got == s.streamBytes ? 0 : 1;
}

int RunOne(const QString &kind, qint64 bytes, const ReceiveLimits &limits)
{
    if (kind == QLatin1String("plain"))
        return RunPlain(bytes, limits);
    QTemporaryDir dir;
    SetSettingsFileOverride(dir.filePath(QStringLiteral("bench.conf")));
    PrintingNotifier silent;
    SetNotifier(&silent);
    const Scenario s =
        kind == QLatin1String("flood") ? Flood(bytes, limits) : ShortFields(bytes, limits);
    ScriptedPeer peer(Sender(s));

    SavedCopies saved{"FRA", "NYC", "", "127.0.0.1", peer.port()};
    const qint64 beforeWindowKb = StatusKb("VmRSS:");
    CQueryDlg dlg(saved);
    dlg.m_limits = limits;
    dlg.show();
    QCoreApplication::processEvents();
    dlg.ConnectToServer();
    if (!dlg.m_pSocket || !dlg.m_pSocket->isConnected())
        return 2;
    const qint64 emptyWindowKb = StatusKb("VmRSS:");

    QSignalSpy done(&dlg, &CQueryDlg::answerCompleted);
    StallMeter stalls;
    QElapsedTimer clock;
    stalls.start();
    clock.start();
    dlg.control<CFormEdit>(Ctrl::Message)->setWireText("##PING~~");
    dlg.OnSendMessage();
    while (done.size() < 2 && clock.elapsed() < kWaitMs)
        done.wait(1000);
    dlg.m_listResults->flushAndUpdate();
    const double wallMs = clock.nsecsElapsed() / 1e6;
    const qint64 longestStall = stalls.stop();
    const qint64 peakKb = StatusKb("VmHWM:");
    const bool ok = done.size() == 2 && LinesAsExpected(*dlg.m_listResults, s);
    const QByteArray note = s.leftOut > 0 ? dlg.m_listResults->text(s.keptLines) : QByteArray();

    std::printf("%-5s %11lld bytes  limits field %lld / answer %lld\n"
                "      lines %lld (note: \"%s\")  elapsed field %s  wall %.0f ms  %.0f MB/s\n"
                "      longest stall %lld ms  peak %.1f MB  (window before the answer %.1f MB,"
                " of it the empty window %.1f MB)  bound: answer limit + window + 100 MB = "
                "%.1f MB  %s\n",
                qPrintable(kind), qlonglong(s.streamBytes), qlonglong(limits.maxFieldBytes),
                qlonglong(limits.maxAnswerBytes), qlonglong(dlg.m_listResults->count()),
                note.constData(), qPrintable(dlg.control<CFormEdit>(Ctrl::Elapsed)->text()), wallMs,
                s.streamBytes / 1e6 / (wallMs / 1e3), qlonglong(longestStall), Mb(peakKb),
                Mb(emptyWindowKb), Mb(emptyWindowKb - beforeWindowKb),
                limits.maxAnswerBytes / 1048576.0 + Mb(emptyWindowKb) + 100,
                ok ? "lines as expected" : "LINES NOT AS EXPECTED");
    std::fflush(stdout);
    dlg.m_pSocket->Shutdown();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args.first() == QLatin1String("--one")) {
        const ReceiveLimits limits{args.at(4).toLongLong(), args.at(3).toLongLong()};
        return RunOne(args.at(1), args.at(2).toLongLong(), limits.sanitised());
    }
    const QStringList defaults{"2G", "3G", "256M", "1G"};
    QList<qint64> sizes;
    for (int i = 0; i < defaults.size(); ++i) {
        sizes.append(ParseSize(i < args.size() ? args.at(i) : defaults.at(i)));
        if (sizes.last() <= 0) {
            std::fprintf(stderr, "usage: bench_flood [FLOOD [SHORT [MAX_FIELD [MAX_ANSWER]]]]\n");
            return 2;
        }
    }
    int failures = 0;
    for (const auto &[kind, bytes] : {std::pair{"plain", sizes[0]}, std::pair{"flood", sizes[0]},
                                      std::pair{"short", sizes[1]}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one"), QString::fromLatin1(kind), QString::number(bytes),
                     QString::number(sizes[2]), QString::number(sizes[3])});
        child.waitForFinished(-1);
        failures += child.exitCode() != 0;
    }
    return failures;
}
