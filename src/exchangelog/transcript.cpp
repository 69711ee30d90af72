/*
 * Renders log entries as text for people. RequestNotation passes the request bytes through
 * WireToText and shows NULs as "~". FiguresText puts the sizes and timings on one line. Transcript
 * writes, for each selected entry, a head line, the request, the figures and the held answer
 * lines, with a blank line after each entry. Event entries get their head line only.
 */
#include "exchangelog/transcript.h"

#include "session/wiretext.h"

namespace {

QString Ms(qint64 ms)
{
    // firstByteMs and endMs start at -1 until they are recorded, and a negative value shows as
    // "-".
    return ms < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(ms);
}

QString HeadLine(const ExchangeEntry &entry)
{
    const QString head = QStringLiteral("#%1  %2  connection %3  ")
                             .arg(entry.number)
                             .arg(entry.timeOfDay.toString(QStringLiteral("HH:mm:ss.zzz")))
                             .arg(entry.connection);
    if (entry.kind == ExchangeEntry::Kind::Event)
        return head + EventText(entry);
    return head + EndingText(entry.ending);
}

} // namespace

QString RequestNotation(const ExchangeEntry &entry, qsizetype maxChars)
{
    QByteArray shown = entry.request;
    // The difference between bytes written and bytes kept is the zero padding, but only while the
    // request is held. Example: 20 bytes written with 15 kept gives 5 zeros. Two of them are shown
    // as "~~" and the other three as "(+3 zero bytes)".
    const qint64 zeros = entry.requestBytes - entry.request.size();
    if (entry.requestHeld)
        shown.append(QByteArray(std::min<qint64>(zeros, 2), '\0'));
    QString text = WireToText(shown);
    // Every NUL that reaches the text, whether a closing one or one inside the request, shows as
    // "~".
    text.replace(QChar(0), QLatin1Char('~'));
    if (!entry.requestHeld)
        text += QStringLiteral(" … (request no longer held, %1 bytes)").arg(entry.requestBytes);
    else if (zeros > 2)
        text += QStringLiteral(" (+%1 zero bytes)").arg(zeros - 2);
    // The cut counts the suffix too, so a long request can lose its zero-byte or no-longer-held
    // note.
    if (maxChars > 0 && text.size() > maxChars)
        text = text.first(maxChars) + QChar(0x2026);
    return text;
}

QString FiguresText(const ExchangeEntry &entry)
{
    return QStringLiteral("written %1 bytes, first byte %2, end %3, answer %4 bytes, %5 lines, "
                          "%6 receives")
        .arg(entry.requestBytes)
        .arg(Ms(entry.firstByteMs), Ms(entry.endMs))
        .arg(entry.answerBytes)
        .arg(entry.lines)
        .arg(entry.receives);
}

QByteArray Transcript(const ExchangeLog &log, const QList<qsizetype> &indexes)
{
    QByteArray text;
    for (const qsizetype index : indexes) {
        const ExchangeEntry &entry = log.at(index);
        text += HeadLine(entry).toUtf8() + '\n';
        // Events carry no request or answer, so only their head line and the separating blank line
        // are written.
        if (entry.kind == ExchangeEntry::Kind::Event) {
            text += '\n';
            continue;
        }
        if (entry.kind == ExchangeEntry::Kind::Request)
            text += "> " + RequestNotation(entry).toUtf8() + '\n';
        else
            text += "> (no request: the server sent this on its own)\n";
        text += "  " + FiguresText(entry).toUtf8() + '\n';
        // A dropped answer leaves only its line count, so that count is printed in place of the
        // lines.
        if (!entry.answerHeld) {
            text += QStringLiteral("  (answer no longer held: the log's memory bound dropped "
                                   "it; %1 lines)\n")
                        .arg(entry.lines)
                        .toUtf8();
        } else {
            for (const QByteArray &line : AnswerLines(entry.answer()))
                text += "< " + WireToText(line).toUtf8() + '\n';
        }
        text += '\n';
    }
    return text;
}
