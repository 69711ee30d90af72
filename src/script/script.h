#pragma once

// A test script for a fare server: requests in "~" notation sent one after
// the other on one connection, each followed by the checks its answer must
// pass and the values taken from it for later requests. This is the parsed
// form; scriptparser.h reads it from text and scriptprinter.h writes it back.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// A request or an expected text: bytes, with {{name}} places that are filled
// with captured values when the request goes out. Neighbouring bytes are
// always one piece, and no piece is empty.
struct TextPiece
{
    QByteArray bytes;
    QString name; // set: the place of {{name}}; bytes is then empty
    bool operator==(const TextPiece &) const = default;
};
using ScriptText = QList<TextPiece>;

// Captured values by name, as wire bytes.
using ScriptVariables = QHash<QString, QByteArray>;

// How an answer ended.
enum class AnswerEnding { Complete, ServerClosed, Reset, TimedOut };

enum class Compare { Equal, Less, LessOrEqual, Greater, GreaterOrEqual };
enum class TextMatch { Is, Contains, Starts, Ends, Matches };
// Which lines a text check or a capture looks at.
enum class LineScope { One, Any, Every };

struct ScriptCheck
{
    enum class Kind { Lines, Bytes, Elapsed, Ending, Silence, Text };
    Kind kind = Kind::Lines;
    Compare compare = Compare::Equal; // Lines, Bytes, Elapsed
    qint64 number = 0;                // Lines, Bytes, Elapsed, Silence (ms)
    AnswerEnding ending = AnswerEnding::Complete;
    LineScope scope = LineScope::One; // Text
    int line = 1;                     // 1 is the first line, -1 the last
    TextMatch match = TextMatch::Is;
    ScriptText text; // Is, Contains, Starts, Ends
    QString pattern; // Matches: a regular expression, {{name}} places included
    bool operator==(const ScriptCheck &) const = default;
};

struct ScriptCapture
{
    QString name;
    LineScope scope = LineScope::One; // One or Any
    int line = 1;
    QString pattern; // group 1 when it has one, else the whole match
    bool operator==(const ScriptCapture &) const = default;
};

struct ScriptStep
{
    enum class Kind { Timeout, Connect, Reconnect, Close, Pause, Send, Check, Capture };
    Kind kind = Kind::Send;
    qint64 number = 0; // Timeout, Pause: ms; Send: its own time limit in ms, 0 the default
    QString host;      // Connect to another server; empty: the command line's
    quint16 port = 0;
    ScriptText text; // Send
    int pad = 0;     // Send: zero bytes up to this size, 0 none
    ScriptCheck check;
    ScriptCapture capture;
    bool operator==(const ScriptStep &) const = default;
};

struct Script
{
    QList<ScriptStep> steps;
    // The line of each step in its file, for messages; not part of what the
    // script says, so two scripts compare equal whatever their layout.
    QList<int> lines;
    bool operator==(const Script &other) const { return steps == other.steps; }
};

// Limits that keep a typing error from meaning a day's wait or a huge write.
inline constexpr qint64 kMaxScriptMs = 24 * 3600 * 1000;
inline constexpr int kMaxPadBytes = 16 * 1024 * 1024;
inline constexpr qint64 kMaxScriptFigure = qint64(1) << 50;
