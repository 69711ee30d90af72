#pragma once

// What a script's checks and captures see of an answer, and their verdicts.
// Pure: the runner measures the answer, these functions judge it.

#include "script/script.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ScriptAnswer
{
    QList<QByteArray> lines; // the answer's fields, no closing empty field
    bool linesHeld = true;   // false: only the figures below are known
    qint64 lineCount = 0;
    qint64 bytes = 0; // on the wire, every NUL of the answer included
    AnswerEnding ending = AnswerEnding::Complete;
    double elapsedMs = 0;    // start of the write to the end of the answer
    double firstByteMs = -1; // to the answer's first byte; -1 none came
};

struct CheckOutcome
{
    bool passed = false;
    // Said only for a failure, so passing checks cost no text.
    QString expected; // in "~" notation where it is a text
    QString observed;
    int answerLine = 0; // the answer line observed (or matched), 1 the first; 0 none
};

CheckOutcome EvaluateCheck(const ScriptCheck &check, const ScriptAnswer &answer,
                           const ScriptVariables &variables);

// On success the value goes into variables under the capture's name.
CheckOutcome EvaluateCapture(const ScriptCapture &capture, const ScriptAnswer &answer,
                             ScriptVariables &variables);

// The pattern with each {{name}} replaced by its value, matched literally.
QString FillPattern(const QString &pattern, const ScriptVariables &variables);

// Whether a request's answer may end other than complete: it says which
// ending it expects, or that no answer must come.
bool ExpectsEnding(const QList<ScriptCheck> &checks);
