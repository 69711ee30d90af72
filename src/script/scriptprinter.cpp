/*
 * Turns a parsed script back into its text form, one directive per line. PrintScript walks the
 * steps and hands each one to PrintScriptStep. PrintScriptStep spells the simple directives itself
 * and passes checks to PrintScriptCheck. Request and answer texts go through PrintScriptText, and
 * the small helpers supply the fixed words of comparisons, endings, matches and line scopes. No
 * state is kept between calls.
 */
#include "script/scriptprinter.h"

#include "script/scripttext.h"

QString CompareText(Compare compare)
{
    switch (compare) {
    case Compare::Equal:
        return {};
    case Compare::Less:
        return QStringLiteral("< ");
    case Compare::LessOrEqual:
        return QStringLiteral("<= ");
    case Compare::Greater:
        return QStringLiteral("> ");
    case Compare::GreaterOrEqual:
        return QStringLiteral(">= ");
    }
    // Reached only for a value outside the listed enumerators, and the caller then gets an empty
    // word.
    return {};
}

QString EndingText(AnswerEnding ending)
{
    switch (ending) {
    case AnswerEnding::Complete:
        return QStringLiteral("complete");
    case AnswerEnding::ServerClosed:
        return QStringLiteral("closed");
    case AnswerEnding::Reset:
        return QStringLiteral("reset");
    case AnswerEnding::TimedOut:
        return QStringLiteral("timeout");
    }
    return {};
}

namespace {

QString MatchText(TextMatch match)
{
    switch (match) {
    case TextMatch::Is:
        return QStringLiteral("is");
    case TextMatch::Contains:
        return QStringLiteral("contains");
    case TextMatch::Starts:
        return QStringLiteral("starts");
    case TextMatch::Ends:
        return QStringLiteral("ends");
    case TextMatch::Matches:
        return QStringLiteral("matches");
    }
    return {};
}

// The line number is used only for LineScope::One; the other scopes ignore it.
QString LinesText(LineScope scope, int line)
{
    switch (scope) {
    case LineScope::One:
        return QStringLiteral("line %1").arg(line);
    case LineScope::Any:
        return QStringLiteral("any line");
    case LineScope::Every:
        return QStringLiteral("every line");
    }
    return {};
}

// A request that begins like a send option has its first character escaped.
QString RequestText(const ScriptText &text)
{
    // A printed request beginning "pad=" or "timeout=" has the spelling of a send option.
    // Replacing its first character with the \x70 or \x74 escape keeps the same byte, which
    // ParseScriptText turns back into that letter, while the text no longer starts with the option
    // word.
    QString printed = PrintScriptText(text);
    if (printed.startsWith(QLatin1String("pad=")))
        printed.replace(0, 1, QStringLiteral("\\x70"));
    else if (printed.startsWith(QLatin1String("timeout=")))
        printed.replace(0, 1, QStringLiteral("\\x74"));
    return printed;
}

} // namespace

QString PrintScriptCheck(const ScriptCheck &check)
{
    const QString expect = QStringLiteral("expect ");
    switch (check.kind) {
    case ScriptCheck::Kind::Lines:
        return expect + QStringLiteral("lines ") + CompareText(check.compare) +
               QString::number(check.number);
    case ScriptCheck::Kind::Bytes:
        return expect + QStringLiteral("bytes ") + CompareText(check.compare) +
               QString::number(check.number);
    case ScriptCheck::Kind::Elapsed:
        return expect + QStringLiteral("elapsed ") + CompareText(check.compare) +
               QString::number(check.number);
    case ScriptCheck::Kind::Ending:
        return expect + QStringLiteral("end ") + EndingText(check.ending);
    case ScriptCheck::Kind::Silence:
        return expect + QStringLiteral("silence ") + QString::number(check.number);
    case ScriptCheck::Kind::Text:
        // A Matches check writes its pattern as it stands, outside the byte notation. The other
        // matches write their text through PrintScriptText, so NULs, escapes and {{name}} places
        // survive.
        return expect + LinesText(check.scope, check.line) + QLatin1Char(' ') +
               MatchText(check.match) + QLatin1Char(' ') +
               (check.match == TextMatch::Matches ? check.pattern : PrintScriptText(check.text));
    }
    return {};
}

QString PrintScriptStep(const ScriptStep &step)
{
    switch (step.kind) {
    case ScriptStep::Kind::Timeout:
        return QStringLiteral("timeout ") + QString::number(step.number);
    case ScriptStep::Kind::Pause:
        return QStringLiteral("pause ") + QString::number(step.number);
    case ScriptStep::Kind::Connect:
        // A step with no host prints the bare directive; the port is printed only alongside a
        // host.
        return step.host.isEmpty()
                   ? QStringLiteral("connect")
                   : QStringLiteral("connect %1 %2").arg(step.host, QString::number(step.port));
    case ScriptStep::Kind::Reconnect:
        return QStringLiteral("reconnect");
    case ScriptStep::Kind::Close:
        return QStringLiteral("close");
    case ScriptStep::Kind::Send: {
        QString line = QStringLiteral("send ");
        // Options appear only when positive, always in the order pad then timeout. For a send,
        // number holds the timeout, so 0 writes none. Example: pad 64 and number 500 give "send
        // pad=64 timeout=500 " followed by the request.
        if (step.pad > 0)
            line += QStringLiteral("pad=%1 ").arg(step.pad);
        if (step.number > 0)
            line += QStringLiteral("timeout=%1 ").arg(step.number);
        return line + RequestText(step.text);
    }
    case ScriptStep::Kind::Check:
        return PrintScriptCheck(step.check);
    case ScriptStep::Kind::Capture:
        return QStringLiteral("capture %1 %2 %3")
            .arg(step.capture.name, LinesText(step.capture.scope, step.capture.line),
                 step.capture.pattern);
    }
    return {};
}

QString PrintScript(const Script &script)
{
    QString out;
    for (const ScriptStep &step : script.steps) {
        // A send starts a paragraph of its own, so each request and its
        // checks read as one block.
        if (step.kind == ScriptStep::Kind::Send && !out.isEmpty())
            out += QLatin1Char('\n');
        out += PrintScriptStep(step) + QLatin1Char('\n');
    }
    return out;
}
