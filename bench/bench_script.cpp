// A test script of N requests against fareprobe-send --repeat of the same
// request N times, both on one connection to the demo server (in a thread of
// this process): the two rates side by side. Each figure is the whole
// program run, start-up and output included, best of five.
//
//   build/bench/bench_script [REQUESTS]   (default 10000)

#include "fareserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

#ifndef FAREPROBE_SEND_PATH
#error "FAREPROBE_SEND_PATH must name the built fareprobe-send program"
#endif

using namespace testsupport;

namespace {

constexpr int kRounds = 5;
const QByteArray kRequest = "##GETAIRLINES~FILTER=LH~~";

struct Figure
{
    QStringList arguments;
    double bestMs = 0;
    // The program's own figure, start-up left out: what --repeat reports,
    // or the requests over the test suite's time in the JUnit report.
    double ownRate = 0;
    QString report;
};

double SuiteSeconds(const QString &report)
{
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("testsuite"))
            return xml.attributes().value("time").toDouble();
    }
    return 0;
}

// One run of the program; false when it failed.
bool Measure(Figure &figure, int requests)
{
    QElapsedTimer clock;
    clock.start();
    const ProcessRun run =
        RunProgram(QStringLiteral(FAREPROBE_SEND_PATH), figure.arguments, 600000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!run.finished || run.exitCode != 0) {
        std::fprintf(stderr, "run failed (exit %d): %s\n", run.exitCode,
                     run.err.right(300).constData());
        return false;
    }
    if (figure.arguments.contains(QStringLiteral("--test")) &&
        !run.out.endsWith(QByteArray::number(requests) + " passed, 0 failed (requests)\n")) {
        std::fprintf(stderr, "the script did not pass: %s\n", run.out.right(300).constData());
        return false;
    }
    if (figure.bestMs == 0 || ms < figure.bestMs)
        figure.bestMs = ms;
    const QRegularExpression rate(QStringLiteral("([0-9.]+) requests/s"));
    const QRegularExpressionMatch m = rate.match(QString::fromUtf8(run.err));
    double own = m.hasMatch() ? m.captured(1).toDouble() : 0;
    if (!figure.report.isEmpty()) {
        const double seconds = SuiteSeconds(figure.report);
        own = seconds > 0 ? requests / seconds : 0;
    }
    figure.ownRate = std::max(figure.ownRate, own);
    return true;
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
    std::printf("%-32s %8.1f ms %8.0f requests/s", what, figure.bestMs,
                requests * 1000.0 / figure.bestMs);
    if (figure.ownRate > 0)
        std::printf("   its own figure: %8.0f requests/s", figure.ownRate);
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

    std::printf("%d requests of %s on one connection, best of %d runs, taken in turns\n", requests,
                kRequest.constData(), kRounds);
    Figure repeat{
        {"--port", port, "--repeat", QString::number(requests), QString::fromLatin1(kRequest)},
        0,
        0,
        {}};
    const QString report = dir.filePath(QStringLiteral("report.xml"));
    Figure script{{"--port", port, "--test", plain, "--report-junit", report}, 0, 0, report};
    Figure withChecks{{"--port", port, "--test", checked, "--report-junit", report}, 0, 0, report};
    // In turns, so a burst of load elsewhere on the machine hits all three.
    for (int round = 0; round < kRounds; ++round) {
        for (Figure *figure : {&repeat, &script, &withChecks}) {
            if (!Measure(*figure, requests))
                return 1;
        }
    }
    Row("--repeat", repeat, requests);
    Row("--test, no checks", script, requests);
    Row("--test, two checks per request", withChecks, requests);
    std::printf("script time / repeat time, whole runs: %.2f (no checks), %.2f (two checks)\n",
                script.bestMs / repeat.bestMs, withChecks.bestMs / repeat.bestMs);
    std::printf("script time / repeat time, own figures: %.2f (no checks), %.2f (two checks)\n",
                repeat.ownRate / script.ownRate, repeat.ownRate / withChecks.ownRate);
    return 0;
}
