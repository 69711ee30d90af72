/*
 * Converts between the script's text notation and wire bytes. ParseScriptText reads notation into
 * a ScriptText, a list of pieces that hold either literal bytes or a {{name}} place, merging
 * adjacent bytes through AppendBytes. PrintScriptText and PrintWireBytes go the other way,
 * escaping whatever would not read back the same. FillText turns pieces into bytes using captured
 * variables, and ShortWireText shortens printed bytes for messages. Non-ASCII characters pass
 * through the wire mapping of session/wiretext.
 */
#include "script/scripttext.h"

#include "session/wiretext.h"

namespace {

// Gives the value of one hex digit in either case, or -1 for any other character; the \x handling
// treats -1 as a fault.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

void AppendBytes(ScriptText &out, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // Bytes join the last piece when it is a byte piece, so a ScriptText never has two byte pieces
    // in a row. An empty run adds no piece at all.
    if (out.isEmpty() || !out.last().name.isEmpty())
        out.append(TextPiece{});
    out.last().bytes.append(bytes);
}

// Bytes that would be invisible, ambiguous or taken for notation if written
// as their character.
bool NeedsEscape(unsigned char b)
{
    // Besides the listed bytes, every byte below 0x20 is escaped, including tab and newline.
    // PrintWireBytes writes NUL as "~" before this is asked.
    switch (b) {
    case 0x7f:
    case 0x81:
    case 0x8d:
    case 0x8f:
    case 0x90:
    case 0x9d:
    case 0xa0:
    case 0xad:
        return true;
    default:
        return b < 0x20;
    }
}

QString HexEscape(unsigned char b)
{
    // Always two uppercase digits: byte 0x07 prints as "\x07" and 0xAD as "\xAD".
    return QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
}

bool IsBlank(char b)
{
    return b == ' ' || b == '\t';
}

// The character of every byte, looked up instead of converted one by one.
const QString &ByteChars()
{
    // Built once on first use and then indexed by byte value in PrintWireBytes, so WireToText runs
    // once rather than once per byte.
    static const QString chars = [] {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        return WireToText(all);
    }();
    return chars;
}

} // namespace

bool IsScriptName(QStringView name)
{
    // Names are 1 to 64 ASCII letters, digits or "_" and may not start with a digit: "key_2"
    // passes, while "2key" and "a-b" fail.
    if (name.isEmpty() || name.size() > 64 || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!(u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
              (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

bool ParseScriptText(QStringView text, ScriptText &out, QString &error)
{
    out.clear();
    // Literal bytes gather here and are flushed into out only when a {{name}} place starts and at
    // the end, so consecutive characters form one piece.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('~')) {
            bytes.append('\0');
        } else if (c == QLatin1Char('{') && i + 1 < text.size() && text[i + 1] == c) {
            const qsizetype close = text.indexOf(QLatin1String("}}"), i + 2);
            const QStringView name = close < 0 ? QStringView() : text.sliced(i + 2, close - i - 2);
            if (!IsScriptName(name)) {
                error = QStringLiteral("\"{{\" must start a name such as {{key}} closed by \"}}\" "
                                       "(write \\{ for a literal \"{\")");
                return false;
            }
            AppendBytes(out, bytes);
            bytes.clear();
            out.append(TextPiece{{}, name.toString()});
            // Pointing i at the second "}" lets the loop's ++i move past the place. Example: in
            // "a{{k}}b", i is 1, close is 4 and name is "k". i then becomes 5, and the next
            // character read is "b".
            i = close + 1;
        } else if (c == QLatin1Char('\\')) {
            // A backslash as the last character gives a null next, which ends in the
            // unknown-escape error with nothing shown after the backslash.
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            if (next == QLatin1Char('0')) {
                bytes.append('\0');
            } else if (next == QLatin1Char('~') || next == QLatin1Char('\\') ||
                       next == QLatin1Char('{')) {
                bytes.append(char(next.unicode()));
            } else if (next == QLatin1Char('x')) {
                const int high = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
                const int low = i + 3 < text.size() ? HexValue(text[i + 3]) : -1;
                if (high < 0 || low < 0) {
                    error = QStringLiteral("\\x must be followed by two hex digits, as in \\x1F");
                    return false;
                }
                bytes.append(char(high * 16 + low));
                // Together with the ++i below, this skips the backslash, the "x" and both digits.
                i += 2;
            } else {
                error = QStringLiteral("unknown escape \"\\%1\": write \\\\ for a backslash, \\~ "
                                       "for a \"~\", \\xHH for any byte")
                            .arg(next.isNull() ? QString() : QString(next));
                return false;
            }
            ++i;
        } else if (c.unicode() < 0x80) {
            // ASCII maps straight to its byte. Other characters go through the wire table, and any
            // it cannot map is a fault.
            bytes.append(char(c.unicode()));
        } else if (IsWireChar(c)) {
            bytes.append(TextToWire(QString(c)));
        } else {
            error = QStringLiteral("the character U+%1 has no byte in Windows-1252; write the byte "
                                   "as \\xHH")
                        .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
            return false;
        }
    }
    AppendBytes(out, bytes);
    return true;
}

QString PrintWireBytes(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype first = 0;
    // first and end mark the span without leading and trailing spaces or tabs. Blanks outside that
    // span are written as hex escapes so they stay visible. Example: " a b " prints as "\x20a
    // b\x20". An all-blank input has first equal to end, so every blank is escaped.
    qsizetype end = bytes.size();
    while (first < end && IsBlank(bytes[first]))
        ++first;
    while (end > first && IsBlank(bytes[end - 1]))
        --end;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const auto u = static_cast<unsigned char>(b);
        if (b == '\0') {
            out += QLatin1Char('~');
        } else if (b == '~' || b == '\\' || b == '{') {
            out += QLatin1Char('\\');
            out += QLatin1Char(b);
        } else if (NeedsEscape(u) || ((i < first || i >= end) && IsBlank(b))) {
            out += HexEscape(u);
        } else {
            out += ByteChars().at(u);
        }
    }
    return out;
}

QString PrintScriptText(const ScriptText &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const TextPiece &piece = text[i];
        if (!piece.name.isEmpty()) {
            out += QStringLiteral("{{") + piece.name + QStringLiteral("}}");
            continue;
        }
        // Blanks at the ends of a piece between two places are escaped
        // too; they read back the same.
        out += PrintWireBytes(piece.bytes);
    }
    return out;
}

QByteArray FillText(const ScriptText &text, const ScriptVariables &variables, QString *missing)
{
    QByteArray out;
    for (const TextPiece &piece : text) {
        if (piece.name.isEmpty()) {
            out += piece.bytes;
            continue;
        }
        // A missing name adds no bytes. Only the first one is reported, and only when *missing is
        // empty on entry, so a caller that reuses the string should clear it.
        const auto it = variables.constFind(piece.name);
        if (it != variables.constEnd())
            out += *it;
        else if (missing && missing->isEmpty())
            *missing = piece.name;
    }
    return out;
}

QString ShortWireText(QByteArrayView bytes, int maxChars)
{
    // The cut counts bytes, not printed characters, so escapes can make the result longer than
    // maxChars. Example: 150 bytes with maxChars 100 print the first 100 bytes, then "... (150
    // bytes)".
    if (bytes.size() <= maxChars)
        return PrintWireBytes(bytes);
    return PrintWireBytes(bytes.first(maxChars)) +
           QStringLiteral("... (%1 bytes)").arg(bytes.size());
}
