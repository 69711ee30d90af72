#pragma once

// The results of fareprobe-send --test as a JUnit XML file, the form CI
// systems read: one test suite per script file, one test case per request.

#include "scriptrun.h"

#include <QList>
#include <QString>

// Returns an empty text on success, else why the file could not be written.
QString WriteJUnitReport(const QString &path, const QList<FileResult> &results);
