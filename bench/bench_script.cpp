// A test script of N requests against fareprobe-send --repeat of the same
// request N times, both on one connection to the demo server (in a thread of
// this process): the two rates side by side. Each figure is the whole
// program run, start-up and output included, best of three.
//
//   build/bench/bench_script [REQUESTS]   (default 10000)

#include "fareserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

#ifndef FAREPROBE_SEND_PATH
#error "FAREPROBE_SEND_PATH must name the built fareprobe-send program"
#endif

using namespace testsupport;

namespace {

constexpr int kRounds = 3;
const QByteArray kRequest = "##GETAIRLINES~FILTER=LH~~";

struct Figure
{
    double bestMs = 0;
    double ownRate = 0; // what --repeat reports itself, start-up left out
    bool ok = true;
};

Figure Best(const QStringList &arguments, int requests)
{
    Figure figure;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const ProcessRun run = RunProgram(QStringLiteral(FAREPROBE_SEND_PATH), arguments, 600000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!run.finished || run.exitCode != 0) {
            std::fprintf(stderr, "run failed (exit %d): %s\n", run.exitCode,
                         run.err.right(300).constData());
            figure.ok = false;
            return figure;
        }
        if (round == 0 || ms < figure.bestMs)
            figure.bestMs = ms;
        const QRegularExpression rate(QStringLiteral("([0-9.]+) requests/s"));
        const QRegularExpressionMatch m = rate.match(QString::fromUtf8(run.err));
        if (m.hasMatch())
            figure.ownRate = std::max(figure.ownRate, m.captured(1).toDouble());
        if (arguments.contains(QStringLiteral("--test")) &&
            !run.out.endsWith(QByteArray::number(requests) + " passed, 0 failed (requests)\n")) {
            std::fprintf(stderr, "the script did not pass: %s\n", run.out.right(300).constData());
            figure.ok = false;
        }
    }
    return figure;
}

bool WriteScript(const QString &path, int requests, const QByteArray &checks)
{
    QByteArray text;
    for (int i = 0; i < requests; ++i)
        text += "send " + kRequest + '\n' + checks;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

void Row(const char *what, const Figure &figure, int requests)
{
    std::printf("%-34s %10.1f ms %10.0f requests/s", what, figure.bestMs,
                requests * 1000.0 / figure.bestMs);
    if (figure.ownRate > 0)
        std::printf("   (its own figure: %.0f requests/s)", figure.ownRate);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int requests = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    ThreadedFareServer server(FareServerOptions{});
    const QString port = QString::number(server.port());
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.fps"));
    const QString checked = dir.filePath(QStringLiteral("checked.fps"));
    if (!WriteScript(plain, requests, {}) ||
        !WriteScript(checked, requests, "expect lines 1\nexpect line 1 is LH@LUFTHANSA\n"))
        return 1;

    std::printf("%d requests of %s on one connection, best of %d runs\n", requests,
                kRequest.constData(), kRounds);
    const Figure repeat = Best({"--port", port, "--repeat", QString::number(requests),
                                QString::fromLatin1(kRequest)},
                               requests);
    const Figure script = Best({"--port", port, "--test", plain}, requests);
    const Figure withChecks = Best({"--port", port, "--test", checked}, requests);
    if (!repeat.ok || !script.ok || !withChecks.ok)
        return 1;
    Row("--repeat", repeat, requests);
    Row("--test, no checks", script, requests);
    Row("--test, two checks per request", withChecks, requests);
    std::printf("script / repeat: %.2f (no checks), %.2f (two checks)\n",
                script.bestMs / repeat.bestMs, withChecks.bestMs / repeat.bestMs);
    return 0;
}
