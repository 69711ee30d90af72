/*
 * Builds a regression script from recorded exchanges. RecordScript skips empty requests and hands
 * each remaining exchange to AddExchange. AddExchange appends a send step from RecordedSend, then
 * check steps built with CheckStep and Figure. The finished Script is printed by PrintScript after
 * an optional "#" header. An exchange counts as the first while the script still has no steps.
 */
#include "script/scriptrecorder.h"

#include "script/scriptprinter.h"

namespace {

ScriptStep CheckStep(const ScriptCheck &check)
{
    ScriptStep step;
    step.kind = ScriptStep::Kind::Check;
    step.check = check;
    return step;
}

ScriptCheck Figure(ScriptCheck::Kind kind, Compare compare, qint64 number)
{
    ScriptCheck check;
    check.kind = kind;
    check.compare = compare;
    check.number = number;
    return check;
}

void AddExchange(Script &script, const RecordedExchange &exchange, bool first)
{
    // No reconnect is written ahead of the first send of the script, even when that exchange was
    // recorded on a new connection.
    if (exchange.reconnectBefore && !first) {
        ScriptStep reconnect;
        reconnect.kind = ScriptStep::Kind::Reconnect;
        script.steps.append(reconnect);
    }
    script.steps.append(RecordedSend(exchange.request));
    // A complete ending is left unchecked; any other ending gets an end check right after the
    // send.
    if (exchange.ending != AnswerEnding::Complete) {
        ScriptCheck ending;
        ending.kind = ScriptCheck::Kind::Ending;
        ending.ending = exchange.ending;
        script.steps.append(CheckStep(ending));
    }
    script.steps.append(
        CheckStep(Figure(ScriptCheck::Kind::Lines, Compare::Equal, exchange.lineCount)));
    if (exchange.answerHeld) {
        for (qsizetype i = 0; i < exchange.answerLines.size(); ++i) {
            // A field inside an answer is never empty; an empty one ends it.
            if (exchange.answerLines[i].isEmpty())
                continue;
            ScriptCheck line;
            line.kind = ScriptCheck::Kind::Text;
            line.line = int(i + 1);
            line.match = TextMatch::Is;
            line.text = {TextPiece{exchange.answerLines[i], {}}};
            script.steps.append(CheckStep(line));
        }
    } else {
        script.steps.append(
            CheckStep(Figure(ScriptCheck::Kind::Bytes, Compare::Equal, exchange.answerBytes)));
    }
    // The elapsed bound is added only for a complete answer whose time is known, that is,
    // elapsedMs is not -1.
    if (exchange.ending == AnswerEnding::Complete && exchange.elapsedMs >= 0)
        script.steps.append(CheckStep(Figure(ScriptCheck::Kind::Elapsed, Compare::Less,
                                             RecordedTimeBound(exchange.elapsedMs))));
}

} // namespace

qint64 RecordedTimeBound(qint64 elapsedMs)
{
    // Example: 250 ms becomes 2500, rounded up to 3000. 40 ms becomes 400, raised to 1000, and 0
    // ms also gives 1000. The result never exceeds kMaxScriptMs.
    const qint64 generous = std::max<qint64>(1000, elapsedMs * 10);
    return std::min(kMaxScriptMs, (generous + 999) / 1000 * 1000);
}

ScriptStep RecordedSend(const QByteArray &request)
{
    ScriptStep step;
    step.kind = ScriptStep::Kind::Send;
    qsizetype used = request.size();
    // used ends just after the last non-NUL byte, and kept adds back up to two NULs. Example:
    // "A~B~~~~~" (8 bytes) gives used 3 and kept 5, so pad=8 with text "A~B~~". A request with at
    // most two trailing NULs has kept equal to its size and is sent whole. So is one longer than
    // kMaxPadBytes.
    while (used > 0 && request[used - 1] == '\0')
        --used;
    // The message keeps its own closing NULs; the zeros after them are padding.
    const qsizetype kept = std::min(request.size(), used + 2);
    if (kept < request.size() && request.size() <= kMaxPadBytes) {
        step.pad = int(request.size());
        step.text = {TextPiece{request.first(kept), {}}};
    } else {
        step.text = {TextPiece{request, {}}};
    }
    return step;
}

QString RecordScript(const QList<RecordedExchange> &exchanges, const QString &comment)
{
    QString header;
    if (!comment.isEmpty()) {
        // An empty comment line becomes a bare "#" rather than "# ", and a blank line separates
        // the header from the steps.
        for (const QString &line : comment.split(QLatin1Char('\n')))
            header += (line.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + line) +
                      QLatin1Char('\n');
        header += QLatin1Char('\n');
    }
    Script script;
    for (qsizetype i = 0; i < exchanges.size(); ++i) {
        // A request of no bytes put nothing on the wire to repeat.
        if (exchanges[i].request.isEmpty())
            continue;
        AddExchange(script, exchanges[i], script.steps.isEmpty());
    }
    return header + PrintScript(script);
}
