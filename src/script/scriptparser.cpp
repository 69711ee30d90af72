/*
 * Parses a script's bytes line by line into steps. ParseScript splits and decodes each line, skips
 * blank and # lines and hands the rest to a Reader, which dispatches on the first word and takes
 * operands through a Cursor. Every fault is thrown as a Fault and caught in ParseScript, which
 * stops at the first bad line with its message and number. Across lines the Reader keeps whether a
 * send has come, since expect and capture need one before them, and the names captured so far, so
 * a {{name}} is accepted only after an earlier capture line defines it.
 */
#include "script/scriptparser.h"

#include "script/scripttext.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Words of one directive line, taken from the left; the last operand of most
// directives is the rest of the line.
class Cursor
{
public:
    explicit Cursor(QStringView line) : m_rest(line) {}
    // At the end of the line this returns an empty view, which callers then reject as a bad number
    // or an unknown word.
    QStringView word()
    {
        skipBlanks();
        qsizetype n = 0;
        while (n < m_rest.size() && !IsBlank(m_rest[n]))
            ++n;
        const QStringView w = m_rest.first(n);
        m_rest = m_rest.sliced(n);
        return w;
    }
    // Works on a copy, so this cursor stays where it was.
    QStringView peek() const { return Cursor(*this).word(); }
    QStringView rest()
    {
        skipBlanks();
        const QStringView r = m_rest;
        m_rest = {};
        return r;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_rest.isEmpty();
    }

private:
    void skipBlanks()
    {
        while (!m_rest.isEmpty() && IsBlank(m_rest.front()))
            m_rest = m_rest.sliced(1);
    }
    QStringView m_rest;
};

// Thrown only inside this file, to leave a line at its first fault.
struct Fault
{
    QString message;
};

[[noreturn]] void Fail(const QString &message)
{
    throw Fault{message};
}

// An empty word fails to parse, so a missing operand gets the same message as a malformed one;
// both bounds are inclusive.
qint64 Number(QStringView word, const char *what, qint64 lowest, qint64 highest)
{
    bool ok = false;
    const qint64 value = word.toLongLong(&ok);
    if (!ok || value < lowest || value > highest)
        Fail(QStringLiteral("expected %1, a whole number from %2 to %3, found \"%4\"")
                 .arg(QLatin1String(what))
                 .arg(lowest)
                 .arg(highest)
                 .arg(word));
    return value;
}

void ExpectEnd(Cursor &cursor)
{
    if (!cursor.atEnd())
        Fail(QStringLiteral("expected the end of the line, found \"%1\"").arg(cursor.rest()));
}

ScriptText Text(QStringView text, const char *what)
{
    if (text.isEmpty())
        Fail(QStringLiteral("expected %1").arg(QLatin1String(what)));
    ScriptText out;
    QString error;
    if (!ParseScriptText(text, out, error))
        Fail(error);
    return out;
}

QString Pattern(QStringView text)
{
    if (text.isEmpty())
        Fail(QStringLiteral("expected a regular expression"));
    // Places are filled with escaped values at run time; a stand-in shows
    // now whether the rest is a valid expression.
    QString probe = text.toString();
    // "fare={{f}}(\d+)" is checked as "fare=x(\d+)"; the returned text keeps the place, since its
    // value is known only at run time.
    if (probe.contains(QLatin1String("{{")))
        probe.replace(QRegularExpression(QStringLiteral("\\{\\{[A-Za-z_][A-Za-z0-9_]*\\}\\}")),
                      QStringLiteral("x"));
    const QRegularExpression re(probe);
    if (!re.isValid())
        Fail(QStringLiteral("expected a regular expression: %1 at offset %2")
                 .arg(re.errorString())
                 .arg(re.patternErrorOffset()));
    return text.toString();
}

Compare CompareOperator(Cursor &cursor)
{
    static const QList<std::pair<QLatin1String, Compare>> operators = {
        {QLatin1String("<="), Compare::LessOrEqual},
        {QLatin1String(">="), Compare::GreaterOrEqual},
        {QLatin1String("<"), Compare::Less},
        {QLatin1String(">"), Compare::Greater},
        {QLatin1String("="), Compare::Equal}};
    const QStringView next = cursor.peek();
    for (const auto &[text, compare] : operators) {
        if (next == text) {
            cursor.word();
            return compare;
        }
    }
    return Compare::Equal;
}

// "line N", "any line" or "every line" (the last only where allowed).
void Lines(Cursor &cursor, LineScope &scope, int &line, bool everyAllowed)
{
    const QStringView first = cursor.word();
    if (first == QLatin1String("line")) {
        scope = LineScope::One;
        const QStringView number = cursor.word();
        // Limited to a billion either way; 0 is refused because 1 is the first line and -1 the
        // last.
        line = int(Number(number, "a line number (1 the first, -1 the last)", -1'000'000'000,
                          1'000'000'000));
        if (line == 0)
            Fail(QStringLiteral("expected a line number: 1 is the first line, -1 the last"));
        return;
    }
    const bool any = first == QLatin1String("any");
    const bool every = everyAllowed && first == QLatin1String("every");
    // "every" is recognised only where allowed, so a capture's "every line" fails with the shorter
    // message.
    if ((any || every) && cursor.word() == QLatin1String("line")) {
        scope = any ? LineScope::Any : LineScope::Every;
        line = 1;
        return;
    }
    Fail(everyAllowed ? QStringLiteral("expected \"line N\", \"any line\" or \"every line\"")
                      : QStringLiteral("expected \"line N\" or \"any line\""));
}

ScriptCheck TextCheck(Cursor &cursor)
{
    ScriptCheck check;
    check.kind = ScriptCheck::Kind::Text;
    Lines(cursor, check.scope, check.line, true);
    static const QList<std::pair<QLatin1String, TextMatch>> matches = {
        {QLatin1String("is"), TextMatch::Is},
        {QLatin1String("contains"), TextMatch::Contains},
        {QLatin1String("starts"), TextMatch::Starts},
        {QLatin1String("ends"), TextMatch::Ends},
        {QLatin1String("matches"), TextMatch::Matches}};
    // The operand after the match word is the rest of the line, inner blanks included, so no
    // ExpectEnd follows.
    const QStringView word = cursor.word();
    for (const auto &[text, match] : matches) {
        if (word == text) {
            check.match = match;
            if (match == TextMatch::Matches)
                check.pattern = Pattern(cursor.rest());
            else
                check.text = Text(cursor.rest(), "the text to compare with");
            return check;
        }
    }
    Fail(QStringLiteral("expected is, contains, starts, ends or matches, found \"%1\"").arg(word));
}

AnswerEnding Ending(QStringView word)
{
    if (word == QLatin1String("complete"))
        return AnswerEnding::Complete;
    if (word == QLatin1String("closed"))
        return AnswerEnding::ServerClosed;
    if (word == QLatin1String("reset"))
        return AnswerEnding::Reset;
    if (word == QLatin1String("timeout"))
        return AnswerEnding::TimedOut;
    Fail(QStringLiteral("expected complete, closed, reset or timeout, found \"%1\"").arg(word));
}

ScriptCheck Check(Cursor &cursor)
{
    // Peeked, not taken, so TextCheck can read "line N", "any line" or "every line" itself; it
    // returns before ExpectEnd because its operand takes the rest of the line.
    const QStringView what = cursor.peek();
    ScriptCheck check;
    if (what == QLatin1String("lines") || what == QLatin1String("bytes") ||
        what == QLatin1String("elapsed")) {
        cursor.word();
        check.kind = what == QLatin1String("lines")   ? ScriptCheck::Kind::Lines
                     : what == QLatin1String("bytes") ? ScriptCheck::Kind::Bytes
                                                      : ScriptCheck::Kind::Elapsed;
        check.compare = CompareOperator(cursor);
        check.number = Number(cursor.word(), "a number", 0, kMaxScriptFigure);
    } else if (what == QLatin1String("end")) {
        cursor.word();
        check.kind = ScriptCheck::Kind::Ending;
        check.ending = Ending(cursor.word());
    } else if (what == QLatin1String("silence")) {
        cursor.word();
        check.kind = ScriptCheck::Kind::Silence;
        // Silence starts at 1 ms, so "silence 0" is refused, while figures may be 0.
        check.number = Number(cursor.word(), "a time in ms", 1, kMaxScriptMs);
    } else if (what == QLatin1String("line") || what == QLatin1String("any") ||
               what == QLatin1String("every")) {
        return TextCheck(cursor);
    } else {
        Fail(QStringLiteral("expected lines, bytes, elapsed, end, silence, line N, any line or "
                            "every line after expect, found \"%1\"")
                 .arg(what));
    }
    ExpectEnd(cursor);
    return check;
}

// Options before a request's text; a text that begins like one is written
// with its first character escaped.
void SendOptions(Cursor &cursor, ScriptStep &step)
{
    for (;;) {
        const QStringView word = cursor.peek();
        // Each option is taken once: a second "pad=" or "timeout=", like any other word, ends the
        // options and starts the request text. A malformed value such as "pad=x" fails instead.
        // "send pad=64 timeout=500 ..." gives pad 64 and a 500 ms limit.
        if (word.startsWith(QLatin1String("pad=")) && step.pad == 0) {
            step.pad = int(Number(word.sliced(4), "a request size in bytes", 1, kMaxPadBytes));
        } else if (word.startsWith(QLatin1String("timeout=")) && step.number == 0) {
            step.number = Number(word.sliced(8), "a time limit in ms", 1, kMaxScriptMs);
        } else {
            return;
        }
        cursor.word();
    }
}

class Reader
{
public:
    void line(QStringView text, int number);
    Script script;

private:
    // Keeps steps and lines the same length, one file line per step.
    void add(ScriptStep step, int number)
    {
        script.steps.append(std::move(step));
        script.lines.append(number);
    }
    void useNames(const ScriptText &text);
    void usePattern(const QString &pattern);
    bool m_sent = false;
    QSet<QString> m_names;
};

void Reader::useNames(const ScriptText &text)
{
    for (const TextPiece &piece : text) {
        if (!piece.name.isEmpty() && !m_names.contains(piece.name))
            Fail(QStringLiteral("{{%1}} is used before a capture line gives it a value")
                     .arg(piece.name));
    }
}

void Reader::usePattern(const QString &pattern)
{
    if (!pattern.contains(QLatin1String("{{")))
        return;
    // The same name syntax as FillPattern, so a name checked here is the one filled at run time.
    static const QRegularExpression place(QStringLiteral("\\{\\{([A-Za-z_][A-Za-z0-9_]*)\\}\\}"));
    for (auto it = place.globalMatch(pattern); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!m_names.contains(name))
            Fail(QStringLiteral("{{%1}} is used before a capture line gives it a value").arg(name));
    }
}

void Reader::line(QStringView text, int number)
{
    Cursor cursor(text);
    const QStringView directive = cursor.word();
    ScriptStep step;
    if (directive == QLatin1String("send")) {
        step.kind = ScriptStep::Kind::Send;
        SendOptions(cursor, step);
        step.text = Text(cursor.rest(), "a request in \"~\" notation after send");
        useNames(step.text);
        // Only a request without places has a length known now; with places it depends on captured
        // values. pad=4 with a 6-byte fixed request fails.
        if (step.pad > 0 && FillText(step.text, {}).size() > step.pad &&
            std::none_of(step.text.cbegin(), step.text.cend(),
                         [](const TextPiece &p) { return !p.name.isEmpty(); }))
            Fail(QStringLiteral("the request is longer than pad=%1").arg(step.pad));
        // Never reset, so expect and capture stay accepted after a later connect, reconnect or
        // close.
        m_sent = true;
    } else if (directive == QLatin1String("expect") || directive == QLatin1String("capture")) {
        if (!m_sent)
            Fail(QStringLiteral("expected a send line before the first %1").arg(directive));
        if (directive == QLatin1String("expect")) {
            step.kind = ScriptStep::Kind::Check;
            step.check = Check(cursor);
            useNames(step.check.text);
            usePattern(step.check.pattern);
        } else {
            step.kind = ScriptStep::Kind::Capture;
            const QStringView name = cursor.word();
            if (!IsScriptName(name))
                Fail(QStringLiteral("expected a name after capture (letters, digits and \"_\"), "
                                    "found \"%1\"")
                         .arg(name));
            step.capture.name = name.toString();
            Lines(cursor, step.capture.scope, step.capture.line, false);
            step.capture.pattern = Pattern(cursor.rest());
            // Checked before the name is added, so a capture's pattern cannot use its own name;
            // the name is usable from the next line on.
            usePattern(step.capture.pattern);
            m_names.insert(step.capture.name);
        }
    } else if (directive == QLatin1String("timeout") || directive == QLatin1String("pause")) {
        step.kind = directive == QLatin1String("pause") ? ScriptStep::Kind::Pause
                                                        : ScriptStep::Kind::Timeout;
        // A pause may be 0 ms; a timeout must be at least 1.
        step.number = Number(cursor.word(), "a time in ms",
                             step.kind == ScriptStep::Kind::Pause ? 0 : 1, kMaxScriptMs);
        ExpectEnd(cursor);
    } else if (directive == QLatin1String("connect")) {
        step.kind = ScriptStep::Kind::Connect;
        // Without operands the command line's server is used; a host must be followed by its port.
        if (!cursor.atEnd()) {
            step.host = cursor.word().toString();
            step.port = quint16(Number(cursor.word(), "a port", 1, 65535));
        }
        ExpectEnd(cursor);
    } else if (directive == QLatin1String("reconnect") || directive == QLatin1String("close")) {
        step.kind = directive == QLatin1String("close") ? ScriptStep::Kind::Close
                                                        : ScriptStep::Kind::Reconnect;
        ExpectEnd(cursor);
    } else {
        Fail(QStringLiteral("expected a directive (send, expect, capture, timeout, pause, "
                            "connect, reconnect, close) or a # comment, found \"%1\"")
                 .arg(directive));
    }
    add(std::move(step), number);
}

} // namespace

ScriptParseResult ParseScript(QByteArrayView fileBytes)
{
    ScriptParseResult result;
    Reader reader;
    QByteArrayView rest = fileBytes;
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // Most lines are steps; a file of blank lines must not reserve much.
    const qsizetype expected = std::min<qsizetype>(rest.count('\n') + 1, 1 << 16);
    reader.script.steps.reserve(expected);
    reader.script.lines.reserve(expected);
    // Counts every line, blank and comment lines included, so errorLine and script.lines point
    // into the file as written.
    int number = 0;
    while (!rest.isEmpty()) {
        ++number;
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView raw = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        // Chopping trailing carriage returns, blanks and tabs makes CRLF files parse like LF ones,
        // and no operand ends in a blank.
        while (!raw.isEmpty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t'))
            raw.chop(1);
        // A fresh decoder for each line, so an invalid sequence is reported on its own line and
        // cannot carry into the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(raw);
        try {
            if (decoder.hasError())
                Fail(QStringLiteral("expected UTF-8 text"));
            const QStringView trimmed = QStringView(text).trimmed();
            // Only a # as the first non-blank character makes a comment; a # later on a directive
            // line belongs to it.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            // The untrimmed text is passed on; the Cursor skips leading blanks itself.
            reader.line(text, number);
        } catch (const Fault &fault) {
            result.error = fault.message;
            result.errorLine = number;
            // The steps read so far are dropped: result.script stays empty on error.
            return result;
        }
    }
    result.script = std::move(reader.script);
    return result;
}
