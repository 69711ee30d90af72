/*
 * Judges one measured answer against a script's checks and captures. EvaluateCheck dispatches on
 * the check's kind: figure comparisons for line count, byte count and elapsed time, an exact
 * ending test, a silence test on the first byte's time, and text tests on the answer's lines
 * through LineTest. Pattern checks and captures fill their {{name}} places with FillPattern before
 * compiling, so captured values match literally, and EvaluateCapture stores what it matches for
 * later requests. A failure carries expected and observed texts and the answer line involved.
 */
#include "script/scriptcheck.h"

#include "script/scriptprinter.h"
#include "script/scripttext.h"
#include "session/wiretext.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The bound is compared as a double so one function serves the integer figures and the fractional
// elapsed time.
bool Holds(Compare compare, double observed, qint64 bound)
{
    switch (compare) {
    case Compare::Equal:
        return observed == bound;
    case Compare::Less:
        return observed < bound;
    case Compare::LessOrEqual:
        return observed <= bound;
    case Compare::Greater:
        return observed > bound;
    case Compare::GreaterOrEqual:
        return observed >= bound;
    }
    return false;
}

// For example "lines < 5" on a 7-line answer fails with expected being CompareText's operator
// followed by "5", and observed "7"; a pass leaves both texts empty.
CheckOutcome Figure(Compare compare, qint64 observed, qint64 bound)
{
    CheckOutcome out;
    out.passed = Holds(compare, double(observed), bound);
    if (!out.passed) {
        out.expected = CompareText(compare) + QString::number(bound);
        out.observed = QString::number(observed);
    }
    return out;
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 3) + QStringLiteral(" ms");
}

// The index of line N (negative from the end), or -1 when there is none.
qsizetype LineIndex(int line, qsizetype count)
{
    const qsizetype index = line > 0 ? qsizetype(line) - 1 : count + line;
    return index >= 0 && index < count ? index : -1;
}

// Patterns compiled once: a script checks the same ones request after
// request. Filled patterns with changing values are few per script.
QRegularExpression Compiled(const QString &pattern)
{
    static thread_local QHash<QString, QRegularExpression> cache;
    if (const auto it = cache.constFind(pattern); it != cache.constEnd())
        return *it;
    // Once 1024 patterns are held the cache is dropped whole, which bounds memory when filled
    // patterns keep changing; being thread_local, it needs no locking.
    if (cache.size() >= 1024)
        cache.clear();
    return *cache.insert(pattern, QRegularExpression(pattern));
}

class LineTest
{
public:
    LineTest(const ScriptCheck &check, const ScriptVariables &variables) : m_check(check)
    {
        if (check.match == TextMatch::Matches)
            m_re = Compiled(FillPattern(check.pattern, variables));
        else
            m_text = FillText(check.text, variables);
    }
    // Literal matches compare raw wire bytes; only a pattern sees the line converted by
    // WireToText, the same conversion FillPattern applies to captured values.
    bool operator()(const QByteArray &line) const
    {
        switch (m_check.match) {
        case TextMatch::Is:
            return line == m_text;
        case TextMatch::Contains:
            return line.contains(m_text);
        case TextMatch::Starts:
            return line.startsWith(m_text);
        case TextMatch::Ends:
            return line.endsWith(m_text);
        case TextMatch::Matches:
            return m_re->match(WireToText(line)).hasMatch();
        }
        return false;
    }
    QString expected() const
    {
        // Indexed by TextMatch's value, so this array must follow the enum's order; Is prints the
        // text alone.
        static const char *const verbs[] = {"", "containing ", "starting ", "ending ", "matching "};
        const QString what =
            m_check.match == TextMatch::Matches ? m_re->pattern() : ShortWireText(m_text);
        return QLatin1String(verbs[int(m_check.match)]) + what;
    }

private:
    const ScriptCheck &m_check;
    QByteArray m_text;
    // Only a pattern check has one: even an empty expression costs an
    // allocation, and checks run once per request.
    std::optional<QRegularExpression> m_re;
};

CheckOutcome TextCheck(const ScriptCheck &check, const ScriptAnswer &answer,
                       const ScriptVariables &variables)
{
    const LineTest test(check, variables);
    CheckOutcome out;
    const qsizetype count = answer.lines.size();
    const auto fail = [&](const QString &observed, qsizetype index = -1) {
        out.expected = test.expected();
        out.observed = observed;
        // An index of -1 becomes answerLine 0, meaning no particular line was observed.
        out.answerLine = int(index + 1);
        return out;
    };
    if (!answer.linesHeld)
        return fail(QStringLiteral("(the answer's lines were not kept)"));
    switch (check.scope) {
    case LineScope::One: {
        const qsizetype index = LineIndex(check.line, count);
        if (index < 0)
            return fail(QStringLiteral("no line %1: the answer has %2").arg(check.line).arg(count));
        if (!test(answer.lines[index]))
            return fail(ShortWireText(answer.lines[index]), index);
        out.passed = true;
        out.answerLine = int(index + 1);
        return out;
    }
    case LineScope::Any:
        for (qsizetype i = 0; i < count; ++i) {
            if (test(answer.lines[i])) {
                out.passed = true;
                out.answerLine = int(i + 1);
                return out;
            }
        }
        return fail(QStringLiteral("none of %1 lines").arg(count));
    case LineScope::Every:
        // An answer without lines shows nothing about its lines.
        if (count == 0)
            return fail(QStringLiteral("no lines"));
        for (qsizetype i = 0; i < count; ++i) {
            if (!test(answer.lines[i]))
                return fail(ShortWireText(answer.lines[i]), i);
        }
        out.passed = true;
        return out;
    }
    return out;
}

} // namespace

// Each value is converted to text and escaped, so a captured "1.5" matches only those three
// characters; a name with no value fills in as nothing. Braces that do not form a valid name are
// left as they stand, and a pattern without "{{" is returned without a scan.
QString FillPattern(const QString &pattern, const ScriptVariables &variables)
{
    if (!pattern.contains(QLatin1String("{{")))
        return pattern;
    static const QRegularExpression place(QStringLiteral("\\{\\{([A-Za-z_][A-Za-z0-9_]*)\\}\\}"));
    QString out;
    qsizetype from = 0;
    for (auto it = place.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(pattern).sliced(from, m.capturedStart() - from);
        out += QRegularExpression::escape(WireToText(variables.value(m.captured(1))));
        from = m.capturedEnd();
    }
    out += QStringView(pattern).sliced(from);
    return out;
}

CheckOutcome EvaluateCheck(const ScriptCheck &check, const ScriptAnswer &answer,
                           const ScriptVariables &variables)
{
    switch (check.kind) {
    case ScriptCheck::Kind::Lines:
        return Figure(check.compare, answer.lineCount, check.number);
    case ScriptCheck::Kind::Bytes:
        return Figure(check.compare, answer.bytes, check.number);
    // Unlike the figure checks, both texts are filled even when the check passes.
    case ScriptCheck::Kind::Elapsed: {
        CheckOutcome out;
        out.passed = Holds(check.compare, answer.elapsedMs, check.number);
        out.expected =
            CompareText(check.compare) + QString::number(check.number) + QStringLiteral(" ms");
        out.observed = Ms(answer.elapsedMs);
        return out;
    }
    case ScriptCheck::Kind::Ending: {
        CheckOutcome out;
        out.passed = answer.ending == check.ending;
        if (!out.passed) {
            out.expected = EndingText(check.ending);
            out.observed = EndingText(answer.ending);
        }
        return out;
    }
    case ScriptCheck::Kind::Silence: {
        CheckOutcome out;
        // "silence 500" passes when no byte came or the first came at 500 ms or later, and fails
        // with a first byte at 120.5 ms.
        out.passed = answer.firstByteMs < 0 || answer.firstByteMs >= check.number;
        if (out.passed)
            return out;
        out.expected = QStringLiteral("no byte within %1 ms").arg(check.number);
        out.observed = answer.firstByteMs < 0
                           ? QStringLiteral("no byte")
                           : QStringLiteral("first byte after ") + Ms(answer.firstByteMs);
        return out;
    }
    case ScriptCheck::Kind::Text:
        return TextCheck(check, answer, variables);
    }
    return {};
}

CheckOutcome EvaluateCapture(const ScriptCapture &capture, const ScriptAnswer &answer,
                             ScriptVariables &variables)
{
    const QRegularExpression re = Compiled(FillPattern(capture.pattern, variables));
    CheckOutcome out;
    const qsizetype count = answer.lines.size();
    qsizetype first = 0;
    // Any searches every line from first to last and keeps the first match; on an answer with no
    // lines last is -1, so the loop does not run.
    qsizetype last = count - 1;
    if (capture.scope == LineScope::One) {
        first = last = LineIndex(capture.line, count);
        if (first < 0) {
            out.expected = QStringLiteral("a line matching ") + re.pattern();
            out.observed =
                QStringLiteral("no line %1: the answer has %2").arg(capture.line).arg(count);
            return out;
        }
    }
    for (qsizetype i = first; i <= last; ++i) {
        const QRegularExpressionMatch m = re.match(WireToText(answer.lines[i]));
        if (!m.hasMatch())
            continue;
        // "fare=(\d+)" on "fare=120" stores "120", while a pattern without groups stores the whole
        // match; the value replaces any earlier one under that name.
        const int group = re.captureCount() > 0 ? 1 : 0;
        variables.insert(capture.name, TextToWire(m.captured(group)));
        out.passed = true;
        out.answerLine = int(i + 1);
        return out;
    }
    out.expected = QStringLiteral("a line matching ") + re.pattern();
    // With scope One, first is a valid index here, since an out-of-range line returned earlier.
    out.observed = capture.scope == LineScope::One ? ShortWireText(answer.lines[first])
                                                   : QStringLiteral("none of %1 lines").arg(count);
    if (capture.scope == LineScope::One)
        out.answerLine = int(first + 1);
    return out;
}

// One Ending or Silence check is enough; an empty list gives false.
bool ExpectsEnding(const QList<ScriptCheck> &checks)
{
    return std::any_of(checks.cbegin(), checks.cend(), [](const ScriptCheck &c) {
        return c.kind == ScriptCheck::Kind::Ending || c.kind == ScriptCheck::Kind::Silence;
    });
}
