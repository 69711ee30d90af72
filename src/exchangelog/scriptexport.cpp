/*
 * Turns chosen log entries into recorded exchanges for a test script. ExportExchanges walks the
 * indexes in order and also scans every unselected entry between them for Connected events, so a
 * reconnect is marked even when its event was not chosen. Requests whose write failed or whose
 * bytes the log dropped are counted and left out. Each remaining request goes through Recorded,
 * which takes the wire bytes, the held answer split into lines and an ending a script can check.
 * ExchangesScript adds a comment with those counts and passes the result to RecordScript. The scan
 * cursor only moves forward, so the indexes must ascend.
 */
#include "exchangelog/scriptexport.h"

namespace {

using Ending = ExchangeEntry::Ending;

// How the answer ended, as a script can check it. A request whose answer had
// not ended when the next one went out got no complete answer in time; a
// close request is answered by the server closing.
AnswerEnding ScriptEnding(const ExchangeEntry &entry)
{
    switch (entry.ending) {
    case Ending::Complete:
        return AnswerEnding::Complete;
    case Ending::ServerClosed:
        return AnswerEnding::ServerClosed;
    case Ending::Reset:
        return AnswerEnding::Reset;
    case Ending::ClosedHere:
        // The ServerClosed case applies only if not a single answer byte came back. A close
        // request that got some bytes before this side closed counts as a timeout.
        if (entry.answerBytes == 0 && entry.request.startsWith("##CLOSECONNECTION"))
            return AnswerEnding::ServerClosed;
        return AnswerEnding::TimedOut;
    // Waiting, Replaced and WriteFailed all fall through to TimedOut below. ExportExchanges drops
    // WriteFailed entries before calling Recorded, so only the first two reach this point from
    // there.
    case Ending::Waiting:
    case Ending::Replaced:
    case Ending::WriteFailed:
        break;
    }
    return AnswerEnding::TimedOut;
}

RecordedExchange Recorded(const ExchangeEntry &entry)
{
    RecordedExchange exchange;
    exchange.request = entry.wireRequest();
    exchange.answerHeld = entry.answerHeld;
    if (entry.answerHeld)
        exchange.answerLines = AnswerLines(entry.answer());
    // With the answer held, the count is the number of parsed lines, so it agrees with the checks.
    // With the answer dropped, only the entry's own line figure is left.
    exchange.lineCount = entry.answerHeld ? exchange.answerLines.size() : entry.lines;
    exchange.answerBytes = entry.answerBytes;
    exchange.ending = ScriptEnding(entry);
    // This is -1 when no answer end was recorded.
    exchange.elapsedMs = entry.endMs;
    return exchange;
}

} // namespace

ScriptExport ExportExchanges(const ExchangeLog &log, const QList<qsizetype> &indexes)
{
    ScriptExport out;
    // Events before the first selected index are never scanned, so they cannot mark a reconnect.
    // Example: with indexes {3, 7} and a Connected event at 5, the scan of 4..6 sets the flag, and
    // the exchange at 7 gets reconnectBefore.
    qsizetype scanned = indexes.isEmpty() ? 0 : indexes.first();
    bool connectedSince = false;
    for (const qsizetype index : indexes) {
        // A connection opened since the last request exported, selected or
        // not, is a reconnect in the script.
        for (; scanned < index; ++scanned) {
            const ExchangeEntry &e = log.at(scanned);
            if (e.kind == ExchangeEntry::Kind::Event &&
                e.event == ExchangeObserver::Event::Connected)
                connectedSince = true;
        }
        // Moves past the selected entry itself, because the code below judges it.
        scanned = index + 1;
        const ExchangeEntry &entry = log.at(index);
        if (entry.kind == ExchangeEntry::Kind::Event) {
            connectedSince = connectedSince || entry.event == ExchangeObserver::Event::Connected;
            continue;
        }
        // Unrequested entries are skipped without being counted in either tally.
        if (entry.kind != ExchangeEntry::Kind::Request)
            continue;
        if (entry.ending == Ending::WriteFailed) {
            ++out.writeFailed;
            continue;
        }
        if (!entry.requestHeld) {
            ++out.requestsDropped;
            continue;
        }
        RecordedExchange exchange = Recorded(entry);
        exchange.reconnectBefore = connectedSince;
        // The flag is cleared so that only the first exported request after a new connection
        // carries the reconnect mark.
        connectedSince = false;
        out.exchanges.append(exchange);
    }
    return out;
}

QString ExchangesScript(const ExchangeLog &log, const QList<qsizetype> &indexes)
{
    const ScriptExport out = ExportExchanges(log, indexes);
    QString comment = QStringLiteral("Exported from the exchange log of Fare Probe: %1 requests.")
                          .arg(out.exchanges.size());
    // Each "Left out" line appears only when its count is above zero.
    if (out.writeFailed > 0)
        comment +=
            QStringLiteral("\nLeft out: %1 requests whose write failed.").arg(out.writeFailed);
    if (out.requestsDropped > 0)
        comment += QStringLiteral("\nLeft out: %1 requests the log's memory bound no longer held.")
                       .arg(out.requestsDropped);
    return RecordScript(out.exchanges, comment);
}
