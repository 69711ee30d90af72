/*
 * Turns the program's arguments into SendOptions, or into a help, version or usage-error outcome.
 * Parser bundles a QCommandLineParser with every option it accepts. ParseSendCommandLine parses
 * first, then answers help and version, then has ReadNumbers check port, timeout and repeat, and
 * last turns the positional arguments into script paths (--test) or wire requests. Any error
 * returns its message with options possibly part filled, so callers should act only on a Run
 * outcome.
 */
#include "sendoptions.h"

#include "session/framing.h"
#include "version.h"

#include <QCommandLineParser>

namespace {

// The upper bound of --timeout, 24 × 3600 = 86400 seconds, the figure ReadNumbers names in its
// message.
constexpr double kMaxTimeoutSeconds = 24 * 3600;

// The help text's description; ParseSendCommandLine appends kExitStatus after Qt's list of
// options.
const char kDescription[] =
    "Sends requests to a fare server and prints its answers.\n"
    "\n"
    "Each REQUEST is written in the console's notation: \"~\" and a backslash\n"
    "followed by the digit 0 each stand for a NUL byte, every other byte goes\n"
    "out unchanged (no upper-casing). A request is a run of NUL-terminated\n"
    "fields closed by an empty field, so a complete request ends in \"~~\",\n"
    "for example \"##GETAIRPORTS~~\". The requests are sent one after another\n"
    "on one connection; each waits for its complete answer (a field followed\n"
    "by an empty field) before the next one goes out.\n"
    "\n"
    "Every answer line (one field) goes to standard output as received,\n"
    "followed by a newline, or with --hex as rows of offset, hex bytes and\n"
    "printable text. The elapsed time of each answer, from the start of the\n"
    "request's write to the end of its answer, goes to standard error in\n"
    "milliseconds. With --repeat, standard error ends with the answer count,\n"
    "requests per second and the min, median, p99 and max latency.\n"
    "\n"
    "Test scripts (docs/scripts.md): --test runs each FILE on a connection of\n"
    "its own against --host and --port; a script holds requests, the checks\n"
    "on their answers and values captured for later requests. Each request\n"
    "prints one line, ok or FAIL with its file:line and elapsed ms, and each\n"
    "failed check what was expected and what came; the last line counts the\n"
    "requests that passed and failed. A file that cannot be read is refused\n"
    "before anything is sent.\n"
    "  fareprobe-send --port 7000 --test examples/*.fps --report-junit report.xml\n"
    "\n"
    "--record FILE sends the requests as usual and writes a script that sends\n"
    "them again and checks that the answers stay as they were:\n"
    "  fareprobe-send --record airports.fps '##GETAIRPORTS~FILTER=FRA~~'\n"
    "  fareprobe-send --test airports.fps";

// Shown only with --help, after the option list, never with a usage error.
const char kExitStatus[] =
    "\nExit status:\n"
    "  0  every answer completed\n"
    "  1  the command line was not understood, a script file could not be\n"
    "     read (nothing is sent then), or the --record file not written\n"
    "  2  the connection failed (\"Socket Fehler: <code>\" with the Windows\n"
    "     Sockets code, e.g. 10061 refused, 10022 unknown host, 10060 timed out)\n"
    "  3  an answer did not complete within the timeout, or the server closed\n"
    "     the connection before it was complete\n"
    "  4  (--test) a check of a script failed\n"
    "With several script files the most serious status counts: 2, then 3, then 4.\n";

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption host{"host", "Server address or host name (default 127.0.0.1).", "H",
                            "127.0.0.1"};
    QCommandLineOption port{"port", "Server port, 1 to 65535 (default 7000).", "P", "7000"};
    QCommandLineOption timeout{
        "timeout",
        "Seconds to wait for the connection and for each complete answer, fractions "
        "allowed (default 10).",
        "S", "10"};
    QCommandLineOption repeat{
        "repeat",
        "Send the whole request list N times on the one connection and print the "
        "latency summary (default 1).",
        "N", "1"};
    QCommandLineOption hex{"hex", "Print each answer line as a hex dump."};
    QCommandLineOption test{"test",
                            "Run the test scripts named as FILE arguments instead of sending "
                            "requests."};
    QCommandLineOption junit{"report-junit", "With --test: also write the results as JUnit XML.",
                             "FILE"};
    QCommandLineOption record{
        "record", "Write a test script that repeats this run's requests and checks its answers.",
        "FILE"};
    // Qt's own help option would also offer --help-all with Qt's options,
    // which mean nothing here.
    QCommandLineOption help{QStringList{"h", "help"}, "Show this help."};

    // The order given to addOptions is the order --help lists them. addVersionOption registers a
    // "version" option that no member holds, so ParseSendCommandLine has to query it by name.
    Parser()
    {
        parser.setApplicationDescription(QString::fromLatin1(kDescription));
        parser.addOptions({host, port, timeout, repeat, hex, test, junit, record, help});
        parser.addVersionOption();
        parser.addPositionalArgument("REQUEST",
                                     "A request in \"~\" notation (with --test: a script FILE).",
                                     "REQUEST... | --test FILE...");
    }
};

// Returns the message for the first bad number, or an empty string when all three are good, so the
// caller tests isEmpty. Values stored before a later failure stay in options.
QString ReadNumbers(const Parser &p, SendOptions &options)
{
    bool ok = false;
    // toUInt clears ok for text and negative numbers; the range check then rejects 0 and anything
    // above 65535, so "70000" parses but is refused.
    const uint port = p.parser.value(p.port).toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return QStringLiteral("--port must be a number from 1 to 65535");
    options.port = quint16(port);
    const double seconds = p.parser.value(p.timeout).toDouble(&ok);
    // Written as !(seconds > 0) so that a NaN, for which every comparison is false, is refused
    // too.
    if (!ok || !(seconds > 0) || seconds > kMaxTimeoutSeconds)
        return QStringLiteral("--timeout must be a number of seconds above 0, at most 86400");
    // Rounds down to whole milliseconds; 0.0004 s would give 0, so it is raised to 1 ms. The
    // maximum of 86400 s gives 86400000, which still fits in an int.
    options.timeoutMs = std::max(1, int(seconds * 1000));
    // toInt fails on fractions such as "2.5"; no upper bound is set.
    options.repeat = p.parser.value(p.repeat).toInt(&ok);
    if (!ok || options.repeat < 1)
        return QStringLiteral("--repeat must be a whole number of at least 1");
    return {};
}

} // namespace

// Help and version are answered before any number is checked, so --help still works alongside a
// bad --port. An outcome built from {} has kind Run.
CommandLineOutcome ParseSendCommandLine(const QStringList &arguments, SendOptions &options)
{
    Parser p;
    if (!p.parser.parse(arguments)) {
        // Only the first unknown option is named, with its dashes restored: a one-letter name gets
        // one ("-x"), a longer one two ("--xyz").
        const QStringList unknown = p.parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return {
                CommandLineOutcome::UsageError,
                QStringLiteral("unknown option '%1%2'")
                    .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                         unknown.first())};
        // Other parse errors, such as an option missing its value, use Qt's text with its final
        // period dropped to match this tool's messages.
        QString error = p.parser.errorText();
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        return {CommandLineOutcome::UsageError, error};
    }
    if (p.parser.isSet(p.help))
        return {CommandLineOutcome::Help, p.parser.helpText() + QString::fromLatin1(kExitStatus)};
    if (p.parser.isSet(QStringLiteral("version")))
        return {CommandLineOutcome::Version,
                QStringLiteral("fareprobe-send %1\n").arg(QStringLiteral(FAREPROBE_VERSION))};
    if (const QString error = ReadNumbers(p, options); !error.isEmpty())
        return {CommandLineOutcome::UsageError, error};
    options.host = p.parser.value(p.host);
    // The summary depends on --repeat being given at all, not on its value: "--repeat 1" prints
    // it, a plain run with the default 1 does not.
    options.summary = p.parser.isSet(p.repeat);
    options.hex = p.parser.isSet(p.hex);
    options.test = p.parser.isSet(p.test);
    options.junitPath = p.parser.value(p.junit);
    options.recordPath = p.parser.value(p.record);
    const QStringList texts = p.parser.positionalArguments();
    // In test mode the positional arguments are kept as file paths, and --report-junit is accepted
    // only here.
    if (options.test) {
        if (!options.recordPath.isEmpty() || options.summary || options.hex)
            return {CommandLineOutcome::UsageError,
                    QStringLiteral("--test does not go with --record, --repeat or --hex")};
        if (texts.isEmpty())
            return {CommandLineOutcome::UsageError, QStringLiteral("no script FILE given")};
        options.scriptFiles = texts;
        return {};
    }
    if (!options.junitPath.isEmpty())
        return {CommandLineOutcome::UsageError, QStringLiteral("--report-junit needs --test")};
    if (texts.isEmpty())
        return {CommandLineOutcome::UsageError, QStringLiteral("no REQUEST given")};
    // Each request is encoded to local 8-bit bytes, then ConvertConsoleText turns "~" notation
    // into the NUL-separated bytes that go on the wire.
    for (const QString &text : texts)
        options.requests.append(ConvertConsoleText(text.toLocal8Bit()));
    return {};
}
