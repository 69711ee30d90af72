// fareprobe-send: the command-line companion of Fare Probe for scripts and CI.

#include "scriptrun.h"
#include "sendoptions.h"
#include "sendrun.h"
#include "version.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fareprobe-send"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FAREPROBE_VERSION));

    SendOptions options;
    // Help and version text go to stdout and exit with Ok. A usage error goes to stderr with a
    // hint and exits with the Usage code, before any connection is made.
    const CommandLineOutcome outcome = ParseSendCommandLine(app.arguments(), options);
    switch (outcome.kind) {
    case CommandLineOutcome::Help:
    case CommandLineOutcome::Version:
        std::fputs(outcome.text.toLocal8Bit().constData(), stdout);
        return SendExit::Ok;
    case CommandLineOutcome::UsageError:
        std::fprintf(stderr, "fareprobe-send: %s (see fareprobe-send --help)\n",
                     outcome.text.toLocal8Bit().constData());
        return SendExit::Usage;
    case CommandLineOutcome::Run:
        break;
    }
    // With the test option set, the script files run and are checked; without it, one plain send
    // runs. Both write to stdout and stderr.
    const int status =
        options.test ? RunScripts(options, stdout, stderr) : SendRun(options, stdout, stderr).run();
    // Flushed before returning, so the printed results are complete when the exit status is seen.
    std::fflush(stdout);
    return status;
}
