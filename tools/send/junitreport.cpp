/*
 * Writes the script run's results as a JUnit XML file. Counts tallies the verdicts of one file's
 * requests, WriteJUnitReport sums those tallies into totals for the root element, and then writes
 * one suite per file with one case per request through WriteCase. Failed and errored cases carry
 * their failure lines and a shortened copy of the observed answer. The file is written through
 * QSaveFile, so it replaces what is at the path only when the whole report was written and
 * committed.
 */
#include "junitreport.h"

#include "script/scripttext.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

// Enough of an answer to see what went wrong without flooding the report.
constexpr qsizetype kReportLines = 50;

// Milliseconds to seconds with three decimals, the unit of JUnit time attributes: 1500 ms gives
// "1.500".
QString Seconds(double ms)
{
    return QString::number(ms / 1000.0, 'f', 3);
}

// Tallies for one suite or for all of them. Every request adds to tests, but only its own
// verdict's counter goes up, so a passed request adds to tests alone. add never touches ms; the
// caller sets it from the file's total time.
struct Counts
{
    qsizetype tests = 0;
    qsizetype failures = 0;
    qsizetype errors = 0;
    qsizetype skipped = 0;
    double ms = 0;
    void add(const RequestResult &request)
    {
        ++tests;
        // A bool comparison adds 0 or 1.
        failures += request.verdict == RequestResult::Verdict::Failed;
        errors += request.verdict == RequestResult::Verdict::Error;
        skipped += request.verdict == RequestResult::Verdict::NotRun;
    }
    // Writes attributes only, so it must run right after the element's start and before any child
    // or text.
    void write(QXmlStreamWriter &xml) const
    {
        xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
        xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
        xml.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
        xml.writeAttribute(QStringLiteral("time"), Seconds(ms));
    }
};

// One line per failure, in the same form the console printout uses: "check: expected X, observed Y
// (answer line N)". The expected part is left out when it is empty, and the line part when the
// line is 0 or less.
QString FailureLine(const RequestFailure &failure)
{
    QString text = failure.check + QStringLiteral(": ");
    if (!failure.outcome.expected.isEmpty())
        text += QStringLiteral("expected %1, ").arg(failure.outcome.expected);
    text += QStringLiteral("observed %1").arg(failure.outcome.observed);
    if (failure.outcome.answerLine > 0)
        text += QStringLiteral(" (answer line %1)").arg(failure.outcome.answerLine);
    return text;
}

QString ObservedAnswer(const ScriptAnswer &answer)
{
    QString text = QStringLiteral("observed answer: %1 lines, %2 bytes, %3 ms\n")
                       .arg(answer.lineCount)
                       .arg(answer.bytes)
                       .arg(QString::number(answer.elapsedMs, 'f', 3));
    for (qsizetype i = 0; i < std::min(kReportLines, answer.lines.size()); ++i)
        text += QStringLiteral("%1: %2\n").arg(i + 1).arg(ShortWireText(answer.lines[i], 200));
    if (answer.lines.size() > kReportLines)
        text += QStringLiteral("... %1 more lines\n").arg(answer.lines.size() - kReportLines);
    return text;
}

// completeBaseName drops only the last suffix, so a path "dir/a.b.txt" gives the classname "a.b".
void WriteCase(QXmlStreamWriter &xml, const FileResult &file, const RequestResult &request)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"),
                       QStringLiteral("line %1: %2").arg(request.line).arg(request.request));
    xml.writeAttribute(QStringLiteral("classname"), QFileInfo(file.path).completeBaseName());
    xml.writeAttribute(QStringLiteral("file"), file.path);
    xml.writeAttribute(QStringLiteral("line"), QString::number(request.line));
    xml.writeAttribute(QStringLiteral("time"), Seconds(request.elapsedMs));
    switch (request.verdict) {
    case RequestResult::Verdict::Passed:
        break;
    // Requests the file never reached are reported as skipped, not as failures.
    case RequestResult::Verdict::NotRun:
        xml.writeEmptyElement(QStringLiteral("skipped"));
        xml.writeAttribute(QStringLiteral("message"),
                           QStringLiteral("not run: an earlier request stopped the file"));
        break;
    case RequestResult::Verdict::Failed:
    // Failed and Error share one body: only the element name and the type differ. For an error the
    // type is the first failure's check name, and value(0) yields an empty text when there are no
    // failures.
    case RequestResult::Verdict::Error: {
        const bool error = request.verdict == RequestResult::Verdict::Error;
        xml.writeStartElement(error ? QStringLiteral("error") : QStringLiteral("failure"));
        QStringList lines;
        for (const RequestFailure &failure : request.failures)
            lines << FailureLine(failure);
        xml.writeAttribute(QStringLiteral("message"), lines.value(0));
        xml.writeAttribute(QStringLiteral("type"),
                           error ? request.failures.value(0).check : QStringLiteral("check"));
        // The text holds a "path:line" location, every failure line, a blank line and the observed
        // answer.
        xml.writeCharacters(QStringLiteral("%1:%2\n").arg(file.path).arg(request.line) +
                            lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                            ObservedAnswer(request.answer));
        xml.writeEndElement();
        break;
    }
    }
    xml.writeEndElement();
}

} // namespace

QString WriteJUnitReport(const QString &path, const QList<FileResult> &results)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("fareprobe-send"));
    // The totals are summed before anything is written, because the root's attributes must come
    // before its first child suite.
    Counts all;
    QList<Counts> perFile;
    for (const FileResult &result : results) {
        Counts counts;
        counts.ms = result.totalMs;
        for (const RequestResult &request : result.requests)
            counts.add(request);
        all.tests += counts.tests;
        all.failures += counts.failures;
        all.errors += counts.errors;
        all.skipped += counts.skipped;
        all.ms += counts.ms;
        perFile.append(counts);
    }
    all.write(xml);
    // All suites share one timestamp, the moment the report is written.
    const QString timestamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    for (qsizetype i = 0; i < results.size(); ++i) {
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), results[i].path);
        perFile[i].write(xml);
        xml.writeAttribute(QStringLiteral("timestamp"), timestamp);
        for (const RequestResult &request : results[i].requests)
            WriteCase(xml, results[i], request);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // A writer error or a failed commit leaves the earlier file at the path untouched, and the
    // caller gets the reason. An empty result means success.
    if (xml.hasError() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}
