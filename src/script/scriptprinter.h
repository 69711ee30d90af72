#pragma once

// Writes a script as text that ParseScript reads back as the same script:
// one directive per line, in the spelling docs/scripts.md uses.

#include "script/script.h"

#include <QString>

QString PrintScriptStep(const ScriptStep &step);
// Every step on a line of its own, each line ended by a newline.
QString PrintScript(const Script &script);

// The spelling of one check, as in "expect line 2 is STATUS=OK".
QString PrintScriptCheck(const ScriptCheck &check);

// The words of a comparison ("", "< ", "<= ", ...) and of an answer's ending
// ("complete", "closed", ...), also used where a check's failure is told.
QString CompareText(Compare compare);
QString EndingText(AnswerEnding ending);
