/*
 * Runs parsed test scripts against the server and reports each request. LoadScripts parses every
 * file first and stops at the first one that is unreadable or malformed. RunScripts then hands
 * each file to a FileRunner, which walks the steps, applies the directives to its connection and
 * timeouts, and for each send evaluates the check and capture steps that follow it. Each request's
 * result is printed as it finishes and collected into a FileResult. Statuses combine through
 * WorseStatus, and the totals line and the optional JUnit report come after all files.
 */
#include "scriptrun.h"

#include "junitreport.h"
#include "script/scriptprinter.h"
#include "script/scripttext.h"
#include "scriptconnection.h"
#include "sendrun.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// Longest request text shown in a result line.
constexpr int kRequestChars = 60;

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Writes the UTF-8 bytes directly, with no locale conversion.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The checks and captures of a send: the steps after it up to the next
// directive of another kind.
qsizetype CheckSpan(const Script &script, qsizetype send)
{
    // For the steps send, check, capture, pause starting at index 0, this returns 3, the index of
    // the pause.
    qsizetype end = send + 1;
    while (end < script.steps.size() && (script.steps[end].kind == ScriptStep::Kind::Check ||
                                         script.steps[end].kind == ScriptStep::Kind::Capture))
        ++end;
    return end;
}

QString EndingName(AnswerEnding ending)
{
    switch (ending) {
    case AnswerEnding::Complete:
        return QStringLiteral("complete");
    case AnswerEnding::ServerClosed:
        return QStringLiteral("closed by the server");
    case AnswerEnding::Reset:
        return QStringLiteral("reset by the server");
    case AnswerEnding::TimedOut:
        return QStringLiteral("not complete within the time limit");
    }
    // Only reached for a value outside the listed ones.
    return {};
}

// Orders exit codes by severity: a failed connection ranks worst, then an incomplete answer, then
// a failed check. Every other code ranks 0.
int Rank(int status)
{
    switch (status) {
    case SendExit::ConnectionFailed:
        return 3;
    case SendExit::AnswerIncomplete:
        return 2;
    case SendExit::CheckFailed:
        return 1;
    default:
        return 0;
    }
}

void PrintResult(std::FILE *out, const QString &path, const RequestResult &result)
{
    // "ok" is padded to the width of "FAIL" so the columns line up.
    const bool ok = result.verdict == RequestResult::Verdict::Passed;
    Print(out, QStringLiteral("%1 %2:%3  %4 ms  %5\n")
                   .arg(ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), path)
                   .arg(result.line)
                   .arg(QString::number(result.elapsedMs, 'f', 3))
                   .arg(result.request));
    for (const RequestFailure &failure : result.failures) {
        QString detail = QStringLiteral("       %1\n         ").arg(failure.check);
        if (!failure.outcome.expected.isEmpty())
            detail += QStringLiteral("expected %1, ").arg(failure.outcome.expected);
        detail += QStringLiteral("observed %1").arg(failure.outcome.observed);
        if (failure.outcome.answerLine > 0)
            detail += QStringLiteral(" (answer line %1)").arg(failure.outcome.answerLine);
        Print(out, detail + QLatin1Char('\n'));
    }
}

class FileRunner
{
public:
    // The connect timeout stays at the command-line value, while Timeout steps change only
    // m_timeoutMs, the wait for answers.
    FileRunner(const ScriptFile &file, const SendOptions &options, std::FILE *out)
        : m_file(file), m_out(out), m_host(options.host), m_port(options.port),
          m_timeoutMs(options.timeoutMs), m_connectTimeoutMs(options.timeoutMs)
    {
        m_result.path = file.path;
    }
    FileResult run();

private:
    // Returns false when the rest of the file cannot run.
    bool send(qsizetype index, qsizetype end);
    void judge(qsizetype index, qsizetype end, RequestResult &result);
    void finish(RequestResult result, int status);
    void notRun(qsizetype from);

    const ScriptFile &m_file;
    std::FILE *m_out;
    FileResult m_result;
    ScriptConnection m_connection;
    ScriptVariables m_variables;
    QString m_host;
    quint16 m_port;
    qint64 m_timeoutMs;
    int m_connectTimeoutMs;
    // The next send opens the connection: at the start, and after connect
    // or reconnect. A connection the server or a close ended stays closed.
    bool m_openBeforeSend = true;
};

// Walks the steps in order. A send consumes its check span, and a send that returns false stops
// the file. The connection is closed when the file ends.
FileResult FileRunner::run()
{
    QElapsedTimer clock;
    clock.start();
    const Script &script = m_file.script;
    for (qsizetype i = 0; i < script.steps.size(); ++i) {
        const ScriptStep &step = script.steps[i];
        switch (step.kind) {
        case ScriptStep::Kind::Timeout:
            m_timeoutMs = step.number;
            break;
        case ScriptStep::Kind::Pause:
            m_connection.pause(int(step.number));
            break;
        case ScriptStep::Kind::Close:
            m_connection.close();
            m_openBeforeSend = false;
            break;
        // A connect with a host moves to the new target. Without a host it only marks the
        // connection to be reopened: open closes any current connection first, so the next send
        // connects anew either way.
        case ScriptStep::Kind::Connect:
            if (!step.host.isEmpty()) {
                m_host = step.host;
                m_port = step.port;
                m_connection.close();
            }
            m_openBeforeSend = true;
            break;
        case ScriptStep::Kind::Reconnect:
            m_connection.close();
            m_openBeforeSend = true;
            break;
        case ScriptStep::Kind::Send: {
            const qsizetype end = CheckSpan(script, i);
            if (!send(i, end)) {
                // The remaining sends are recorded as not run, and i set to the size ends the
                // loop.
                notRun(end);
                i = script.steps.size();
                break;
            }
            // The loop's ++i then lands on the first step after the span.
            i = end - 1;
            break;
        }
        // Reached only for checks and captures that are not part of a send's span, for example
        // after a timeout line; they are skipped.
        case ScriptStep::Kind::Check:
        case ScriptStep::Kind::Capture:
            break;
        }
    }
    m_connection.close();
    m_result.totalMs = double(clock.nsecsElapsed()) / 1e6;
    return m_result;
}

bool FileRunner::send(qsizetype index, qsizetype end)
{
    const ScriptStep &step = m_file.script.steps[index];
    RequestResult result;
    result.line = m_file.script.lines[index];
    QString missing;
    // A non-empty missing value fails the request without sending it. The connection is left as it
    // was and the file goes on.
    QByteArray request = FillText(step.text, m_variables, &missing);
    result.request = ShortWireText(request, kRequestChars);
    result.verdict = RequestResult::Verdict::Failed;
    if (!missing.isEmpty()) {
        result.failures.append({QStringLiteral("{{%1}}").arg(missing),
                                {false, QStringLiteral("a captured value"),
                                 QStringLiteral("none: its capture found nothing"), 0}});
        finish(result, SendExit::CheckFailed);
        return true;
    }
    // The request must fit in pad bytes and is filled with zero bytes up to exactly pad: pad=10
    // and a 7-byte request add 3 zeros.
    if (step.pad > 0 && request.size() > step.pad) {
        result.failures.append({QStringLiteral("pad=%1").arg(step.pad),
                                {false, QStringLiteral("at most %1 bytes").arg(step.pad),
                                 QStringLiteral("%1 bytes").arg(request.size()), 0}});
        finish(result, SendExit::CheckFailed);
        return true;
    }
    if (step.pad > 0)
        request.append(QByteArray(step.pad - request.size(), '\0'));

    if (m_openBeforeSend) {
        // Cleared before opening, so later sends use this connection. A failed open stops the file
        // anyway.
        m_openBeforeSend = false;
        const QString error = m_connection.open(m_host, m_port, m_connectTimeoutMs);
        if (!error.isEmpty()) {
            result.verdict = RequestResult::Verdict::Error;
            result.failures.append({QStringLiteral("connect"), {false, QString(), error, 0}});
            finish(result, SendExit::ConnectionFailed);
            return false;
        }
    } else if (!m_connection.isOpen()) {
        result.verdict = RequestResult::Verdict::Error;
        result.failures.append(
            {QStringLiteral("connection"),
             {false, QStringLiteral("open"),
              QStringLiteral("closed (a reconnect line before this send opens a new one)"), 0}});
        finish(result, SendExit::ConnectionFailed);
        return false;
    }

    QList<ScriptCheck> checks;
    // A send's own number overrides the script timeout, and a silence check replaces both with its
    // largest number: silence checks of 200 and 500 give a 500 ms wait.
    qint64 waitMs = step.number > 0 ? step.number : m_timeoutMs;
    qint64 silence = 0;
    for (qsizetype i = index + 1; i < end; ++i) {
        const ScriptStep &s = m_file.script.steps[i];
        if (s.kind != ScriptStep::Kind::Check)
            continue;
        checks.append(s.check);
        if (s.check.kind == ScriptCheck::Kind::Silence)
            silence = std::max(silence, s.check.number);
    }
    if (silence > 0)
        waitMs = silence;
    result.answer = m_connection.exchange(request, int(waitMs));
    result.elapsedMs = result.answer.elapsedMs;
    // An answer that did not complete is an error that stops the file, unless the checks accept
    // that ending, as ExpectsEnding decides.
    if (result.answer.ending != AnswerEnding::Complete && !ExpectsEnding(checks)) {
        result.verdict = RequestResult::Verdict::Error;
        result.failures.append({QStringLiteral("answer"),
                                {false, QStringLiteral("complete within %1 ms").arg(waitMs),
                                 EndingName(result.answer.ending) +
                                     QStringLiteral(" after %1 lines").arg(result.answer.lineCount),
                                 0}});
        finish(result, SendExit::AnswerIncomplete);
        return false;
    }
    judge(index, end, result);
    return true;
}

void FileRunner::judge(qsizetype index, qsizetype end, RequestResult &result)
{
    // Checks and captures run in script order. Each one that does not pass is labeled with the
    // step's printed text.
    for (qsizetype i = index + 1; i < end; ++i) {
        const ScriptStep &step = m_file.script.steps[i];
        const CheckOutcome outcome =
            step.kind == ScriptStep::Kind::Check
                ? EvaluateCheck(step.check, result.answer, m_variables)
                : EvaluateCapture(step.capture, result.answer, m_variables);
        if (!outcome.passed)
            result.failures.append({PrintScriptStep(step), outcome});
    }
    const bool passed = result.failures.isEmpty();
    result.verdict = passed ? RequestResult::Verdict::Passed : RequestResult::Verdict::Failed;
    // Only a failure's answer is reported; a long run keeps no others.
    if (passed)
        result.answer.lines.clear();
    finish(std::move(result), passed ? int(SendExit::Ok) : int(SendExit::CheckFailed));
}

void FileRunner::finish(RequestResult result, int status)
{
    PrintResult(m_out, m_file.path, result);
    std::fflush(m_out);
    // The file's status keeps the worst status seen so far.
    m_result.status = WorseStatus(m_result.status, status);
    m_result.requests.append(std::move(result));
}

// Records each remaining send with only its line and its unfilled text cut to 60 characters.
// Nothing is printed for these.
void FileRunner::notRun(qsizetype from)
{
    for (qsizetype i = from; i < m_file.script.steps.size(); ++i) {
        const ScriptStep &step = m_file.script.steps[i];
        if (step.kind != ScriptStep::Kind::Send)
            continue;
        RequestResult result;
        result.line = m_file.script.lines[i];
        result.request = PrintScriptText(step.text).left(kRequestChars);
        m_result.requests.append(result);
    }
}

} // namespace

int WorseStatus(int a, int b)
{
    // On equal rank the first argument wins.
    return Rank(b) > Rank(a) ? b : a;
}

// Stops at the first file that cannot be read or parsed, with "path:line: message" for a parse
// error. Files loaded before it stay appended.
bool LoadScripts(const QStringList &paths, QList<ScriptFile> &files, QString &error)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
            return false;
        }
        const ScriptParseResult parsed = ParseScript(file.readAll());
        if (!parsed.ok()) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(parsed.errorLine).arg(parsed.error);
            return false;
        }
        files.append({path, parsed.script});
    }
    return true;
}

FileResult RunScriptFile(const ScriptFile &file, const SendOptions &options, std::FILE *out)
{
    return FileRunner(file, options, out).run();
}

int RunScripts(const SendOptions &options, std::FILE *out, std::FILE *err)
{
    QList<ScriptFile> files;
    QString error;
    // A load error ends the run with the Usage code before any file runs.
    if (!LoadScripts(options.scriptFiles, files, error)) {
        Print(err, QStringLiteral("fareprobe-send: %1\n").arg(error));
        return SendExit::Usage;
    }
    QList<FileResult> results;
    int status = SendExit::Ok;
    qsizetype passed = 0;
    qsizetype failed = 0;
    qsizetype notRun = 0;
    for (const ScriptFile &file : files) {
        results.append(RunScriptFile(file, options, out));
        status = WorseStatus(status, results.last().status);
        for (const RequestResult &request : results.last().requests) {
            if (request.verdict == RequestResult::Verdict::Passed)
                ++passed;
            else if (request.verdict == RequestResult::Verdict::NotRun)
                ++notRun;
            else
                ++failed;
        }
    }
    QString totals = QStringLiteral("%1 passed, %2 failed").arg(passed).arg(failed);
    if (notRun > 0)
        totals += QStringLiteral(", %1 not run").arg(notRun);
    Print(out, totals + QStringLiteral(" (requests)\n"));
    std::fflush(out);
    if (!options.junitPath.isEmpty()) {
        const QString written = WriteJUnitReport(options.junitPath, results);
        if (!written.isEmpty()) {
            Print(err, QStringLiteral("fareprobe-send: %1\n").arg(written));
            // A report that cannot be written turns an Ok run into a Usage exit, but a run that
            // already failed keeps its own, worse status.
            return status == SendExit::Ok ? SendExit::Usage : status;
        }
    }
    return status;
}
