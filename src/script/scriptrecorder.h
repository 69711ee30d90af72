#pragma once

// Turns exchanges seen on the wire into a test script that repeats them and
// checks that the answers stay as they were, so the answers of a known-good
// server become the regression test of its next build.

#include "script/script.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct RecordedExchange
{
    using Ending = AnswerEnding;
    QByteArray request;            // the bytes written, exactly as on the wire
    QList<QByteArray> answerLines; // the answer's fields as received, no closing empty field
    bool answerHeld = true;        // false: the lines are no longer known; check only the figures
    qint64 answerBytes = 0;        // on the wire, NULs included; valid also when the lines are gone
    qint64 lineCount = 0;
    Ending ending = Ending::Complete;
    qint64 elapsedMs = -1;        // start of the write to the end of the answer; -1 unknown
    bool reconnectBefore = false; // a new connection was opened before this request
};

// The time bound a recorded answer gets: ten times what it took, at least a
// second, rounded up to whole seconds, so a busy machine does not fail it.
qint64 RecordedTimeBound(qint64 elapsedMs);

// The send step of a request: zero padding after the closing empty field
// becomes pad=N, so a fixed-length request reads as its fields.
ScriptStep RecordedSend(const QByteArray &request);

// The script (UTF-8 text) that repeats the requests in order with the
// observed answers as its checks: exact lines, a generous time bound, no
// server address. Each line of comment becomes a "#" line at the top.
QString RecordScript(const QList<RecordedExchange> &exchanges, const QString &comment = {});
